// The bit expansion shared by the drawing files: a byte of dots, leftmost in the top bit, as
// eight one-byte pixels in memory order, so a row can be written eight dots at a time.
#pragma once
#include <bit>
#include <cstdint>

struct DotMasks {
    uint64_t masks[256];  // masks[b]: 0xFF under each set bit of b, 0 under the rest
};

inline constexpr DotMasks dotMask = [] {
    DotMasks t{};
    for (int b = 0; b < 256; ++b)
        for (int j = 0; j < 8; ++j)
            if (b & (0x80 >> j)) {
                int shift = std::endian::native == std::endian::little ? 8 * j : 56 - 8 * j;
                t.masks[b] |= uint64_t(0xFF) << shift;
            }
    return t;
}();

// `value` in each of eight one-byte pixels, to keep under a mask.
constexpr uint64_t eightOf(uint8_t value) {
    return value * 0x0101010101010101ULL;
}
