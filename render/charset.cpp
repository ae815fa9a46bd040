// The cells GB2312 fills, as runs per row, turned into a bitmap when pelm is compiled.
#include "render/charset.h"

#include <array>

namespace {

struct CellRun {
    uint8_t lead;   // the row
    uint8_t first;  // first trail byte of the run
    uint8_t last;   // last trail byte of the run
};

// Rows A1-A9 are symbols, kana, Greek, Cyrillic, pinyin, bopomofo and box drawing with gaps;
// B0-F7 are hanzi, full but for the end of row D7.
constexpr CellRun symbolRuns[] = {
    {0xA1, 0xA1, 0xFE}, {0xA2, 0xB1, 0xE2}, {0xA2, 0xE5, 0xEE}, {0xA2, 0xF1, 0xFC},
    {0xA3, 0xA1, 0xFE}, {0xA4, 0xA1, 0xF3}, {0xA5, 0xA1, 0xF6}, {0xA6, 0xA1, 0xB8},
    {0xA6, 0xC1, 0xD8}, {0xA7, 0xA1, 0xC1}, {0xA7, 0xD1, 0xF1}, {0xA8, 0xA1, 0xBA},
    {0xA8, 0xC5, 0xE9}, {0xA9, 0xA4, 0xEF},
};

constexpr void setRun(std::array<uint8_t, 8192>& bits, int lead, int first, int last) {
    for (int trail = first; trail <= last; ++trail) {
        int pair = lead << 8 | trail;
        bits[pair >> 3] |= uint8_t(1 << (pair & 7));
    }
}

constexpr std::array<uint8_t, 8192> buildAssignedBits() {
    std::array<uint8_t, 8192> bits{};
    for (const CellRun& run : symbolRuns) setRun(bits, run.lead, run.first, run.last);
    for (int lead = 0xB0; lead <= 0xF7; ++lead)
        setRun(bits, lead, 0xA1, lead == 0xD7 ? 0xF9 : 0xFE);
    return bits;
}

}  // namespace

constinit const std::array<uint8_t, 8192> gb2312AssignedBits = buildAssignedBits();
