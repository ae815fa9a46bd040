// Building blocks for test documents and key files.
#pragma once
#include <string>

// The GB2312 code of glyph number n: rows 0xA1-0xA7, then 0xB0 onward.
inline std::string code(int n) {
    int row = n < 658 ? 0xA1 + n / 94 : 0xB0 + (n - 658) / 94;
    int cell = 0xA1 + (n < 658 ? n : n - 658) % 94;
    return {char(row), char(cell)};
}

// The codes of glyphs first to last, in order.
inline std::string codes(int first, int last) {
    std::string text;
    for (int n = first; n <= last; ++n) text += code(n);
    return text;
}

// `s` written `times` times; nothing for none or fewer.
inline std::string repeat(const std::string& s, int times) {
    std::string out;
    for (int i = 0; i < times; ++i) out += s;
    return out;
}
