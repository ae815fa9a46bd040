// The 640x480 screen: clipping, text, planar images, lines, frames and flood fill.
#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "platform/font8x8.h"
#include "platform/screenstate.h"
#include "platform/testhooks.h"
#include "platform/window.h"

namespace {

using Screen = std::vector<uint8_t>;

Screen snapshot() {
    return Screen(screenPixels(), screenPixels() + screenWidth * screenHeight);
}

int at(int x, int y) {
    return screenPixels()[y * screenWidth + x];
}

int countOf(int color) {
    int n = 0;
    for (uint8_t p : snapshot()) n += p == color;
    return n;
}

// A busy picture with every colour, drawn through the whole-screen viewport.
void paintPattern() {
    for (int y = 0; y < screenHeight; ++y)
        for (int x = 0; x < screenWidth; ++x) putpixel(x, y, (x * 7 + y * 3) % 16);
}

struct Viewport {
    int left, top, right, bottom, clip;
};
constexpr Viewport wholeScreen = {0, 0, screenWidth - 1, screenHeight - 1, 1};

void useViewport(Viewport v) {
    setviewport(v.left, v.top, v.right, v.bottom, v.clip);
}

// Where a viewport-relative dot may land: on the screen, and inside the viewport when clipped.
bool drawable(Viewport v, long long sx, long long sy) {
    if (sx < 0 || sy < 0 || sx >= screenWidth || sy >= screenHeight) return false;
    return !v.clip || (sx >= v.left && sx <= v.right && sy >= v.top && sy <= v.bottom);
}

// Planar image as the format describes it, written independently of the screen code.
std::vector<uint8_t> planarImage(int width, int height, const std::function<int(int, int)>& color) {
    int rowBytes = (width + 7) / 8;
    std::vector<uint8_t> image(4 + size_t(height) * 4 * rowBytes, 0);
    image[0] = uint8_t(width - 1), image[1] = uint8_t((width - 1) >> 8);
    image[2] = uint8_t(height - 1), image[3] = uint8_t((height - 1) >> 8);
    for (int r = 0; r < height; ++r)
        for (int c = 0; c < width; ++c)
            for (int plane = 0; plane < 4; ++plane)
                if (color(c, r) & (8 >> plane))
                    image[4 + (r * 4 + plane) * rowBytes + c / 8] |= uint8_t(0x80 >> (c % 8));
    return image;
}

int imagePixel(const std::vector<uint8_t>& image, int c, int r) {
    int width = (image[0] | image[1] << 8) + 1, rowBytes = (width + 7) / 8, value = 0;
    for (int plane = 0; plane < 4; ++plane)
        if (image[4 + (r * 4 + plane) * rowBytes + c / 8] & (0x80 >> (c % 8))) value |= 8 >> plane;
    return value;
}

class GraphicsTest : public ::testing::Test {
protected:
    void SetUp() override { resetGraphics(); }
    void TearDown() override { resetGraphics(); }
};

using GraphicsState = GraphicsTest;
using GraphicsClip = GraphicsTest;
using GraphicsClear = GraphicsTest;
using GraphicsLine = GraphicsTest;
using GraphicsText = GraphicsTest;
using GraphicsImage = GraphicsTest;
using GraphicsFill = GraphicsTest;

void expectViewport(Viewport want) {
    viewporttype v;
    getviewsettings(&v);
    EXPECT_EQ(v.left, want.left);
    EXPECT_EQ(v.top, want.top);
    EXPECT_EQ(v.right, want.right);
    EXPECT_EQ(v.bottom, want.bottom);
    EXPECT_EQ(v.clip != 0, want.clip != 0);
}

TEST_F(GraphicsState, ResetRestoresTheStartingState) {
    paintPattern();
    setcolor(RED);
    setbkcolor(BLUE);
    setfillstyle(SOLID_FILL, GREEN);
    setviewport(10, 20, 30, 40, 0);

    resetGraphics();

    EXPECT_EQ(countOf(0), screenWidth * screenHeight);
    EXPECT_EQ(getcolor(), WHITE);
    EXPECT_EQ(getbkcolor(), BLACK);
    expectViewport(wholeScreen);
    floodfill(0, 0, MAGENTA);  // the fill style is back to solid white
    EXPECT_EQ(countOf(WHITE), screenWidth * screenHeight);
}

TEST_F(GraphicsState, ColoursKeepTheirLowFourBits) {
    struct Case {
        int given, kept;
    } cases[] = {{0, 0}, {5, 5}, {15, 15}, {16, 0}, {21, 5}, {0x7E, 14}, {-1, 15}};
    for (auto c : cases) {
        setcolor(c.given);
        EXPECT_EQ(getcolor(), c.kept) << c.given;
        setbkcolor(c.given);
        EXPECT_EQ(getbkcolor(), c.kept) << c.given;
    }
}

TEST_F(GraphicsState, BackgroundColourChangesNoPixel) {
    paintPattern();
    Screen before = snapshot();
    setbkcolor(CYAN);
    cleardevice();
    EXPECT_EQ(countOf(0), screenWidth * screenHeight)
        << "the background is value 0, whatever it shows as";
    paintPattern();
    EXPECT_EQ(snapshot(), before);
}

TEST_F(GraphicsState, ViewportRejectsRectanglesOffTheScreenOrInverted) {
    Viewport valid = {100, 50, 199, 149, 0};
    useViewport(valid);
    expectViewport(valid);
    Viewport rejected[] = {{-1, 0, 10, 10, 1}, {0, -1, 10, 10, 1}, {0, 0, 640, 10, 1},
                           {0, 0, 10, 480, 1}, {20, 0, 10, 10, 1}, {0, 20, 10, 10, 1}};
    for (Viewport v : rejected) {
        useViewport(v);
        expectViewport(valid);
    }
    useViewport({639, 479, 639, 479, 1});
    expectViewport({639, 479, 639, 479, 1});
}

TEST_F(GraphicsClip, PixelsAtTheScreenAndViewportEdges) {
    struct Case {
        Viewport viewport;
        int x, y;
    } cases[] = {
        {wholeScreen, 0, 0},
        {wholeScreen, 639, 479},
        {wholeScreen, -1, 0},
        {wholeScreen, 0, -1},
        {wholeScreen, 640, 0},
        {wholeScreen, 0, 480},
        {{100, 50, 199, 149, 1}, 0, 0},
        {{100, 50, 199, 149, 1}, 99, 99},
        {{100, 50, 199, 149, 1}, -1, 0},
        {{100, 50, 199, 149, 1}, 0, -1},
        {{100, 50, 199, 149, 1}, 100, 0},
        {{100, 50, 199, 149, 1}, 0, 100},
        {{100, 50, 199, 149, 0}, -1, 0},
        {{100, 50, 199, 149, 0}, 100, 99},
        {{100, 50, 199, 149, 0}, -100, -50},
        {{100, 50, 199, 149, 0}, -101, 0},
        {{100, 50, 199, 149, 0}, 540, 0},
        {{100, 50, 199, 149, 0}, 0, 430},
        {{600, 400, 639, 479, 0}, 39, 79},
        {{600, 400, 639, 479, 0}, INT_MAX, INT_MAX},
        {{600, 400, 639, 479, 0}, INT_MIN, INT_MIN},
    };
    for (auto c : cases) {
        resetGraphics();
        useViewport(c.viewport);
        putpixel(c.x, c.y, LIGHTGREEN);
        long long sx = (long long)c.viewport.left + c.x, sy = (long long)c.viewport.top + c.y;
        bool shown = drawable(c.viewport, sx, sy);
        SCOPED_TRACE(testing::Message() << "viewport left " << c.viewport.left << " clip "
                                        << c.viewport.clip << ", dot " << c.x << "," << c.y);
        EXPECT_EQ(countOf(LIGHTGREEN), shown ? 1 : 0);
        if (shown) {
            EXPECT_EQ(at(int(sx), int(sy)), LIGHTGREEN);
        }
        EXPECT_EQ(getpixel(c.x, c.y), shown ? LIGHTGREEN : 0);
    }
}

TEST_F(GraphicsClear, ClearDeviceClearsEverythingAndKeepsTheViewport) {
    paintPattern();
    setviewport(10, 10, 20, 20, 1);
    cleardevice();
    EXPECT_EQ(countOf(0), screenWidth * screenHeight);
    expectViewport({10, 10, 20, 20, 1});
}

// Clearing clears only the rows drawn on since the last clear, so every way of drawing must
// leave nothing behind it: whole and cut by the clip area, near the top and the bottom.
TEST_F(GraphicsClear, ClearDeviceClearsWhatEveryDrawingCallLeft) {
    static const uint8_t glyph[32] = {0xff, 0x81, 0x81, 0xff, 0x18, 0x18, 0x3c, 0x3c,
                                      0x7e, 0x7e, 0xff, 0xff, 0x01, 0x80, 0xaa, 0x55};
    const std::vector<uint8_t> image =
        planarImage(13, 9, [](int c, int r) { return (c + r) % 16; });
    struct Case {
        const char* name;
        Viewport viewport;
        std::function<void()> draw;
    } cases[] = {
        {"pixel", wholeScreen, [] { putpixel(3, 200, WHITE); }},
        {"line", wholeScreen, [] { line(0, 470, 639, 479); }},
        {"rectangle in a viewport", {100, 100, 200, 150, 1}, [] { rectangle(0, 0, 100, 50); }},
        {"text", wholeScreen, [] { outtextxy(8, 300, "Ab"); }},
        {"text cut", {0, 0, 639, 203, 1}, [] { outtextxy(20, 198, "W"); }},
        {"image", wholeScreen, [&] { putimage(40, 466, image.data(), COPY_PUT); }},
        {"image cut", {0, 0, 639, 471, 1}, [&] { putimage(630, 470, image.data(), COPY_PUT); }},
        {"glyph", wholeScreen, [] { putGlyphCell(320, 0, glyph, YELLOW); }},
        {"glyph cut", {0, 0, 639, 463, 1}, [] { putGlyphCell(630, 460, glyph, CYAN); }},
        {"fill up to the viewport's edges", {0, 300, 639, 310, 1}, [] { floodfill(5, 5, RED); }},
        {"top and bottom", wholeScreen,
         [] {
             putpixel(0, 0, BLUE);
             putpixel(639, 479, BLUE);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        resetGraphics();
        putpixel(5, 5, WHITE);  // the clear forgets this row: what follows must mark its own
        cleardevice();
        useViewport(c.viewport);
        c.draw();
        ASSERT_LT(countOf(0), screenWidth * screenHeight);
        cleardevice();
        EXPECT_EQ(countOf(0), screenWidth * screenHeight);
        c.draw();
        resetGraphics();
        EXPECT_EQ(countOf(0), screenWidth * screenHeight);
    }
}

// A clear may wait for the cells that overwrite its rows; nothing drawn or read after it may
// tell. Pages of mixed drawing, read as they go, must come out as when every clear is
// made whole at once (a read of the screen straight after it).
TEST_F(GraphicsClear, AWaitingClearShowsNoStalePixel) {
    uint8_t glyphs[3][32];
    for (int g = 0; g < 3; ++g)
        for (int i = 0; i < 32; ++i) glyphs[g][i] = uint8_t((i * 37 + g * 91) ^ (0x5a << g));
    const uint8_t* run[40];
    for (int i = 0; i < 40; ++i) run[i] = glyphs[i % 3];
    std::vector<uint8_t> saved(imagesize(0, 0, 40, 30));
    std::vector<int> reads;
    // Text on the line whose rows start at lineTop, centred as the pager draws it.
    auto lineText = [](int x, int lineTop, const char* text) {
        outtextLineRun(x, lineTop + 4, lineTop, text, int(std::strlen(text)));
    };
    const std::vector<std::function<void()>> pages = {
        [&] {  // every row and column touched, as a full page of hanzi is
            putGlyphCells(0, 0, 16, run, 40, WHITE);
            putGlyphCells(4, 20, 20, run, 30, YELLOW);    // gaps between the cells
            reads.push_back(getpixel(2, 21));   // left of the cells
            reads.push_back(getpixel(22, 25));  // between two of them
            putGlyphCells(2, 40, 12, run, 40, CYAN);      // cells over each other
            putGlyphCells(600, 60, -16, run, 30, GREEN);  // going left
            for (int x : {100, 300, 116, 84, 40, 200}) putGlyphCell(x, 80, glyphs[x % 3], RED);
            outtextxy(8, 64, "Ab c");  // text merged over waiting rows
            putGlyphCell(630, 120, glyphs[1], MAGENTA);  // cut by the screen's edge
            putGlyphCells(0, 448, 16, run, 40, BLUE);
            reads.push_back(getpixel(5, 21));
            reads.push_back(getpixel(639, 470));
        },
        [&] {  // much less than the page before, through a viewport that cuts a run
            putGlyphCells(32, 40, 16, run, 10, LIGHTRED);
            getimage(20, 30, 60, 60, saved.data());  // rows the page before drew
            setviewport(50, 140, 300, 200, 1);
            putGlyphCells(-8, 10, 16, run, 20, WHITE);
            setviewport(0, 0, screenWidth - 1, screenHeight - 1, 1);
            reads.push_back(getpixel(20, 305));
            line(0, 295, 639, 310);
            rectangle(100, 302, 140, 330);
            putimage(300, 305, saved.data(), COPY_PUT);
            outtextxy(0, 470, "status");
        },
        [&] {  // a fill that reads rows the page before drew, and a pop-up over the page
            setfillstyle(SOLID_FILL, BLUE);
            setviewport(90, 296, 150, 335, 1);
            floodfill(1, 1, getcolor());  // borders drawn by the page before would stop it
            setviewport(0, 0, screenWidth - 1, screenHeight - 1, 1);
            putGlyphCells(16, 0, 16, run, 38, WHITE);
            putGlyphCells(16, 16, 16, run, 38, WHITE);
            getimage(10, 4, 50, 34, saved.data());
            rectangle(10, 4, 50, 34);
            floodfill(20, 20, getcolor());
            outtextxy(14, 10, "help");
            putimage(10, 4, saved.data(), COPY_PUT);
            setviewport(30, 0, 100, 50, 1);
            clearviewport();
            setviewport(0, 0, screenWidth - 1, screenHeight - 1, 1);
        },
        [&] { putGlyphCells(64, 200, 16, run, 4, WHITE); },
        [] {},  // an empty page after the clear
        [&] {  // every row, so that the next clear waits for them all
            for (int y = 0; y < screenHeight; y += 16) putGlyphCells(0, y, 16, run, 40, LIGHTBLUE);
        },
        [&] {  // lines of text and glyphs as the pager writes them, then what breaks a line
            setcolor(LIGHTGREEN);
            lineText(0, 0, "Ab  cd");  // a line that starts with text
            putGlyphCells(48, 0, 16, run, 5, WHITE);
            lineText(128, 0, "x, 12 ");
            putGlyphCells(176, 0, 16, run, 28, YELLOW);
            lineText(624, 0, "z");                   // four cells would pass the row's end
            putGlyphCell(632, 0, glyphs[0], CYAN);   // cut by the screen's edge
            lineText(0, 20, "abc");
            lineText(40, 20, "defgh");                // a gap, as after a tab
            putGlyphCells(120, 20, 24, run, 10, WHITE);  // gaps between the cells
            lineText(600, 20, "tail!");
            outtextLineRun(0, 42, 40, "drop", 4);     // text not centred on its line
            putGlyphCells(32, 40, 16, run, 3, RED);
            putGlyphCells(600, 70, -24, run, 5, MAGENTA);  // going left, with gaps
            lineText(400, 70, "left");
            lineText(40, 90, "\x01\x7f x");           // bytes the font lacks
            putGlyphCells(200, 180, 16, run, 3, WHITE);
            lineText(176, 180, "ab");  // left of the line's cells, next to them
            putGlyphCells(600, 110, 16, run, 2, WHITE);
            lineText(632, 130, "q");  // where the line above ends, but on a line of its own
            setviewport(50, 140, 300, 200, 1);
            lineText(20, 10, "inside");
            putGlyphCells(68, 10, 16, run, 20, WHITE);  // the viewport cuts the run
            setviewport(0, 0, screenWidth - 1, screenHeight - 1, 1);
            lineText(0, 464, "bottom line");
            putGlyphCells(88, 464, 16, run, 3, WHITE);
            // Each of these is drawn over what is there, which makes every row true.
            outtextLineRun(300, 250, 240, "deep", 4);  // text below its line
            setviewport(50, 140, 300, 200, 1);
            lineText(-4, 30, "cut");
            lineText(230, 30, "edge");
            setviewport(0, 0, screenWidth - 1, screenHeight - 1, 1);
            lineText(0, 50, "over");                  // a line over the one before
            putGlyphCells(32, 50, 16, run, 4, GREEN);
            outtextLineRun(0, 474, 470, "low", 3);    // its line would pass the screen's end
        },
        [&] {  // the lowest ink of a page a lone cut cell's
            lineText(0, 0, "x");
            putGlyphCell(636, 300, glyphs[2], CYAN);
        },
        [&] {  // text above its line, and a line that a read breaks
            outtextLineRun(400, 238, 240, "up", 2);
            lineText(0, 400, "read");
            putGlyphCells(32, 400, 16, run, 3, RED);
            reads.push_back(getpixel(10, 404));
            lineText(80, 400, "after");
            putGlyphCells(120, 400, 16, run, 2, RED);
        },
        [&] {  // less than the page before, and a line that other drawing breaks
            putGlyphCells(0, 0, 16, run, 3, WHITE);
            lineText(48, 0, "q");
            outtextxy(0, 200, "merged");
            lineText(56, 0, "r");
            putGlyphCells(64, 0, 16, run, 2, WHITE);
        },
    };
    enum Clear { waiting, atOnceChecked };
    auto drawAll = [&](Clear how) {
        const bool clearAtOnce = how == atOnceChecked;
        resetGraphics();
        reads.clear();
        std::vector<Screen> shown;
        paintPattern();
        for (size_t p = 0; p < pages.size(); ++p) {
            // Two clears with nothing read between them, after every second page.
            for (int clears = 0; clears < (p % 2 ? 2 : 1); ++clears) {
                cleardevice();
                if (clearAtOnce) {
                    EXPECT_EQ(countOf(0), screenWidth * screenHeight);
                }
                if (clears == 0 && p % 2) putGlyphCells(0, 100, 16, run, 40, WHITE);
            }
            pages[p]();
            shown.push_back(snapshot());
        }
        shown.push_back(Screen(reads.begin(), reads.end()));
        return shown;
    };
    const std::vector<Screen> atOnce = drawAll(atOnceChecked);
    const std::vector<Screen> shown = drawAll(waiting);
    ASSERT_EQ(shown.size(), atOnce.size());
    for (size_t i = 0; i < shown.size(); ++i) {
        SCOPED_TRACE("page " + std::to_string(i));
        EXPECT_TRUE(shown[i] == atOnce[i]);
    }
}

TEST_F(GraphicsClear, ClearViewportClearsOnlyTheViewport) {
    for (int clip : {0, 1}) {
        resetGraphics();
        paintPattern();
        Screen before = snapshot();
        setviewport(170, 140, 470, 340, clip);
        clearviewport();
        for (int y = 0; y < screenHeight; ++y)
            for (int x = 0; x < screenWidth; ++x) {
                bool inside = x >= 170 && x <= 470 && y >= 140 && y <= 340;
                ASSERT_EQ(at(x, y), inside ? 0 : before[y * screenWidth + x]) << x << "," << y;
            }
    }
}

// Checks what any Bresenham line must satisfy: both ends, one dot per step along the longer
// axis, each within half a pixel of the true line, and nothing else drawn.
void expectStraightLine(int x1, int y1, int x2, int y2) {
    int dx = x2 - x1, dy = y2 - y1, steps = std::max(std::abs(dx), std::abs(dy));
    EXPECT_EQ(countOf(WHITE), steps + 1);
    EXPECT_EQ(at(x1, y1), WHITE);
    EXPECT_EQ(at(x2, y2), WHITE);
    bool xMajor = std::abs(dx) >= std::abs(dy);
    for (int i = 0; i <= steps; ++i) {
        int major = (xMajor ? x1 : y1) + (xMajor ? (dx > 0 ? i : -i) : (dy > 0 ? i : -i));
        int hits = 0;
        for (int minor = 0; minor < (xMajor ? screenHeight : screenWidth); ++minor) {
            int x = xMajor ? major : minor, y = xMajor ? minor : major;
            if (at(x, y) != WHITE) continue;
            ++hits;
            // Distance along the minor axis from the true line, times the major length.
            long long off = xMajor ? (long long)(y - y1) * dx - (long long)(x - x1) * dy
                                   : (long long)(x - x1) * dy - (long long)(y - y1) * dx;
            EXPECT_LE(2 * std::llabs(off), (long long)steps) << x << "," << y;
        }
        EXPECT_EQ(hits, 1) << "step " << i;
    }
}

TEST_F(GraphicsLine, EndPointsIncludedInEveryDirection) {
    struct Case {
        int x1, y1, x2, y2;
    } cases[] = {{10, 20, 30, 20}, {30, 20, 10, 20}, {5, 5, 5, 60},    {5, 60, 5, 5},
                 {7, 7, 7, 7},     {0, 0, 9, 9},     {9, 0, 0, 9},     {0, 0, 10, 3},
                 {10, 3, 0, 0},    {3, 40, 0, 0},    {0, 479, 639, 0}, {100, 100, 97, 130}};
    for (auto c : cases) {
        resetGraphics();
        SCOPED_TRACE(testing::Message() << c.x1 << "," << c.y1 << " to " << c.x2 << "," << c.y2);
        line(c.x1, c.y1, c.x2, c.y2);
        expectStraightLine(c.x1, c.y1, c.x2, c.y2);
        Screen forward = snapshot();
        resetGraphics();
        line(c.x2, c.y2, c.x1, c.y1);
        EXPECT_EQ(snapshot(), forward) << "both directions give the same dots";
    }
}

TEST_F(GraphicsLine, FarEndPointsAreClippedDotForDot) {
    line(-1000000000, 240, 1000000000, 240);
    EXPECT_EQ(countOf(WHITE), screenWidth);
    for (int x = 0; x < screenWidth; ++x) EXPECT_EQ(at(x, 240), WHITE);

    resetGraphics();
    line(-2000000000, -2000000000, 2000000000, 2000000000);
    EXPECT_EQ(countOf(WHITE), screenHeight);
    for (int i = 0; i < screenHeight; ++i) EXPECT_EQ(at(i, i), WHITE);

    resetGraphics();
    setviewport(100, 100, 199, 199, 1);
    line(-50, 50, 150, 50);
    EXPECT_EQ(countOf(WHITE), 100);
    EXPECT_EQ(at(100, 150), WHITE);
    EXPECT_EQ(at(199, 150), WHITE);
}

TEST_F(GraphicsLine, RectangleFramesTheWindowInItsViewport) {
    setviewport(170, 140, 470, 340, 1);
    setcolor(YELLOW);
    rectangle(0, 0, 300, 200);
    EXPECT_EQ(countOf(YELLOW), 2 * 301 + 2 * 199);
    for (int x = 170; x <= 470; ++x) EXPECT_TRUE(at(x, 140) == YELLOW && at(x, 340) == YELLOW) << x;
    for (int y = 140; y <= 340; ++y) EXPECT_TRUE(at(170, y) == YELLOW && at(470, y) == YELLOW) << y;

    // Partly outside the viewport: only the right and bottom edges fall inside.
    resetGraphics();
    setviewport(100, 100, 199, 199, 1);
    rectangle(-10, -10, 50, 50);
    EXPECT_EQ(countOf(WHITE), 51 + 51 - 1);
    EXPECT_EQ(at(150, 100), WHITE);
    EXPECT_EQ(at(100, 150), WHITE);
    EXPECT_EQ(at(150, 150), WHITE);
}

TEST_F(GraphicsText, DotsComeFromTheFontTableAndAreClipped) {
    struct Case {
        Viewport viewport;
        int x, y;
        const char* text;
    } cases[] = {
        {wholeScreen, 13, 7, "Ag~ #"},
        {wholeScreen, -3, -5, "Wx"},
        {wholeScreen, 630, 475, "MM"},
        {{170, 140, 470, 340, 1}, 10, 195, "ESC     quit"},  // bottom rows cut by the viewport
        {{170, 140, 470, 340, 1}, 290, 10, "HELP"},          // cut at the right edge
        {{170, 140, 470, 340, 0}, 290, 195, "HELP"},         // clip off: drawn past the edges
        {{100, 100, 199, 199, 1}, -12, 0, "@@@"},
        // Runs of cells: spaces among letters, whole up to the right edge, cut one dot on.
        {wholeScreen, 101, 300, "The quick brown fox, 0123456789 ~"},
        {wholeScreen, 13, 47, "Ag~ #xy"},  // four, then a tail of three
        {wholeScreen, 608, 200, "_AB_"},
        {wholeScreen, 609, 200, "_AB_"},
        {wholeScreen, 611, 472, "_%_"},  // the last rows, too near the screen's end for four
        {{0, 0, 400, 400, 1}, 345, 393, "ABCD  efgh"},
        // One character, as the pager draws them ("_" has dots in its outer columns and its
        // last row): whole at the last place on the screen, cut one dot further right, down
        // or left, and cut on both sides by a viewport narrower than a cell.
        {wholeScreen, 632, 472, "_"},
        {wholeScreen, 633, 472, "_"},
        {wholeScreen, 632, 473, "_"},
        {wholeScreen, -1, 100, "_"},
        {{0, 0, 400, 400, 1}, 394, 100, "_"},
        {{0, 0, 400, 400, 1}, 100, 394, "_"},
        {{203, 100, 205, 120, 1}, -2, 3, "M"},
        {{300, 300, 400, 400, 1}, 20, -3, "g"},       // top rows cut
        {{300, 300, 400, 400, 1}, 20, 95, "g"},       // bottom rows cut
        {{300, 300, 400, 400, 0}, -305, -302, "#%"},  // clip off: cut by the screen's corner
        {{500, 0, 639, 479, 0}, 130, 10, "#%"},       // clip off: cut by the right edge
        {wholeScreen, INT_MAX, INT_MAX, "X"},
        {{100, 100, 199, 199, 0}, INT_MIN, INT_MIN, "X"},
        {wholeScreen, 8, 8, " "},
        {wholeScreen, 0, 0,
         "\x7F\xA1\x1F"
         "A\xFF"
         "B"},  // unknown bytes: empty cells
    };
    for (auto c : cases) {
        resetGraphics();
        SCOPED_TRACE(testing::Message() << "text \"" << c.text << "\" at " << c.x << "," << c.y);
        // Clear font bits must leave what was there.
        for (int y = 0; y < screenHeight; ++y) line(0, y, screenWidth - 1, y);
        useViewport(c.viewport);
        setcolor(LIGHTCYAN);
        outtextxy(c.x, c.y, c.text);

        Screen want(screenWidth * screenHeight, WHITE);
        for (int k = 0; c.text[k]; ++k) {
            unsigned char ch = c.text[k];
            if (ch < font8x8First || ch > font8x8Last) continue;
            for (int r = 0; r < 8; ++r)
                for (int j = 0; j < 8; ++j) {
                    long long sx = (long long)c.viewport.left + c.x + 8 * k + j;
                    long long sy = (long long)c.viewport.top + c.y + r;
                    if ((font8x8[ch - font8x8First][r] & (0x80 >> j)) &&
                        drawable(c.viewport, sx, sy))
                        want[sy * screenWidth + sx] = LIGHTCYAN;
                }
        }
        EXPECT_EQ(snapshot(), want);
    }
}

TEST_F(GraphicsText, EveryPrintableCharacterDrawsItsCell) {
    // 80 cells a line, so the 95 characters take two lines.
    char all[font8x8Last - font8x8First + 2] = {};
    for (int c = font8x8First; c <= font8x8Last; ++c) all[c - font8x8First] = char(c);
    outtextxy(0, 100, all);
    outtextxy(0, 108, all + 80);
    for (int c = font8x8First; c <= font8x8Last; ++c)
        for (int r = 0; r < 8; ++r) {
            int cell = c - font8x8First, x = 8 * (cell % 80), y = 100 + 8 * (cell / 80) + r,
                bits = 0;
            for (int j = 0; j < 8; ++j) bits |= at(x + j, y) ? 0x80 >> j : 0;
            ASSERT_EQ(bits, font8x8[cell][r]) << "character " << char(c) << " row " << r;
        }
}

TEST_F(GraphicsImage, PlanesInOrderBitThreeFirst) {
    // One row of 8 dots: plane bytes 3, 2, 1, 0; dot 4 has every plane, dots 5-7 none.
    const uint8_t image[] = {7, 0, 0, 0, 0x88, 0x48, 0x28, 0x18};
    for (int x = 0; x < 12; ++x) putpixel(x, 0, GREEN);
    putimage(2, 0, image, COPY_PUT);
    int want[12] = {GREEN, GREEN, 8, 4, 2, 1, 15, 0, 0, 0, GREEN, GREEN};
    for (int x = 0; x < 12; ++x) EXPECT_EQ(at(x, 0), want[x]) << x;
}

TEST_F(GraphicsImage, GlyphSizedAndOddWidthImagesReplaceThePixels) {
    struct Case {
        int width, height, x, y;
    } cases[] = {{16, 16, 40, 32}, {16, 16, 624, 464}, {16, 5, 100, 200}, {16, 1, 7, 9},
                 {20, 3, 3, 4},    {1, 1, 639, 479},   {13, 7, 0, 0},     {640, 480, 0, 0}};
    for (auto c : cases) {
        resetGraphics();
        SCOPED_TRACE(testing::Message()
                     << c.width << "x" << c.height << " at " << c.x << "," << c.y);
        paintPattern();
        Screen want = snapshot();
        auto color = [](int col, int row) { return (col * 5 + row * 11 + 3) % 16; };
        auto image = planarImage(c.width, c.height, color);
        putimage(c.x, c.y, image.data(), COPY_PUT);
        for (int r = 0; r < c.height; ++r)
            for (int k = 0; k < c.width; ++k)
                want[(c.y + r) * screenWidth + c.x + k] = uint8_t(color(k, r));
        EXPECT_EQ(snapshot(), want);
    }
}

TEST_F(GraphicsImage, PartlyOutsideImagesAreDrawnInPart) {
    struct Case {
        Viewport viewport;
        int x, y;
    } cases[] = {
        {wholeScreen, -5, -2},
        {wholeScreen, 630, 470},
        {wholeScreen, -100, 0},
        {wholeScreen, 0, 480},
        {wholeScreen, 633, -15},
        {{100, 100, 150, 150, 1}, 40, 45},
        {{100, 100, 150, 150, 1}, -7, -3},
        {{100, 100, 150, 150, 0}, 40, 45},
        {{100, 100, 150, 150, 0}, -110, -105},
        {{620, 0, 639, 479, 0}, 15, 470},
        {wholeScreen, INT_MIN, INT_MAX},
    };
    auto color = [](int col, int row) { return (col + 3 * row) % 16; };
    auto image = planarImage(21, 16, color);
    for (auto c : cases) {
        resetGraphics();
        SCOPED_TRACE(testing::Message()
                     << "viewport " << c.viewport.left << "," << c.viewport.top << " clip "
                     << c.viewport.clip << ", image at " << c.x << "," << c.y);
        paintPattern();
        Screen want = snapshot();
        useViewport(c.viewport);
        putimage(c.x, c.y, image.data(), COPY_PUT);
        for (int r = 0; r < 16; ++r)
            for (int k = 0; k < 21; ++k) {
                long long sx = (long long)c.viewport.left + c.x + k,
                          sy = (long long)c.viewport.top + c.y + r;
                if (drawable(c.viewport, sx, sy))
                    want[sy * screenWidth + sx] = uint8_t(color(k, r));
            }
        EXPECT_EQ(snapshot(), want);
    }
}

// The glyph path's own cut cells: at the right edge after a line of ASCII, and wherever the
// clip area cuts them.
TEST_F(GraphicsImage, GlyphCellsCutByTheClipAreaKeepTheirVisibleDots) {
    struct Case {
        Viewport viewport;
        int x, y;
    } cases[] = {
        {wholeScreen, 632, 100},
        {wholeScreen, 625, 470},
        {wholeScreen, -9, -4},
        {wholeScreen, -15, 0},
        {wholeScreen, 639, 479},
        {wholeScreen, 637, 50},  // 3, 4, 8 and 12 dots left of the edge
        {wholeScreen, 636, 60},
        {wholeScreen, -8, 20},
        {wholeScreen, 628, 30},
        {wholeScreen, 640, 0},
        {wholeScreen, INT_MAX, 0},
        {{100, 100, 150, 150, 1}, 45, -6},
        {{100, 100, 150, 150, 1}, -3, 40},
        {{100, 100, 104, 150, 1}, -6, 10},  // narrower than the cell: cut on both sides
        {{100, 100, 150, 150, 0}, 45, -6},  // clip off: only the screen cuts
        {{600, 0, 639, 479, 0}, 35, -10},
    };
    uint8_t bitmap[32];
    for (int i = 0; i < 32; ++i) bitmap[i] = uint8_t(0x81 ^ (i * 37));
    for (auto c : cases) {
        resetGraphics();
        SCOPED_TRACE(testing::Message()
                     << "viewport " << c.viewport.left << "," << c.viewport.top << " clip "
                     << c.viewport.clip << ", cell at " << c.x << "," << c.y);
        paintPattern();
        Screen want = snapshot();
        useViewport(c.viewport);
        putGlyphCell(c.x, c.y, bitmap, 13);
        for (int r = 0; r < 16; ++r)
            for (int k = 0; k < 16; ++k) {
                long long sx = (long long)c.viewport.left + c.x + k,
                          sy = (long long)c.viewport.top + c.y + r;
                if (drawable(c.viewport, sx, sy))
                    want[sy * screenWidth + sx] =
                        bitmap[2 * r + k / 8] & (0x80 >> (k % 8)) ? 13 : 0;
            }
        EXPECT_EQ(snapshot(), want);
    }
}

// A run of cells drawn in one call: each cell whole where it may land, a later one over an
// earlier, in pairs where they meet, whatever the parity of the run or the alignment, and
// where the clip area cuts the run; in every way this CPU can put them.
TEST_F(GraphicsImage, GlyphRunsPutEveryCellInTurn) {
    const Viewport cutting = {45, 37, 411, 302, 1};
    struct Case {
        Viewport viewport;
        int x, y, step, count, color;
    } cases[] = {
        {wholeScreen, 0, 0, 16, 40, WHITE},        // a whole line of cells that meet
        {wholeScreen, 3, 7, 16, 39, YELLOW},       // an odd run: the last cell alone
        {wholeScreen, 608, 464, 16, 2, CYAN},      // one pair, in the bottom right corner
        {wholeScreen, 5, 300, 16, 1, RED},         // one cell
        {wholeScreen, 8, 100, 16, 40, WHITE},      // the last cell cut by the right edge
        {cutting, 8, 10, 16, 21, LIGHTRED},        // inside a viewport
        {cutting, -8, 10, 16, 24, GREEN},          // cut by it on both sides
        {cutting, -40, 30, 16, 10, CYAN},          // the first cells wholly outside it
        {cutting, 300, 250, 16, 6, MAGENTA},       // cut on the right
        {cutting, 8, 260, 16, 5, YELLOW},          // cut at the bottom: every cell
        {wholeScreen, 400, 140, 12, 25, WHITE},    // over each other and cut by the edge
        {wholeScreen, 630, 160, -12, 20, BLUE},    // the same going left
        {wholeScreen, 4, 20, 20, 31, BLUE},        // gaps between the cells
        {wholeScreen, 2, 40, 12, 51, LIGHTGRAY},   // cells over each other
        {wholeScreen, 600, 60, -16, 38, BROWN},    // going left
        {wholeScreen, 100, 80, 0, 3, LIGHTGREEN},  // all in one place: the last shows
    };
    uint8_t glyphs[7][32];
    for (int g = 0; g < 7; ++g)
        for (int i = 0; i < 32; ++i) glyphs[g][i] = uint8_t((i * 37 + g * 91) ^ (0x5a << g));
    std::memset(glyphs[5], 0xFF, 32);
    std::memset(glyphs[6], 0, 32);
    const uint8_t* run[51];
    for (int i = 0; i < 51; ++i) run[i] = glyphs[i * 3 % 7];  // neighbours differ
    for (GlyphWay way : {GlyphWay::table, GlyphWay::avx2, GlyphWay::gfni}) {
        if (useGlyphWay(way) != way) continue;  // not on this CPU
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << "way " << int(way) << ", run of " << c.count
                                            << " at " << c.x << "," << c.y << " step " << c.step);
            resetGraphics();
            paintPattern();
            Screen want = snapshot();
            useViewport(c.viewport);
            putGlyphCells(c.x, c.y, c.step, run, c.count, c.color);
            for (int i = 0; i < c.count; ++i)
                for (int r = 0; r < 16; ++r)
                    for (int k = 0; k < 16; ++k) {
                        long long sx = (long long)c.viewport.left + c.x + i * c.step + k,
                                  sy = (long long)c.viewport.top + c.y + r;
                        if (drawable(c.viewport, sx, sy))
                            want[sy * screenWidth + sx] =
                                run[i][2 * r + k / 8] & (0x80 >> (k % 8)) ? c.color : 0;
                    }
            EXPECT_EQ(snapshot(), want);
        }
    }
    useGlyphWay(GlyphWay::gfni);  // the widest there is again
}

TEST_F(GraphicsImage, SizeCountsFourPlaneGroupsARow) {
    struct Case {
        int left, top, right, bottom;
        unsigned size;
    } cases[] = {{0, 0, 0, 0, 8},
                 {0, 0, 7, 0, 8},
                 {0, 0, 8, 0, 12},
                 {0, 0, 15, 15, 132},
                 {170, 140, 470, 340, 30556},
                 {160, 210, 470, 450, 37600},
                 {0, 0, 639, 479, 153604},
                 {-5, -5, 2, 0, 28}};
    for (auto c : cases)
        EXPECT_EQ(imagesize(c.left, c.top, c.right, c.bottom), c.size)
            << c.left << "," << c.top << "-" << c.right << "," << c.bottom;
}

TEST_F(GraphicsImage, SavedRectangleComesBackExactlyEvenOffTheScreen) {
    struct Case {
        Viewport viewport;
        int left, top, right, bottom;
    } cases[] = {
        {wholeScreen, 170, 140, 470, 340},         {wholeScreen, -5, -3, 20, 10},
        {wholeScreen, 630, 470, 660, 500},         {{100, 100, 199, 199, 0}, -110, -104, 0, 0},
        {{200, 200, 400, 400, 1}, 0, 0, 200, 200},
    };
    for (auto c : cases) {
        resetGraphics();
        SCOPED_TRACE(testing::Message()
                     << c.left << "," << c.top << "-" << c.right << "," << c.bottom);
        paintPattern();
        Screen before = snapshot();
        useViewport(c.viewport);
        std::vector<uint8_t> saved(imagesize(c.left, c.top, c.right, c.bottom));
        getimage(c.left, c.top, c.right, c.bottom, saved.data());

        int width = c.right - c.left + 1, height = c.bottom - c.top + 1;
        EXPECT_EQ(saved[0] | saved[1] << 8, width - 1);
        EXPECT_EQ(saved[2] | saved[3] << 8, height - 1);
        for (int r = 0; r < height; ++r)
            for (int k = 0; k < width; ++k) {
                long long sx = c.viewport.left + c.left + k, sy = c.viewport.top + c.top + r;
                bool onScreen = sx >= 0 && sy >= 0 && sx < screenWidth && sy < screenHeight;
                ASSERT_EQ(imagePixel(saved, k, r), onScreen ? before[sy * screenWidth + sx] : 0)
                    << k << "," << r;
            }

        cleardevice();
        putimage(c.left, c.top, saved.data(), COPY_PUT);
        for (int y = 0; y < screenHeight; ++y)
            for (int x = 0; x < screenWidth; ++x) {
                bool inside = x >= c.viewport.left + c.left && x <= c.viewport.left + c.right &&
                              y >= c.viewport.top + c.top && y <= c.viewport.top + c.bottom;
                ASSERT_EQ(at(x, y), inside ? before[y * screenWidth + x] : 0) << x << "," << y;
            }
    }
}

// The pop-up window sequence: save, paint a framed window, put the page back.
TEST_F(GraphicsImage, PopUpWindowLeavesThePageAsItWas) {
    paintPattern();
    Screen page = snapshot();
    viewporttype saved;
    getviewsettings(&saved);
    std::vector<uint8_t> under(imagesize(170, 140, 470, 340));
    getimage(170, 140, 470, 340, under.data());

    setviewport(170, 140, 470, 340, 1);
    clearviewport();
    setfillstyle(SOLID_FILL, MAGENTA);
    floodfill(1, 1, MAGENTA);
    setcolor(YELLOW);
    rectangle(0, 0, 300, 200);
    outtextxy(10, 195, "ESC     quit");
    for (int y = 141; y < 340; ++y)
        for (int x = 171; x < 470; ++x)
            ASSERT_TRUE(at(x, y) == MAGENTA || at(x, y) == YELLOW) << x << "," << y;

    clearviewport();
    putimage(0, 0, under.data(), COPY_PUT);
    setviewport(saved.left, saved.top, saved.right, saved.bottom, saved.clip);
    EXPECT_EQ(snapshot(), page);
}

// Reference fill: breadth first over 4-neighbours that are not the border, inside `area`.
Screen referenceFill(Screen s, Viewport area, int sx, int sy, int border, int color) {
    auto inside = [&](int x, int y) {
        return x >= area.left && x <= area.right && y >= area.top && y <= area.bottom;
    };
    if (!inside(sx, sy) || s[sy * screenWidth + sx] == border) return s;
    std::vector<bool> seen(s.size());
    std::deque<std::pair<int, int>> todo{{sx, sy}};
    seen[sy * screenWidth + sx] = true;
    while (!todo.empty()) {
        auto [x, y] = todo.front();
        todo.pop_front();
        s[y * screenWidth + x] = uint8_t(color);
        const int step[4][2] = {{1, 0}, {-1, 0}, {0, 1}, {0, -1}};
        for (auto& d : step) {
            int nx = x + d[0], ny = y + d[1];
            if (!inside(nx, ny) || seen[ny * screenWidth + nx] ||
                s[ny * screenWidth + nx] == border)
                continue;
            seen[ny * screenWidth + nx] = true;
            todo.push_back({nx, ny});
        }
    }
    return s;
}

TEST_F(GraphicsFill, RectangleBordersBoundTheFill) {
    setcolor(MAGENTA);
    rectangle(10, 10, 30, 20);
    putpixel(15, 15, LIGHTGRAY);  // not the border: painted over too
    setfillstyle(SOLID_FILL, CYAN);
    floodfill(12, 12, MAGENTA);
    EXPECT_EQ(countOf(CYAN), 19 * 9);
    EXPECT_EQ(countOf(MAGENTA), 2 * 21 + 2 * 9);
    for (int y = 11; y <= 19; ++y)
        for (int x = 11; x <= 29; ++x) EXPECT_EQ(at(x, y), CYAN);

    floodfill(0, 0, MAGENTA);  // the outside, around the frame
    EXPECT_EQ(countOf(0), 0);
    EXPECT_EQ(countOf(MAGENTA), 2 * 21 + 2 * 9);
}

TEST_F(GraphicsFill, DiagonalBorderHoldsAFourConnectedFill) {
    setcolor(RED);
    line(0, 10, 10, 0);
    setfillstyle(SOLID_FILL, BLUE);
    floodfill(0, 0, RED);
    EXPECT_EQ(countOf(BLUE), 55);  // the triangle x + y < 10
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 10 - y; ++x) EXPECT_EQ(at(x, y), BLUE);
}

