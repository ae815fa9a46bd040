// ASCII text in the 8x8 cell font: only the set dots are drawn, in the drawing colour. Every
// ASCII byte of a page comes here on its own, so a cell inside the clip area is merged a row
// at a time from masks worked out once, and a space costs a test.
#include <cstring>

#include "platform/dotmask.h"
#include "platform/drawtrace.h"
#include "platform/font8x8.h"
#include "platform/window.h"
#include "platform/screenstate.h"

namespace {

constexpr int cellSide = 8;
constexpr int fontChars = font8x8Last - font8x8First + 1;

struct CellMasks {
    uint64_t rows[fontChars][cellSide];
    bool blank[fontChars];  // no dot at all: a space
};

// The font table is constant-initialised, so it is complete before this runs.
const CellMasks cellMasks = [] {
    CellMasks t{};
    for (int c = 0; c < fontChars; ++c) {
        t.blank[c] = true;
        for (int r = 0; r < cellSide; ++r) {
            t.rows[c][r] = dotMask.masks[font8x8[c][r]];
            if (font8x8[c][r]) t.blank[c] = false;
        }
    }
    return t;
}();

// A cell wholly inside the clip area. Every row is merged, empty or not: a test per row costs
// more than the merge when its guesses go wrong.
void drawWholeCell(long long x, long long y, int c, int colour) {
    const uint64_t* masks = cellMasks.rows[c];
    const uint64_t colourBytes = eightOf(uint8_t(colour));
    uint8_t* out = screenState.pixels + y * screenWidth + x;
    markInk(y, y + cellSide - 1);
    for (int r = 0; r < cellSide; ++r, out += screenWidth) {
        uint64_t old;
        std::memcpy(&old, out, 8);
        old ^= (old ^ colourBytes) & masks[r];
        std::memcpy(out, &old, 8);
    }
}

// A cell cut by an edge of the clip area, dot by dot.
void drawCutCell(const ClipArea& clip, long long x, long long y, int c, int colour) {
    for (int r = 0; r < cellSide; ++r)
        for (int j = 0; j < cellSide; ++j)
            if (font8x8[c][r] & (0x80 >> j)) plotDot(clip, x + j, y + r, colour);
}

bool inFont(int c) {
    return c >= 0 && c < fontChars;
}

// Any number of cells, any of them cut by the clip area. Out of line, so that the one-cell
// path in outtextxy stays short.
[[gnu::noinline]] void drawCells(long long cellX, long long cellY, const char* text) {
    ClipArea clip = clipArea();
    if (cellY + cellSide - 1 < clip.top || cellY > clip.bottom) return;
    const bool wholeRows = cellY >= clip.top && cellY + cellSide - 1 <= clip.bottom;
    const int colour = screenState.drawColor;
    for (const char* p = text; *p && cellX <= clip.right; ++p, cellX += cellSide) {
        int c = (unsigned char)*p - font8x8First;
        if (!inFont(c) || cellMasks.blank[c] || cellX + cellSide - 1 < clip.left) continue;
        if (wholeRows && cellX >= clip.left && cellX + cellSide - 1 <= clip.right)
            drawWholeCell(cellX, cellY, c, colour);
        else
            drawCutCell(clip, cellX, cellY, c, colour);
    }
}

}  // namespace

// The text is almost always one character, its cell inside the clip area: that case is
// taken first, with nothing else to work out.
void outtextxy(int x, int y, const char* text) {
    if (!text || !*text) return;
    const viewporttype& v = screenState.viewport;
    long long cellX = (long long)v.left + x, cellY = (long long)v.top + y;
    if (drawingTrace) drawingTrace->text(cellX, cellY, text, clipArea());
    if (!text[1]) {
        int c = (unsigned char)*text - font8x8First;
        if (!inFont(c) || cellMasks.blank[c]) return;  // nothing to draw, wherever it is
        ClipArea clip = clipArea();
        if (cellX >= clip.left && cellX + cellSide - 1 <= clip.right && cellY >= clip.top &&
            cellY + cellSide - 1 <= clip.bottom) {
            drawWholeCell(cellX, cellY, c, screenState.drawColor);
            return;
        }
    }
    drawCells(cellX, cellY, text);
}
