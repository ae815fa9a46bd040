// Which GB2312 cells hold a character: the rule that tells plain GB2312 text from GBK.
#pragma once
#include <array>
#include <cstdint>

// One bit per byte pair (lead * 256 + trail), set where GB2312 assigns a character.
extern const std::array<uint8_t, 8192> gb2312AssignedBits;

// The font file's format has no rows 0xA8-0xAF: of GB2312's, pinyin, bopomofo and box
// drawing (0xA8-0xA9) have no glyph there.
inline bool rowInFontFile(int lead) {
    return lead < 0xA8 || lead > 0xAF;
}

// Cheap enough to ask for every byte pair of a large file.
inline bool isAssignedGb2312(int lead, int trail) {
    if (unsigned(lead) > 0xFF || unsigned(trail) > 0xFF) return false;
    int pair = lead << 8 | trail;
    return gb2312AssignedBits[pair >> 3] >> (pair & 7) & 1;
}

// The second font holds one glyph for every GB18030 two-byte code (126 leads 0x81-0xFE by 190
// trails 0x40-0xFE without 0x7F), then one for every four-byte code of the BMP in code order
// (0x81308130 to 0x8431A439), so its glyph number is arithmetic on the bytes.
constexpr int32_t pairGlyphCount = 126 * 190;
constexpr int32_t quadGlyphCount = 39420;
constexpr int32_t secondFontGlyphCount = pairGlyphCount + quadGlyphCount;

// -1 for bytes that are no GB18030 two-byte code.
inline int32_t pairGlyphNumber(int lead, int trail) {
    if (lead < 0x81 || lead > 0xFE || trail < 0x40 || trail > 0xFE || trail == 0x7F) return -1;
    return (lead - 0x81) * 190 + trail - 0x40 - (trail > 0x7F);
}

// A four-byte sequence's place in GB18030's order of them, for bytes already checked.
inline int32_t fourByteLinear(int b1, int b2, int b3, int b4) {
    return (((b1 - 0x81) * 10 + b2 - 0x30) * 126 + b3 - 0x81) * 10 + b4 - 0x30;
}

// -1 for bytes that are no four-byte code of the BMP.
inline int32_t quadGlyphNumber(int b1, int b2, int b3, int b4) {
    if (b1 < 0x81 || b1 > 0xFE || b2 < 0x30 || b2 > 0x39 || b3 < 0x81 || b3 > 0xFE || b4 < 0x30 ||
        b4 > 0x39)
        return -1;
    int32_t linear = fourByteLinear(b1, b2, b3, b4);
    return linear < quadGlyphCount ? pairGlyphCount + linear : -1;
}
