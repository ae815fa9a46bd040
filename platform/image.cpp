// Planar 16-colour images: a header of width - 1 and height - 1 (little-endian words), then
// per row four plane groups of ceil(width / 8) bytes, colour bit 3 first, leftmost dot in the
// most significant bit. putimage is on the per-glyph path: every glyph is a 16x16 image.
#include <algorithm>
#include <bit>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "platform/graphics.h"
#include "platform/screenstate.h"

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#include <immintrin.h>
#define PELM_AVX2_CELLS 1
#endif

namespace {

constexpr long long maxSide = 65536;  // what a 16-bit header word can describe

struct ImageShape {
    int width, height, rowBytes;  // rowBytes: one plane group
};

ImageShape shapeOf(const uint8_t* image) {
    int width = (image[0] | image[1] << 8) + 1;
    int height = (image[2] | image[3] << 8) + 1;
    return {width, height, (width + 7) / 8};
}

// planeDots[p][b]: the eight pixels of a plane byte b of colour bit p, one byte a pixel,
// leftmost first in memory, each holding the bit's value where b has its bit set.
constexpr auto planeDots = [] {
    struct Table {
        uint64_t dots[4][256];
    } t{};
    for (int plane = 0; plane < 4; ++plane)
        for (int b = 0; b < 256; ++b)
            for (int j = 0; j < 8; ++j)
                if (b & (0x80 >> j)) {
                    int shift = std::endian::native == std::endian::little ? 8 * j : 56 - 8 * j;
                    t.dots[plane][b] |= uint64_t(1) << (shift + plane);
                }
    return t;
}();

uint64_t eightDots(const uint8_t* row, int rowBytes, int b) {
    return planeDots.dots[3][row[b]] | planeDots.dots[2][row[rowBytes + b]] |
           planeDots.dots[1][row[2 * rowBytes + b]] | planeDots.dots[0][row[3 * rowBytes + b]];
}

void putRowsByTable(const uint8_t* data, ImageShape s, int firstRow, uint8_t* out) {
    int fullBytes = s.width / 8, tail = s.width % 8;
    data += size_t(firstRow) * 4 * s.rowBytes;
    out += firstRow * screenWidth;
    for (int r = firstRow; r < s.height; ++r, data += 4 * s.rowBytes, out += screenWidth) {
        for (int b = 0; b < fullBytes; ++b) {
            uint64_t dots = eightDots(data, s.rowBytes, b);
            std::memcpy(out + 8 * b, &dots, 8);
        }
        if (tail) {
            uint64_t dots = eightDots(data, s.rowBytes, fullBytes);
            std::memcpy(out + 8 * fullBytes, &dots, tail);
        }
    }
}

#ifdef PELM_AVX2_CELLS
// One plane of two 16-dot rows, one row a 128-bit lane: the plane's byte copied under each
// of its 8 dots, the dot's own bit kept, and turned into the plane's value.
__attribute__((target("avx2"))) inline __m256i planeOfTwoRows(__m256i rows, __m256i spread,
                                                              char value) {
    const __m256i bit = _mm256_setr_epi8(char(0x80), 0x40, 0x20, 0x10, 8, 4, 2, 1, char(0x80), 0x40,
                                         0x20, 0x10, 8, 4, 2, 1, char(0x80), 0x40, 0x20, 0x10, 8, 4,
                                         2, 1, char(0x80), 0x40, 0x20, 0x10, 8, 4, 2, 1);
    __m256i set = _mm256_cmpeq_epi8(_mm256_and_si256(_mm256_shuffle_epi8(rows, spread), bit), bit);
    return _mm256_and_si256(set, _mm256_set1_epi8(value));
}

// A 16-dot row is 8 bytes, so one 16-byte load holds two rows. Returns the rows done (an
// even number).
__attribute__((target("avx2"))) int putSixteenWidePairs(const uint8_t* data, int height,
                                                        uint8_t* out) {
    // Byte k of a row is plane group k / 2 (colour bit 3 first), dots 8 * (k % 2) onward.
    const __m256i spread3 = _mm256_setr_epi8(0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 1, 1, 1, 1, 8, 8,
                                             8, 8, 8, 8, 8, 8, 9, 9, 9, 9, 9, 9, 9, 9);
    const __m256i two = _mm256_set1_epi8(2);
    const __m256i spread2 = _mm256_add_epi8(spread3, two);
    const __m256i spread1 = _mm256_add_epi8(spread2, two);
    const __m256i spread0 = _mm256_add_epi8(spread1, two);
    int r = 0;
    for (; r + 2 <= height; r += 2, data += 16, out += 2 * screenWidth) {
        __m256i rows = _mm256_broadcastsi128_si256(_mm_loadu_si128((const __m128i*)data));
        __m256i dots = _mm256_or_si256(
            _mm256_or_si256(planeOfTwoRows(rows, spread3, 8), planeOfTwoRows(rows, spread2, 4)),
            _mm256_or_si256(planeOfTwoRows(rows, spread1, 2), planeOfTwoRows(rows, spread0, 1)));
        _mm_storeu_si128((__m128i*)out, _mm256_castsi256_si128(dots));
        _mm_storeu_si128((__m128i*)(out + screenWidth), _mm256_extracti128_si256(dots, 1));
    }
    return r;
}

bool cpuHasAvx2() {
    static const bool has = (__builtin_cpu_init(), __builtin_cpu_supports("avx2"));
    return has;
}
#endif

// The whole image lies inside the clip area: no dot needs a test.
void putWhole(const uint8_t* data, ImageShape s, int x, int y) {
    uint8_t* out = screenState.pixels + y * screenWidth + x;
    int done = 0;
#ifdef PELM_AVX2_CELLS
    if (s.width == 16 && cpuHasAvx2()) done = putSixteenWidePairs(data, s.height, out);
#endif
    if (done < s.height) putRowsByTable(data, s, done, out);
}

int dotAt(const uint8_t* row, int rowBytes, int column) {
    int b = column / 8, mask = 0x80 >> (column % 8);
    return (row[b] & mask ? 8 : 0) | (row[rowBytes + b] & mask ? 4 : 0) |
           (row[2 * rowBytes + b] & mask ? 2 : 0) | (row[3 * rowBytes + b] & mask ? 1 : 0);
}

// Only the rows and columns that fall inside the clip area are read from the image.
void putClipped(const uint8_t* data, ImageShape s, long long x, long long y, const ClipArea& clip) {
    int firstRow = int(std::max(0LL, clip.top - y));
    int lastRow = int(std::min<long long>(s.height - 1, clip.bottom - y));
    int firstColumn = int(std::max(0LL, clip.left - x));
    int lastColumn = int(std::min<long long>(s.width - 1, clip.right - x));
    data += size_t(firstRow) * 4 * s.rowBytes;
    for (int r = firstRow; r <= lastRow; ++r, data += 4 * s.rowBytes) {
        long long at = (y + r) * screenWidth + x;
        for (int c = firstColumn; c <= lastColumn; ++c)
            screenState.pixels[at + c] = uint8_t(dotAt(data, s.rowBytes, c));
    }
}

}  // namespace

