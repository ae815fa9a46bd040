// Which GB2312 cells hold a character: the rule that tells plain GB2312 text from GBK.
#pragma once
#include <array>
#include <cstdint>

// One bit per byte pair (lead * 256 + trail), set where GB2312 assigns a character.
extern const std::array<uint8_t, 8192> gb2312AssignedBits;

// Cheap enough to ask for every byte pair of a large file.
inline bool isAssignedGb2312(int lead, int trail) {
    if (unsigned(lead) > 0xFF || unsigned(trail) > 0xFF) return false;
    int pair = lead << 8 | trail;
    return gb2312AssignedBits[pair >> 3] >> (pair & 7) & 1;
}
