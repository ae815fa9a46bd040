// mkziku_gb18030: builds the second glyph font "ziku-gb18030" from a Unifont .hex file, for
// the characters of converted documents that GB2312 lacks. One 32-byte 16x16 record for
// every GB18030 two-byte code, then for every four-byte code of the BMP, numbered as
// render/charset.h numbers them; iconv maps each code to its character. A code that maps to
// nothing, to private use or to a character Unifont lacks gets Unifont's box U+25A1, the
// glyph ziku has at A1F5; an 8-pixel-wide glyph is centred in the 16-pixel cell (box drawing
// and block elements are drawn out to its sides). Characters that are not to be seen (the
// zero-width space, a byte order mark inside the text, the variation selectors) are blank:
// Unifont draws them as labelled boxes.
//
//   mkziku_gb18030 /usr/share/unifont/unifont.hex ziku-gb18030
#include <iconv.h>

#include <cstdint>
#include <cstdio>
#include <vector>

#include "render/charset.h"
#include "unifonthex.h"

namespace {

constexpr uint32_t whiteSquare = 0x25A1;

// The code point of one GB18030 code, or 0 when iconv knows none.
uint32_t unicodeOf(iconv_t cd, const uint8_t* code, size_t length) {
    uint32_t out = 0;
    char* inp = reinterpret_cast<char*>(const_cast<uint8_t*>(code));
    char* outp = reinterpret_cast<char*>(&out);
    size_t inLeft = length, outLeft = sizeof out;
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    if (iconv(cd, &inp, &inLeft, &outp, &outLeft) == size_t(-1) || inLeft != 0 || outLeft != 0)
        return 0;
    return out;
}

bool isPrivateUse(uint32_t cp) {
    return cp >= 0xE000 && cp <= 0xF8FF;
}

struct Builder {
    iconv_t cd;
    const UnifontGlyphs* glyphs;
    std::vector<Record> records;
    int32_t filled;  // records that got a glyph of their own
};

// Unicode's default-ignorable code points of the BMP.
bool isUnseen(uint32_t cp) {
    return cp == 0x00AD || cp == 0x034F || cp == 0x061C || cp == 0x115F || cp == 0x1160 ||
           cp == 0x17B4 || cp == 0x17B5 || (cp >= 0x180B && cp <= 0x180F) ||
           (cp >= 0x200B && cp <= 0x200F) || (cp >= 0x202A && cp <= 0x202E) ||
           (cp >= 0x2060 && cp <= 0x206F) || cp == 0x3164 || (cp >= 0xFE00 && cp <= 0xFE0F) ||
           cp == 0xFEFF || cp == 0xFFA0 || (cp >= 0xFFF0 && cp <= 0xFFF8);
}

void place(Builder& b, int32_t number, const uint8_t* code, size_t length) {
    uint32_t cp = unicodeOf(b.cd, code, length);
    if (cp == 0 || cp > 0xFFFF || isPrivateUse(cp)) return;
    if (isUnseen(cp)) {
        b.records[size_t(number)] = Record{};
        ++b.filled;
        return;
    }
    auto it = b.glyphs->find(cp);
    if (it == b.glyphs->end()) return;
    b.records[size_t(number)] = it->second;
    ++b.filled;
}

void placeEveryCode(Builder& b) {
    for (int lead = 0x81; lead <= 0xFE; ++lead)
        for (int trail = 0x40; trail <= 0xFE; ++trail) {
            int32_t number = pairGlyphNumber(lead, trail);
            uint8_t code[2] = {uint8_t(lead), uint8_t(trail)};
            if (number >= 0) place(b, number, code, 2);
        }
    for (int b1 = 0x81; b1 <= 0x84; ++b1)
        for (int b2 = 0x30; b2 <= 0x39; ++b2)
            for (int b3 = 0x81; b3 <= 0xFE; ++b3)
                for (int b4 = 0x30; b4 <= 0x39; ++b4) {
                    int32_t number = quadGlyphNumber(b1, b2, b3, b4);
                    uint8_t code[4] = {uint8_t(b1), uint8_t(b2), uint8_t(b3), uint8_t(b4)};
                    if (number >= 0) place(b, number, code, 4);
                }
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: mkziku_gb18030 UNIFONT.hex OUTPUT\n");
        return 2;
    }
    UnifontGlyphs glyphs;
    if (!readUnifontHex(argv[1], glyphs)) {
        std::fprintf(stderr, "mkziku_gb18030: cannot read %s (install the unifont package)\n",
                     argv[1]);
        return 1;
    }
    auto box = glyphs.find(whiteSquare);
    if (box == glyphs.end()) {
        std::fprintf(stderr, "mkziku_gb18030: %s has no U+25A1\n", argv[1]);
        return 1;
    }
    Builder b{iconv_open("UTF-32LE", "GB18030"), &glyphs, {}, 0};
    if (b.cd == iconv_t(-1)) {
        std::fprintf(stderr, "mkziku_gb18030: iconv has no GB18030 conversion\n");
        return 1;
    }
    b.records.assign(size_t(secondFontGlyphCount), box->second);
    placeEveryCode(b);
    iconv_close(b.cd);
    FILE* out = std::fopen(argv[2], "wb");
    if (!out) {
        std::fprintf(stderr, "mkziku_gb18030: cannot write %s\n", argv[2]);
        return 1;
    }
    for (const Record& r : b.records) std::fwrite(r.data(), 1, r.size(), out);
    if (std::fclose(out) != 0) {
        std::fprintf(stderr, "mkziku_gb18030: cannot write %s\n", argv[2]);
        return 1;
    }
    std::printf("mkziku_gb18030: %d of %d codes have a glyph\n", b.filled, secondFontGlyphCount);
    return 0;
}