// A side longer than a header word can hold gives 0: such a rectangle cannot be saved.
unsigned imagesize(int left, int top, int right, int bottom) {
    long long width = std::llabs((long long)right - left) + 1;
    long long height = std::llabs((long long)bottom - top) + 1;
    if (width > maxSide || height > maxSide) return 0;
    return unsigned(4 + height * 4 * ((width + 7) / 8));
}

// Reads the screen, not the clip area: dots off the screen read as 0.
void getimage(int left, int top, int right, int bottom, void* bitmap) {
    if (imagesize(left, top, right, bottom) == 0) return;
    if (right < left) std::swap(left, right);
    if (bottom < top) std::swap(top, bottom);
    const viewporttype& v = screenState.viewport;
    long long x0 = (long long)v.left + left, y0 = (long long)v.top + top;
    int width = int((long long)right - left + 1), height = int((long long)bottom - top + 1);
    int rowBytes = (width + 7) / 8;
    uint8_t* out = static_cast<uint8_t*>(bitmap);
    out[0] = uint8_t(width - 1), out[1] = uint8_t((width - 1) >> 8);
    out[2] = uint8_t(height - 1), out[3] = uint8_t((height - 1) >> 8);
    uint8_t* row = out + 4;
    std::memset(row, 0, size_t(height) * 4 * rowBytes);
    for (int r = 0; r < height; ++r, row += 4 * rowBytes) {
        long long sy = y0 + r;
        if (sy < 0 || sy >= screenHeight) continue;
        for (int c = 0; c < width; ++c) {
            long long sx = x0 + c;
            if (sx < 0 || sx >= screenWidth) continue;
            int dot = screenState.pixels[sy * screenWidth + sx], mask = 0x80 >> (c % 8);
            for (int plane = 0; plane < 4; ++plane)
                if (dot & (8 >> plane)) row[plane * rowBytes + c / 8] |= uint8_t(mask);
        }
    }
}

// Every operation copies: COPY_PUT is the only one pelm uses.
void putimage(int left, int top, const void* bitmap, int /*op*/) {
    const uint8_t* image = static_cast<const uint8_t*>(bitmap);
    ImageShape s = shapeOf(image);
    const viewporttype& v = screenState.viewport;
    ClipArea clip = clipArea();
    long long x = (long long)v.left + left, y = (long long)v.top + top;
    if (x > clip.right || y > clip.bottom || x + s.width <= clip.left || y + s.height <= clip.top)
        return;
    if (x >= clip.left && y >= clip.top && x + s.width - 1 <= clip.right &&
        y + s.height - 1 <= clip.bottom)
        putWhole(image + 4, s, int(x), int(y));
    else
        putClipped(image + 4, s, x, y, clip);
}
