// Planar 16-colour images: a header of width - 1 and height - 1 (little-endian words), then
// per row four plane groups of ceil(width / 8) bytes, colour bit 3 first, leftmost dot in the
// most significant bit. Glyphs do not come this way (see putGlyphCell): only the windows that
// put the page back do.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "platform/dotmask.h"
#include "platform/window.h"
#include "platform/screenstate.h"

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

// The eight pixels of plane byte b of each of the four planes, colour bit 3 first.
uint64_t eightDots(const uint8_t* row, int rowBytes, int b) {
    return (dotMask.masks[row[b]] & eightOf(8)) | (dotMask.masks[row[rowBytes + b]] & eightOf(4)) |
           (dotMask.masks[row[2 * rowBytes + b]] & eightOf(2)) |
           (dotMask.masks[row[3 * rowBytes + b]] & eightOf(1));
}

// The whole image lies inside the clip area: no dot needs a test.
void putWhole(const uint8_t* data, ImageShape s, int x, int y) {
    uint8_t* out = screenState.pixels + y * screenWidth + x;
    int fullBytes = s.width / 8, tail = s.width % 8;
    markInk(y, y + s.height - 1);
    for (int r = 0; r < s.height; ++r, data += 4 * s.rowBytes, out += screenWidth) {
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
    if (firstRow <= lastRow && firstColumn <= lastColumn) markInk(y + firstRow, y + lastRow);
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
    // The columns on the screen, found once for every row.
    settleRows(std::max(0LL, y0), std::min<long long>(screenHeight - 1, y0 + height - 1));
    int firstColumn = int(std::clamp<long long>(-x0, 0, width));
    int endColumn = int(std::clamp<long long>(screenWidth - x0, firstColumn, width));
    for (int r = 0; r < height; ++r, row += 4 * rowBytes) {
        long long sy = y0 + r;
        if (sy < 0 || sy >= screenHeight) continue;
        const uint8_t* line = screenState.pixels + sy * screenWidth;
        for (int c = firstColumn; c < endColumn; ++c) {
            int dot = line[x0 + c], mask = 0x80 >> (c % 8);
            if (dot == 0) continue;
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
