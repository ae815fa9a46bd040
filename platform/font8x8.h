// Cell bitmaps of the 8x8 text font for U+0020 to U+007E, generated at build time.
#pragma once
#include <cstdint>

constexpr int font8x8First = 0x20;
constexpr int font8x8Last = 0x7E;
// Row 0 first; the most significant bit is the leftmost dot.
extern const uint8_t font8x8[font8x8Last - font8x8First + 1][8];
