// One-pixel lines and rectangle frames in the drawing colour.
#include <algorithm>
#include <cstdlib>
#include <utility>

#include "platform/window.h"
#include "platform/screenstate.h"

namespace {

// Bresenham's dots of a line, found by formula rather than by stepping so that only the
// steps inside the clip area are visited, however far outside the end points lie. The line
// always runs from the lower end of its major axis, so both directions give the same dots.
void drawLine(const ClipArea& clip, long long x1, long long y1, long long x2, long long y2,
              int color) {
    bool xMajor = std::llabs(x2 - x1) >= std::llabs(y2 - y1);
    if (!xMajor) {
        std::swap(x1, y1);
        std::swap(x2, y2);
    }
    if (x1 > x2) {
        std::swap(x1, x2);
        std::swap(y1, y2);
    }
    long long dx = x2 - x1, dy = std::llabs(y2 - y1), sy = y2 >= y1 ? 1 : -1;
    long long lo = xMajor ? clip.left : clip.top, hi = xMajor ? clip.right : clip.bottom;
    long long first = std::max(x1, lo), last = std::min(x2, hi);
    for (long long major = first; major <= last; ++major) {
        __int128 i = major - x1;
        long long minor = dx == 0 ? y1 : y1 + sy * (long long)((2 * i * dy + dx) / (2 * dx));
        if (xMajor)
            plotDot(clip, major, minor, color);
        else
            plotDot(clip, minor, major, color);
    }
}

}  // namespace

void line(int x1, int y1, int x2, int y2) {
    const viewporttype& v = screenState.viewport;
    drawLine(clipArea(), (long long)v.left + x1, (long long)v.top + y1, (long long)v.left + x2,
             (long long)v.top + y2, screenState.drawColor);
}

void rectangle(int left, int top, int right, int bottom) {
    line(left, top, right, top);
    line(right, top, right, bottom);
    line(right, bottom, left, bottom);
    line(left, bottom, left, top);
}
