// The glyph lookup rule, the font cache and stream, and a glyph drawn at the cursor.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "core/document.h"
#include "core/settings.h"
#include "core/state.h"
#include "platform/window.h"
#include "render/font.h"
#include "render/glyph.h"
#include "render/layout.h"
#include "support/scratch.h"

namespace {

struct OffsetCase {
    int lead, trail;
    int32_t offset;
};

const OffsetCase offsetCases[] = {
    {0xA1, 0xA1, 0},
    {0xA7, 0xFE, 657 * 32},
    {0xB0, 0xA1, 658 * 32},
    {0xA8, 0xA1, 658 * 32},  // rows 0xA8-0xAF fall on the rows eight higher
    {0xD8, 0xDE, 143328},    // last glyph of the cache
    {0xD8, 0xDF, 143360},    // first glyph read from the stream
    {0xF7, 0xFE, 7425 * 32},
    {0xFE, 0xFE, 8083 * 32},
    {0xB0, 0xFF, 752 * 32},  // trail 0xFF: first cell of the next row
    {0xB1, 0xA1, 752 * 32},
    {0xB0, 0x40, 23136},      // trail below 0xA1 after a lead of 0xA2 or more
    {0xFE, 0xA0, 8151 * 32},  // the largest glyph number
    {0xB0, -1, 21056},        // banner ending after a lead byte: code 0xAFFF
    {-0x50, 0xA1, 658 * 32},  // a sign-extended banner lead counts by its low 8 bits
    {0xA1, 0x40, -3104},
    {0xA0, 0xFF, -5184},
    {0x80, 0x41, -102336},
    {0x00, 0x00, -489440},
};

TEST(RenderGlyphOffset, EdgeCodes) {
    for (const OffsetCase& c : offsetCases)
        EXPECT_EQ(glyphOffset(c.lead, c.trail), c.offset)
            << std::hex << "lead 0x" << c.lead << " trail 0x" << c.trail;
}

TEST(RenderGlyphOffset, ValidCodesFollowRowsOf94) {
    for (int lead = 0xA1; lead <= 0xFE; ++lead)
        for (int trail = 0xA1; trail <= 0xFE; ++trail) {
            int32_t glyph = (lead - 0xA1) * 94 + (trail - 0xA1) - (lead >= 0xB0 ? 752 : 0);
            ASSERT_EQ(glyphOffset(lead, trail), glyph * 32) << std::hex << lead << trail;
        }
}

// Record n of a scratch font: every byte names the record and its place in it.
std::string patternFont(int records) {
    std::string bytes;
    for (int n = 0; n < records; ++n)
        for (int i = 0; i < glyphBytes; ++i) bytes += char((n * 7 + i) & 0xFF);
    return bytes;
}

std::string patternRecord(int n) {
    return patternFont(n + 1).substr(size_t(n) * glyphBytes);
}

class RenderFont : public ::testing::Test {
protected:
    void SetUp() override { resetViewerState(); }
    void TearDown() override { resetViewerState(); }
};

TEST_F(RenderFont, CacheHoldsTheFirstBytesAndZeroBeyondAShortFile) {
    TempFile full(patternFont(fontCacheSize / glyphBytes + 10));
    settings.fontPath = full.path().c_str();
    ASSERT_TRUE(loadFontCache());
    std::string expected = patternFont(fontCacheSize / glyphBytes);
    EXPECT_EQ(std::memcmp(font.cache, expected.data(), fontCacheSize), 0);

    TempFile shortFont(patternFont(5000 / glyphBytes) + "xyz");
    settings.fontPath = shortFont.path().c_str();
    ASSERT_TRUE(loadFontCache());
    EXPECT_EQ(std::memcmp(font.cache + 4992, "xyz", 3), 0);
    for (int32_t i = 4995; i < fontCacheSize; ++i) ASSERT_EQ(font.cache[i], 0) << i;
}

TEST_F(RenderFont, MissingFontFileIsReported) {
    settings.fontPath = "/nonexistent/pelm/font";
    EXPECT_FALSE(loadFontCache());
}

TEST_F(RenderFont, FetchTakesTheCacheUpTo0xD8DEAndTheStreamFrom0xD8DF) {
    // The stream's copy of the cached records differs from the cache, so the source shows.
    std::memset(font.cache, 0x5A, sizeof font.cache);
    TempFile stream(patternFont(4482));
    font.fontStream = ::openFontStream(stream.path().c_str());
    ASSERT_NE(font.fontStream, nullptr);

    const uint8_t* cached = fetchGlyph(glyphOffset(0xD8, 0xDE));
    EXPECT_EQ(cached, font.cache + 143328);

    const uint8_t* read = fetchGlyph(glyphOffset(0xD8, 0xDF));
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(read), glyphBytes), patternRecord(4480));
    read = fetchGlyph(4481 * glyphBytes);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(read), glyphBytes), patternRecord(4481));
}

