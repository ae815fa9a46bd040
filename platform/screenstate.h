// The screen record shared by the drawing files, and the clip area every dot must fall in.
#pragma once
#include <cstdint>

#include "platform/window.h"

struct ScreenState {
    alignas(64) uint8_t pixels[screenWidth * screenHeight];  // colour values 0-15, row-major
    int drawColor = WHITE;                       // lines, rectangles and text
    int bkColor = BLACK;                         // what colour value 0 shows as
    int fillColor = WHITE;                       // what floodfill paints
    viewporttype viewport = {0, 0, screenWidth - 1, screenHeight - 1, 1};
    // The rows that may hold a dot other than 0 (none when inkTop > inkBottom). Clearing
    // clears these alone: a short page no longer costs a clear of the whole screen.
    int inkTop = screenHeight, inkBottom = -1;
    // Rows cleared in name only: a page's cells overwrite them whole, so the clear waits.
    // Such a row is true only in covered[y] = [from, to), written since, and is made true
    // (the rest cleared) before anything else writes or reads it.
    int pendingTop = screenHeight, pendingBottom = -1;
    enum : uint8_t { rowTrue, rowUncovered, rowCovered };
    uint8_t pending[screenHeight] = {};  // one byte a row, so that a clear marks them at once
    struct Span {
        int16_t from, to;
    } covered[screenHeight] = {};
    // The line being written: its cellRows waiting rows from `top` on were all uncovered when
    // it began and are covered in [from, to) alone, which their own spans do not say yet. A
    // cell that goes on from `to` costs one test, not one a row.
    struct Line {
        int top = -1;  // none
        int from, to;
    } line;
};
extern ScreenState screenState;

// Clears what the glyphs have not covered in the waiting rows of top..bottom.
void settleRows(long long top, long long bottom);
// Every reader of the pixels comes through here first.
void settleScreen();
// Whole glyph cells over rows top..bottom, columns from..to - 1: waiting rows need no clear there.
void coverRows(int top, int bottom, int from, int to);
constexpr int cellRows = 16;
// Cells about to be written whole over the cellRows rows from `top`, columns from..to - 1,
// where every dot of them is 0 now: true where they go on the line being written or start one
// on waiting rows nothing has covered. Else nothing changes: the cells must be drawn as over
// what is there.
bool startLine(int top, int from, int to);
[[gnu::always_inline]] inline bool coverLine(int top, int from, int to) {
    ScreenState::Line& line = screenState.line;
    if (top != line.top || from != line.to) return startLine(top, from, to);
    line.to = to;
    return true;
}

inline void noteInk(long long top, long long bottom) {
    if (top < screenState.inkTop) screenState.inkTop = int(top);
    if (bottom > screenState.inkBottom) screenState.inkBottom = int(bottom);
}

// Every write but a whole cell marks its rows, which lie on the screen, before it stores. The
// first such write settles every waiting row: a page that draws anything else pays one pass,
// not a test in every cell.
[[gnu::always_inline]] inline void markInk(long long top, long long bottom) {
    if (top <= screenState.pendingBottom && bottom >= screenState.pendingTop) settleScreen();
    noteInk(top, bottom);
}

// Screen coordinates, corners included; never empty, always inside the screen.
struct ClipArea {
    int left, top, right, bottom;
};

inline ClipArea clipArea() {
    if (!screenState.viewport.clip) return {0, 0, screenWidth - 1, screenHeight - 1};
    // setviewport only accepts rectangles inside the screen.
    const viewporttype& v = screenState.viewport;
    return {v.left, v.top, v.right, v.bottom};
}

// Coordinates are 64-bit so that viewport offsets added to any int cannot overflow.
inline bool insideClip(const ClipArea& clip, long long x, long long y) {
    return x >= clip.left && x <= clip.right && y >= clip.top && y <= clip.bottom;
}

inline void plotDot(const ClipArea& clip, long long x, long long y, int color) {
    if (!insideClip(clip, x, y)) return;
    markInk(y, y);
    screenState.pixels[y * screenWidth + x] = uint8_t(color);
}