TEST_F(GraphicsFill, EndsWhenTheFillColourIsAlreadyThereOrIsTheBorder) {
    setfillstyle(SOLID_FILL, BLACK);
    floodfill(5, 5, MAGENTA);
    EXPECT_EQ(countOf(0), screenWidth * screenHeight);

    setcolor(MAGENTA);
    rectangle(10, 10, 30, 20);
    setfillstyle(SOLID_FILL, MAGENTA);
    floodfill(12, 12, MAGENTA);
    EXPECT_EQ(countOf(MAGENTA), 21 * 11);

    setfillstyle(EMPTY_FILL, YELLOW);  // empty fills with the background value
    floodfill(12, 12, WHITE);
    EXPECT_EQ(countOf(0), screenWidth * screenHeight);
}

TEST_F(GraphicsFill, NothingHappensAtABorderSeedOrOutsideSeed) {
    struct Case {
        Viewport viewport;
        int x, y;
    } cases[] = {{wholeScreen, 20, 20},
                 {wholeScreen, -1, 0},
                 {wholeScreen, 0, 480},
                 {{100, 100, 199, 199, 1}, 100, 0},
                 {{100, 100, 199, 199, 1}, -1, 5},
                 {{100, 100, 199, 199, 0}, 540, 0}};
    for (auto c : cases) {
        resetGraphics();
        setcolor(MAGENTA);
        rectangle(20, 20, 60, 60);
        Screen before = snapshot();
        useViewport(c.viewport);
        setfillstyle(SOLID_FILL, GREEN);
        floodfill(c.x, c.y, MAGENTA);
        EXPECT_EQ(snapshot(), before) << c.x << "," << c.y;
    }
}