TEST_F(RenderFont, GlyphsBeforeOrPastTheFileAreEmpty) {
    std::memset(font.cache, 0x5A, sizeof font.cache);
    // The file ends half-way into record 4481.
    TempFile stream(patternFont(4481) + patternRecord(4481).substr(0, 16));
    font.fontStream = ::openFontStream(stream.path().c_str());
    ASSERT_NE(font.fontStream, nullptr);
    const std::string empty(glyphBytes, '\0');
    auto bytes = [](const uint8_t* glyph) {
        return std::string(reinterpret_cast<const char*>(glyph), glyphBytes);
    };

    EXPECT_EQ(bytes(fetchGlyph(glyphOffset(0xA1, 0x40))), empty);
    EXPECT_EQ(bytes(fetchGlyph(glyphOffset(0x00, 0x00))), empty);

    fetchGlyph(4480 * glyphBytes);  // leaves a full record in the buffer
    EXPECT_EQ(bytes(fetchGlyph(4481 * glyphBytes)),
              patternRecord(4481).substr(0, 16) + std::string(16, '\0'));
    EXPECT_EQ(bytes(fetchGlyph(glyphOffset(0xFE, 0xFE))), empty);
}

TEST_F(RenderFont, BannerGlyphsComeFromTheCacheOnly) {
    std::memset(font.cache, 0x5A, sizeof font.cache);
    const std::string empty(glyphBytes, '\0');
    auto bytes = [](const uint8_t* glyph) {
        return std::string(reinterpret_cast<const char*>(glyph), glyphBytes);
    };
    EXPECT_EQ(bannerGlyph(0), font.cache);
    EXPECT_EQ(bannerGlyph(143328), font.cache + 143328);
    EXPECT_EQ(bytes(bannerGlyph(143360)), empty);
    EXPECT_EQ(bytes(bannerGlyph(glyphOffset(0xFE, 0xFE))), empty);
    EXPECT_EQ(bytes(bannerGlyph(-489440)), empty);
}

class RenderDrawGlyph : public ::testing::Test {
protected:
    void SetUp() override { resetViewerState(); }
    void TearDown() override { resetViewerState(); }
};

// Rows of different shapes so that a swapped byte or row shows.
uint8_t testBitmap[glyphBytes];

bool bitSet(int x, int y) {
    return testBitmap[2 * y + x / 8] & (0x80 >> (x % 8));
}

struct ColourCase {
    int color;
    int shownAs;
};

const ColourCase colourCases[] = {
    {1, 1},   {2, 2}, {3, 3},   {4, 4},   {5, 5},   {6, 6},     {7, 7},
    {8, 8},   {9, 9}, {10, 10}, {11, 11}, {12, 12}, {13, 13},   {14, 14},
    {15, 15}, {0, 8}, {-1, 8},  {16, 8},  {255, 8}, {65535, 8},  // outside the table: bit 3 only
};

TEST_F(RenderDrawGlyph, DotsTakeTheColourAndTheRestOfTheCellIsCleared) {
    for (int i = 0; i < glyphBytes; ++i) testBitmap[i] = uint8_t(0x81 ^ (i * 37));
    const int x0 = 100, y0 = 50;
    for (const ColourCase& c : colourCases) {
        resetGraphics();
        // Something under and around the cell: the cell is replaced, the rest stays.
        for (int y = y0 - 1; y <= y0 + 16; ++y)
            for (int x = x0 - 1; x <= x0 + 16; ++x) putpixel(x, y, 6);
        cursor.curX = x0;
        cursor.curY = y0;
        drawGlyph(testBitmap, c.color);
        const uint8_t* screen = screenPixels();
        for (int y = y0 - 1; y <= y0 + 16; ++y)
            for (int x = x0 - 1; x <= x0 + 16; ++x) {
                bool inCell = x >= x0 && x < x0 + 16 && y >= y0 && y < y0 + 16;
                int expected = !inCell ? 6 : bitSet(x - x0, y - y0) ? c.shownAs : 0;
                ASSERT_EQ(screen[y * screenWidth + x], expected)
                    << "colour " << c.color << " at " << x << "," << y;
            }
        EXPECT_EQ(cursor.curX, x0);  // drawing never moves the cursor
        EXPECT_EQ(cursor.curY, y0);
    }
}

TEST_F(RenderDrawGlyph, CursorPastTheSignedRangeLandsLeftOfTheScreen) {
    std::memset(testBitmap, 0xFF, sizeof testBitmap);
    cursor.curX = 65530;  // x = -6 as the 16-bit signed drawing coordinate
    cursor.curY = 0;
    drawGlyph(testBitmap, 4);
    const uint8_t* screen = screenPixels();
    for (int x = 0; x < 12; ++x) EXPECT_EQ(screen[x], x < 10 ? 4 : 0) << x;
}

class RenderGlyphRun : public ::testing::Test {
protected:
    void SetUp() override { resetViewerState(); }
    void TearDown() override {
        doc.textBuf = nullptr;  // the tests' own buffers
        resetViewerState();
    }
};

struct LaidOut {
    std::vector<uint8_t> screen;
    uint16_t curX, curY;
    int32_t textPos;
};

