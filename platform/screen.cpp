// The screen itself: its state, colours, viewport, clearing and single pixels.
#include <cstring>

#include "platform/window.h"
#include "platform/drawtrace.h"
#include "platform/screenstate.h"

ScreenState screenState;

namespace {

void clearInkedRows() {
    ScreenState& s = screenState;
    if (s.inkTop <= s.inkBottom)
        std::memset(s.pixels + s.inkTop * screenWidth, 0,
                    size_t(s.inkBottom - s.inkTop + 1) * screenWidth);
    s.inkTop = screenHeight;
    s.inkBottom = -1;
}

}  // namespace

void resetGraphics() {
    clearInkedRows();
    // The rest as ScreenState starts; a whole fresh record would be another 300 KB to clear.
    screenState.drawColor = WHITE;
    screenState.bkColor = BLACK;
    screenState.fillColor = WHITE;
    screenState.viewport = {0, 0, screenWidth - 1, screenHeight - 1, 1};
}

const uint8_t* screenPixels() {
    return screenState.pixels;
}

// Only the palette entry changes: value 0 shows as this colour from now on.
void setbkcolor(int color) {
    screenState.bkColor = color & 15;
}
int getbkcolor() {
    return screenState.bkColor;
}
void setcolor(int color) {
    screenState.drawColor = color & 15;
}
int getcolor() {
    return screenState.drawColor;
}

void cleardevice() {
    if (drawingTrace) drawingTrace->clearScreen();
    clearInkedRows();
}

void clearviewport() {
    const viewporttype& v = screenState.viewport;
    for (int y = v.top; y <= v.bottom; ++y)
        std::memset(screenState.pixels + y * screenWidth + v.left, 0, v.right - v.left + 1);
}

// A rectangle that is empty or not wholly on the screen is refused: the viewport stays.
void setviewport(int left, int top, int right, int bottom, int clip) {
    if (left < 0 || top < 0 || right >= screenWidth || bottom >= screenHeight) return;
    if (left > right || top > bottom) return;
    screenState.viewport = {left, top, right, bottom, clip};
}

void getviewsettings(viewporttype* viewport) {
    *viewport = screenState.viewport;
}

void putpixel(int x, int y, int color) {
    const viewporttype& v = screenState.viewport;
    plotDot(clipArea(), (long long)v.left + x, (long long)v.top + y, color & 15);
}

int getpixel(int x, int y) {
    const viewporttype& v = screenState.viewport;
    long long sx = (long long)v.left + x, sy = (long long)v.top + y;
    if (!insideClip(clipArea(), sx, sy)) return 0;
    return screenState.pixels[sy * screenWidth + sx];
}
