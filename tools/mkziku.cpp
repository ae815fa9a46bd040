// mkziku: builds the glyph font "ziku" from a Unifont .hex file. One 32-byte 16x16 record
// for every code of GB2312 rows 0xA1-0xA7 and 0xB0-0xF7, 94 cells a row, in code order;
// each code reaches its Unifont glyph through iconv. A code without a mapping or a glyph
// gets an all-zero record; an 8-pixel-wide glyph is centred in the 16-pixel cell.
//
//   mkziku /usr/share/unifont/unifont.hex ziku
#include <iconv.h>

#include <cstdint>
#include <cstdio>

#include "unifonthex.h"

namespace {

// The Unicode code point of one GB2312 code, or 0 when iconv knows none.
uint32_t unicodeOf(iconv_t cd, uint8_t lead, uint8_t trail) {
    char in[2] = {char(lead), char(trail)};
    uint32_t out = 0;
    char* inp = in;
    char* outp = reinterpret_cast<char*>(&out);
    size_t inLeft = 2, outLeft = sizeof out;
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    if (iconv(cd, &inp, &inLeft, &outp, &outLeft) == size_t(-1) || outLeft != 0) return 0;
    return out;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: mkziku UNIFONT.hex OUTPUT\n");
        return 2;
    }
    UnifontGlyphs glyphs;
    if (!readUnifontHex(argv[1], glyphs)) {
        std::fprintf(stderr, "mkziku: cannot read %s (install the unifont package)\n", argv[1]);
        return 1;
    }
    if (glyphs.empty()) {
        std::fprintf(stderr, "mkziku: %s holds no glyphs\n", argv[1]);
        return 1;
    }
    iconv_t cd = iconv_open("UTF-32LE", "GB2312");
    if (cd == iconv_t(-1)) {
        std::fprintf(stderr, "mkziku: iconv has no GB2312 conversion\n");
        return 1;
    }
    FILE* out = std::fopen(argv[2], "wb");
    if (!out) {
        std::fprintf(stderr, "mkziku: cannot write %s\n", argv[2]);
        return 1;
    }
    for (int lead = 0xA1; lead <= 0xF7; ++lead) {
        if (lead >= 0xA8 && lead <= 0xAF) continue;  // rows the font file leaves out
        for (int trail = 0xA1; trail <= 0xFE; ++trail) {
            Record r{};
            auto it = glyphs.find(unicodeOf(cd, uint8_t(lead), uint8_t(trail)));
            if (it != glyphs.end() && it->first != 0) r = it->second;
            std::fwrite(r.data(), 1, r.size(), out);
        }
    }
    iconv_close(cd);
    if (std::fclose(out) != 0) {
        std::fprintf(stderr, "mkziku: cannot write %s\n", argv[2]);
        return 1;
    }
    return 0;
}