// The main loop's pass over `text`, which must end in a glyph: its glyphs drawn a run at a
// time, or one by one as fetchGlyph gives them. The text's last byte is never read, so its
// end never waits for a key.
LaidOut layOut(const std::string& text, bool inRuns, bool converted) {
    std::vector<uint8_t> bytes(text.begin(), text.end());
    bytes.push_back(0xFF);
    doc.textBuf = bytes.data();
    doc.textSize = int32_t(text.size());
    doc.textPos = 0;
    doc.converted = converted;
    cleardevice();
    resetCursor();
    while (doc.textPos < doc.textSize - 1) {
        int32_t offset = nextChar();
        if (inRuns)
            drawGlyphRun(offset, settings.fgColor);
        else
            drawGlyph(fetchGlyph(offset), settings.fgColor);
        advanceGlyph();
    }
    const uint8_t* screen = screenPixels();
    LaidOut out{{screen, screen + screenWidth * screenHeight}, cursor.curX, cursor.curY,
                doc.textPos};
    doc.textBuf = nullptr;
    return out;
}

// Runs of cached and streamed glyphs, longer than a call takes, between ASCII, breaks, tabs
// and codes that go one by one; under layouts that cut glyphs at the screen's edges, overlap
// them, step them leftwards, or carry the cursor past 32767; in the whole screen and in a
// viewport that cuts the runs; shown as it is and read as a converted document, where GBK's
// codes and four-byte ones take the second font.
TEST_F(RenderGlyphRun, DrawsWhatOneByOneDraws) {
    TempFile font(patternFont(fontCacheSize / glyphBytes + 300));
    settings.fontPath = font.path().c_str();
    ASSERT_TRUE(loadFontCache());
    ASSERT_TRUE(openFontStream());
    std::string text;
    for (int line = 0; line < 24; ++line) {
        for (int i = 0; i < 20 + 9 * line; ++i) {
            int lead = i % 13 == 12 ? 0xD8 + i % 2 : 0xB0 + (line + i) % 40;
            text += char(lead);
            text += char(0xA1 + (line * 7 + i * 13) % 94);
        }
        // Text between glyphs on a line goes in the same call as they do.
        const std::string longText(100, 'w');
        const std::string between[] = {"a b",      "\n",
                                       "\t",       "\r\n",
                                       "\xB0\x41", "\x80\x80",
                                       "x\r",      "\xA9\xA1\x81\x30\x81\x30",
                                       "q",        "Hi \xD9\xA2 ok \xD9\xA3\xB0\xA1 z",
                                       longText,   "z\x80\x41y\xB0\x0A"};
        text += between[line % std::size(between)];
    }
    // Runs of every length up to a line's with text after each: one of them ends each line.
    for (int length = 1; length <= 41; ++length) {
        for (int i = 0; i < length; ++i) text += "\xB2\xA2";
        text += length % 2 ? "ab" : "c";
    }
    text += "\n\n\xB0\xA1\x01";  // two breaks: the last glyph's bytes pair, whatever came before
    struct Layout {
        uint16_t left, top, right, charGap, lineGap;
    } layouts[] = {
        {0, 2, 0, 0, 1},
        {3, 5, 7, uint16_t(-2), uint16_t(-1)},  // glyphs overlapping, lines too
        {7, 0, uint16_t(-36), 3, 0},            // lines running off the right edge
        {0, 0, uint16_t(-2000), 0, 0},          // lines longer than a run
        {630, 3, uint16_t(-200), uint16_t(-21), 2},  // steps leftwards from the right edge
        {630, 1, 0, uint16_t(-40), 0},  // leftwards, each glyph the last of its line
        {32700, 3, 33000, 0, 0},                     // x past 32767
        {0, 3, 0, 40000, 0},                         // a step that wraps
    };
    for (const Layout& layout : layouts)
        for (auto [viewport, converted] :
             {std::pair{false, false}, {true, false}, {false, true}, {true, true}}) {
            SCOPED_TRACE(testing::Message()
                         << "left " << layout.left << " right " << layout.right << " gap "
                         << layout.charGap << (viewport ? " in a viewport" : "")
                         << (converted ? " converted" : ""));
            settings.leftMargin = layout.left;
            settings.topMargin = layout.top;
            settings.rightMargin = layout.right;
            settings.charGap = layout.charGap;
            settings.lineGap = layout.lineGap;
            cursor.yLimit = 0xFFFF;  // no page ends
            if (viewport) setviewport(45, 37, 411, 302, 1);
            LaidOut oneByOne = layOut(text, false, converted);
            LaidOut runs = layOut(text, true, converted);
            EXPECT_EQ(runs.screen, oneByOne.screen);
            EXPECT_EQ(runs.curX, oneByOne.curX);
            EXPECT_EQ(runs.curY, oneByOne.curY);
            EXPECT_EQ(runs.textPos, oneByOne.textPos);
            setviewport(0, 0, screenWidth - 1, screenHeight - 1, 1);
        }
}

}  // namespace
