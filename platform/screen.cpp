// The screen itself: its state, colours, viewport, clearing and single pixels.
#include <algorithm>
#include <cstring>

#include "platform/avx2.h"
#include "platform/window.h"
#include "platform/drawtrace.h"
#include "platform/screenstate.h"
#include "platform/testhooks.h"

ScreenState screenState;

namespace {

#ifdef PELM_AVX2
// `bytes` a multiple of 128, `at` of 32: whole rows from a row's start.
static_assert(screenWidth % 128 == 0 && alignof(ScreenState) % 32 == 0);
__attribute__((target("avx2"))) void zeroAvx2(uint8_t* at, size_t bytes) {
    const __m256i zero = _mm256_setzero_si256();
    for (uint8_t* end = at + bytes; at < end; at += 128) {
        _mm256_store_si256(reinterpret_cast<__m256i*>(at), zero);
        _mm256_store_si256(reinterpret_cast<__m256i*>(at + 32), zero);
        _mm256_store_si256(reinterpret_cast<__m256i*>(at + 64), zero);
        _mm256_store_si256(reinterpret_cast<__m256i*>(at + 96), zero);
    }
}
#endif

// Whole rows, from a row's start: glibc's memset takes rep stosb at this size, which this
// loop of 32-byte stores beats by about a sixth.
void clearWholeRows(int top, int count) {
    uint8_t* at = screenState.pixels + top * screenWidth;
    const size_t bytes = size_t(count) * screenWidth;
#ifdef PELM_AVX2
    if (cpuHasAvx2()) {
        zeroAvx2(at, bytes);
        return;
    }
#endif
    std::memset(at, 0, bytes);
}

// A row the glyphs have covered in part.
void settleRow(int y) {
    ScreenState& s = screenState;
    uint8_t* row = s.pixels + y * screenWidth;
    const ScreenState::Span span = s.covered[y];
    if (span.from > 0) std::memset(row, 0, span.from);
    if (span.to < screenWidth) std::memset(row + span.to, 0, screenWidth - span.to);
    s.pending[y] = ScreenState::rowTrue;
}

// The line being written, told to its rows' own spans.
void endLine() {
    ScreenState& s = screenState;
    if (s.line.top < 0) return;
    for (int y = s.line.top; y < s.line.top + cellRows; ++y) {
        s.pending[y] = ScreenState::rowCovered;
        s.covered[y] = {int16_t(s.line.from), int16_t(s.line.to)};
    }
    s.line.top = -1;
}

// The cellRows rows from `top` all wait and nothing covers them.
bool uncoveredRows(int top) {
    const ScreenState& s = screenState;
    if (top < s.pendingTop || top + cellRows - 1 > s.pendingBottom) return false;
    for (int y = top; y < top + cellRows; ++y)
        if (s.pending[y] != ScreenState::rowUncovered) return false;
    return true;
}

// Columns from..to - 1 of the line's rows cleared, as a gap between its cells.
void clearLineGap(int top, int from, int to) {
    for (int y = top; y < top + cellRows; ++y)
        std::memset(screenState.pixels + y * screenWidth + from, 0, to - from);
}

}  // namespace

// Cells that leave a gap after the line being written, as a tab does, clear it and go on
// with the line; others end it, and may start one.
bool startLine(int top, int from, int to) {
    ScreenState& s = screenState;
    ScreenState::Line& line = s.line;
    if (top == line.top && from > line.to) {
        clearLineGap(top, line.to, from);
        line.to = to;
        return true;
    }
    if (top == line.top && to <= line.from) {
        clearLineGap(top, to, line.from);
        line.from = from;
        return true;
    }
    endLine();
    if (!uncoveredRows(top)) return false;
    s.line = {top, from, to};
    return true;
}

void settleRows(long long top, long long bottom) {
    ScreenState& s = screenState;
    endLine();
    int first = int(std::max<long long>(top, s.pendingTop));
    int last = int(std::min<long long>(bottom, s.pendingBottom));
    // Untouched rows side by side are cleared as one block: a row at a time costs far more.
    for (int y = first; y <= last;) {
        if (s.pending[y] != ScreenState::rowUncovered) {
            if (s.pending[y] == ScreenState::rowCovered) settleRow(y);
            ++y;
            continue;
        }
        int end = y + 1;
        while (end <= last && s.pending[end] == ScreenState::rowUncovered) ++end;
        clearWholeRows(y, end - y);
        std::memset(s.pending + y, ScreenState::rowTrue, end - y);
        y = end;
    }
}

void settleScreen() {
    ScreenState& s = screenState;
    settleRows(s.pendingTop, s.pendingBottom);
    s.pendingTop = screenHeight;
    s.pendingBottom = -1;
}

void coverRows(int top, int bottom, int from, int to) {
    ScreenState& s = screenState;
    endLine();
    int first = std::max(top, s.pendingTop), last = std::min(bottom, s.pendingBottom);
    for (int y = first; y <= last; ++y) {
        if (s.pending[y] == ScreenState::rowTrue) continue;
        ScreenState::Span& span = s.covered[y];
        uint8_t* row = s.pixels + y * screenWidth;
        if (s.pending[y] == ScreenState::rowUncovered) {
            span = {int16_t(from), int16_t(to)};
            s.pending[y] = ScreenState::rowCovered;
        } else if (from >= span.to) {
            std::memset(row + span.to, 0, from - span.to);
            span.to = int16_t(to);
        } else if (to <= span.from) {
            std::memset(row + to, 0, span.from - to);
            span.from = int16_t(from);
        } else {
            span = {int16_t(std::min<int>(span.from, from)), int16_t(std::max<int>(span.to, to))};
        }
    }
}

namespace {

// The clear waits: the rows drawn since the last one, and those still waiting, are marked to
// be cleared when first touched or read. A page's lines of glyphs and text write their cells
// whole, so most of it is never cleared at all.
void clearInkedRows() {
    ScreenState& s = screenState;
    int top = std::min(s.inkTop, s.pendingTop), bottom = std::max(s.inkBottom, s.pendingBottom);
    if (top <= bottom) std::memset(s.pending + top, ScreenState::rowUncovered, bottom - top + 1);
    s.pendingTop = top;
    s.pendingBottom = bottom;
    s.line.top = -1;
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
    useGlyphWay(GlyphWay::gfni);  // the widest way this CPU has, should a test have asked less
}

const uint8_t* screenPixels() {
    settleScreen();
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
    settleRows(v.top, v.bottom);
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
    settleRows(sy, sy);
    return screenState.pixels[sy * screenWidth + sx];
}
