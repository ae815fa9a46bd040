// ASCII text in the 8x8 cell font: only the set dots are drawn, in the drawing colour.
#include "platform/font8x8.h"
#include "platform/window.h"
#include "platform/screenstate.h"

namespace {

void drawCell(const ClipArea& clip, long long x, long long y, unsigned char c, int color) {
    if (c < font8x8First || c > font8x8Last) return;
    const uint8_t* rows = font8x8[c - font8x8First];
    // Most cells lie wholly inside: a test per row, not per dot.
    if (x >= clip.left && y >= clip.top && x + 7 <= clip.right && y + 7 <= clip.bottom) {
        uint8_t* out = screenState.pixels + y * screenWidth + x;
        for (int r = 0; r < 8; ++r, out += screenWidth)
            for (int j = 0; j < 8; ++j)
                if (rows[r] & (0x80 >> j)) out[j] = uint8_t(color);
        return;
    }
    for (int r = 0; r < 8; ++r)
        for (int j = 0; j < 8; ++j)
            if (rows[r] & (0x80 >> j)) plotDot(clip, x + j, y + r, color);
}

}  // namespace

void outtextxy(int x, int y, const char* text) {
    if (!text) return;
    const viewporttype& v = screenState.viewport;
    ClipArea clip = clipArea();
    long long cellX = (long long)v.left + x, cellY = (long long)v.top + y;
    if (cellY + 7 < clip.top || cellY > clip.bottom) return;
    for (const char* p = text; *p && cellX <= clip.right; ++p, cellX += 8)
        if (cellX + 7 >= clip.left)
            drawCell(clip, cellX, cellY, (unsigned char)*p, screenState.drawColor);
}
