// The screen as a terminal picture: kitty graphics (a PNG in base64 chunks) or sixel
// (libsixel, the 16 colours as they are, never dithered).
#include <cstring>
#include <vector>

#include <sixel.h>

#include "platform/display.h"
#include "platform/display_term.h"
#include "platform/frames.h"
#include "platform/window.h"

namespace {

// Turns the screen into terminal commands along two paths, each appending to the caller's string.
// For kitty, the screen becomes a PNG, then base64 text, then a run of escape sequences. For
// sixel, the pixels are scaled up if need be and given to libsixel with the 16 shown colours. The
// working buffers are shared and outlive a call, so a new picture overwrites the last and can
// reuse its memory.
constexpr size_t kittyChunk = 4096;  // the protocol's largest payload in one command

struct TermPictures {
    std::string png;            // the last PNG made for kitty
    std::string base64;         // and its payload
    std::vector<uint8_t> wide;  // the screen scaled up for sixel
};

TermPictures pictures;

void toBase64(const std::string& bytes, std::string& out) {
    static const char digits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    out.clear();
    size_t i = 0;
    for (; i + 2 < bytes.size(); i += 3) {
        // Through uint8_t first: where char is signed, a byte from 0x80 up would otherwise spread
        // ones over its neighbours' bits.
        uint32_t n = uint32_t(uint8_t(bytes[i])) << 16 | uint32_t(uint8_t(bytes[i + 1])) << 8 |
                     uint8_t(bytes[i + 2]);
        for (int shift = 18; shift >= 0; shift -= 6) out += digits[(n >> shift) & 63];
    }
    // One or two bytes are left over, padded to four digits: "M" gives "TQ==" and "Ma" gives
    // "TWE=".
    if (i < bytes.size()) {
        uint32_t n = uint32_t(uint8_t(bytes[i])) << 16;
        if (i + 1 < bytes.size()) n |= uint32_t(uint8_t(bytes[i + 1])) << 8;
        out += digits[(n >> 18) & 63];
        out += digits[(n >> 12) & 63];
        out += i + 1 < bytes.size() ? digits[(n >> 6) & 63] : '=';
        out += '=';
    }
}

// Called by libsixel for each piece of output; `target` is the string given to sixel_output_new.
int appendSixelData(char* data, int size, void* target) {
    static_cast<std::string*>(target)->append(data, static_cast<size_t>(size));
    return size;
}

const uint8_t* scaledScreen(int scale) {
    if (scale == 1) return screenPixels();
    size_t width = size_t(screenWidth) * scale;
    pictures.wide.resize(width * screenHeight * scale);
    const uint8_t* pixels = screenPixels();
    for (int y = 0; y < screenHeight; ++y) {
        // Each screen row is widened once, then copied below itself: at scale 3, row 2 fills rows
        // 6, 7 and 8.
        uint8_t* row = &pictures.wide[size_t(y) * scale * width];
        for (int x = 0; x < screenWidth; ++x)
            std::memset(row + size_t(x) * scale, pixels[y * screenWidth + x], size_t(scale));
        for (int copy = 1; copy < scale; ++copy) std::memcpy(row + copy * width, row, width);
    }
    return pictures.wide.data();
}

}  // namespace

// One image and one placement, both numbered 1: sending again replaces them, so pictures
// never pile up. q=2 keeps the terminal from answering; C=1 leaves the cursor alone.
bool appendKittyPicture(int scale, std::string& out) {
    if (!encodeScreenPng(scale, pictures.png)) return false;
    toBase64(pictures.png, pictures.base64);
    // m=1 says more chunks follow, m=0 ends the picture: 8192 digits go as 4096 with m=1, then
    // 4096 with m=0. Only the first chunk carries the picture's keys. The chunk size is a multiple
    // of 4, so no base64 group is split.
    for (size_t at = 0; at < pictures.base64.size(); at += kittyChunk) {
        bool last = at + kittyChunk >= pictures.base64.size();
        out += at == 0 ? "\x1b_Ga=T,f=100,i=1,p=1,q=2,C=1,m=" : "\x1b_Gq=2,m=";
        out += last ? '0' : '1';
        out += ';';
        out.append(pictures.base64, at, kittyChunk);
        out += "\x1b\\";
    }
    return true;
}

const char kittyForget[] = "\x1b_Ga=d,d=I,i=1,q=2\x1b\\";

bool appendSixelPicture(int scale, std::string& out) {
    uint32_t rgb[16];
    shownPalette(rgb);
    unsigned char palette[16 * 3];
    for (int i = 0; i < 16; ++i) {
        palette[3 * i] = uint8_t(rgb[i] >> 16);
        palette[3 * i + 1] = uint8_t(rgb[i] >> 8);
        palette[3 * i + 2] = uint8_t(rgb[i]);
    }
    sixel_output_t* output = nullptr;
    sixel_dither_t* dither = nullptr;
    bool made = false;
    if (SIXEL_SUCCEEDED(sixel_output_new(&output, appendSixelData, &out, nullptr)) &&
        SIXEL_SUCCEEDED(sixel_dither_new(&dither, 16, nullptr))) {
        sixel_output_set_palette_type(output, SIXEL_PALETTETYPE_RGB);
        sixel_dither_set_palette(dither, palette);
        sixel_dither_set_pixelformat(dither, SIXEL_PIXELFORMAT_PAL8);
        sixel_dither_set_diffusion_type(dither, SIXEL_DIFFUSE_NONE);
        made = SIXEL_SUCCEEDED(sixel_encode(const_cast<uint8_t*>(scaledScreen(scale)),
                                            screenWidth * scale, screenHeight * scale, 8, dither,
                                            output));
    }
    // Both pointers start null, so whichever step failed, just what was made is released.
    if (dither) sixel_dither_unref(dither);
    if (output) sixel_output_unref(output);
    return made;
}
