// The screen record shared by the drawing files, and the clip area every dot must fall in.
#pragma once
#include <cstdint>

#include "platform/window.h"

struct ScreenState {
    uint8_t pixels[screenWidth * screenHeight];  // colour values 0-15, row-major
    int drawColor = WHITE;                       // lines, rectangles and text
    int bkColor = BLACK;                         // what colour value 0 shows as
    int fillColor = WHITE;                       // what floodfill paints
    viewporttype viewport = {0, 0, screenWidth - 1, screenHeight - 1, 1};
    // The rows that may hold a dot other than 0 (none when inkTop > inkBottom). Clearing
    // clears these alone: a short page no longer costs a clear of the whole screen.
    int inkTop = screenHeight, inkBottom = -1;
};
extern ScreenState screenState;

// Every write of a dot other than 0 marks its rows, which lie on the screen.
inline void markInk(long long top, long long bottom) {
    if (top < screenState.inkTop) screenState.inkTop = int(top);
    if (bottom > screenState.inkBottom) screenState.inkBottom = int(bottom);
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
    screenState.pixels[y * screenWidth + x] = uint8_t(color);
    markInk(y, y);
}