TEST_F(GraphicsFill, MatchesABreadthFirstFillOnScatteredBorders) {
    struct Case {
        Viewport viewport;
        int x, y, density;  // border dots per hundred
    } cases[] = {{wholeScreen, 320, 240, 30},
                 {wholeScreen, 0, 0, 45},
                 {{170, 140, 470, 340, 1}, 1, 1, 35},
                 {{170, 140, 470, 340, 0}, 5, 5, 40},
                 {{0, 0, 639, 0, 1}, 300, 0, 20}};
    for (auto c : cases) {
        resetGraphics();
        SCOPED_TRACE(testing::Message()
                     << "seed " << c.x << "," << c.y << " density " << c.density);
        unsigned seed = 12345;
        for (int y = 0; y < screenHeight; ++y)
            for (int x = 0; x < screenWidth; ++x) {
                seed = seed * 1103515245 + 12345;
                int roll = (seed >> 16) % 100;
                putpixel(x, y, roll < c.density ? MAGENTA : roll % 4 == 0 ? YELLOW : 0);
            }
        Viewport area = c.viewport.clip ? c.viewport : wholeScreen;
        int sx = c.viewport.left + c.x, sy = c.viewport.top + c.y;
        putpixel(sx, sy, 0);
        Screen want = referenceFill(snapshot(), area, sx, sy, MAGENTA, YELLOW);
        useViewport(c.viewport);
        setfillstyle(SOLID_FILL, YELLOW);
        floodfill(c.x, c.y, MAGENTA);
        EXPECT_EQ(snapshot(), want);
    }
}

TEST_F(GraphicsFill, FillsTheWholeViewportUpToItsEdges) {
    paintPattern();
    Screen before = snapshot();
    setviewport(170, 140, 470, 340, 1);
    clearviewport();
    setfillstyle(SOLID_FILL, MAGENTA);
    floodfill(1, 1, MAGENTA);
    for (int y = 0; y < screenHeight; ++y)
        for (int x = 0; x < screenWidth; ++x) {
            bool inside = x >= 170 && x <= 470 && y >= 140 && y <= 340;
            ASSERT_EQ(at(x, y), inside ? int(MAGENTA) : before[y * screenWidth + x])
                << x << "," << y;
        }
}

}  // namespace
