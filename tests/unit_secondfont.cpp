// Converted documents: which font each GB18030 code is drawn from, the second font's glyphs
// against Unifont itself, the cells they land in, and the second font gone missing.
#include <gtest/gtest.h>

#include <iconv.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "core/document.h"
#include "core/settings.h"
#include "core/startup.h"
#include "core/state.h"
#include "platform/testhooks.h"
#include "platform/window.h"
#include "render/font.h"
#include "render/layout.h"
#include "support/program_end.h"
#include "support/scratch.h"

namespace {

using Bitmap = std::string;  // 32 bytes, as the fonts hold a glyph

// Unifont's own glyphs, read straight from its hex file, 8-wide ones put four columns in.
const std::map<uint32_t, Bitmap>& unifont() {
    static const std::map<uint32_t, Bitmap> glyphs = [] {
        std::map<uint32_t, Bitmap> all;
        std::ifstream hex(PELM_UNIFONT_HEX);
        std::string line;
        while (std::getline(hex, line)) {
            size_t colon = line.find(':');
            std::string bits = line.substr(colon + 1);
            Bitmap cell(32, '\0');
            for (int row = 0; row < 16; ++row) {
                if (bits.size() == 64) {
                    unsigned v = unsigned(std::stoul(bits.substr(size_t(row) * 4, 4), nullptr, 16));
                    cell[2 * row] = char(v >> 8);
                    cell[2 * row + 1] = char(v);
                } else {
                    unsigned v = unsigned(std::stoul(bits.substr(size_t(row) * 2, 2), nullptr, 16));
                    cell[2 * row] = char(v >> 4);
                    cell[2 * row + 1] = char(v << 4);
                }
            }
            all[uint32_t(std::stoul(line.substr(0, colon), nullptr, 16))] = cell;
        }
        return all;
    }();
    return glyphs;
}

Bitmap unifontGlyph(uint32_t codePoint) {
    auto it = unifont().find(codePoint);
    return it == unifont().end() ? Bitmap() : it->second;
}

// GB18030 bytes of a UTF-8 string, through glibc.
std::string gb18030(const std::string& utf8) {
    iconv_t cd = iconv_open("GB18030", "UTF-8");
    std::string out(utf8.size() * 4, '\0');
    char* in = const_cast<char*>(utf8.data());
    char* to = out.data();
    size_t inLeft = utf8.size(), outLeft = out.size();
    size_t done = iconv(cd, &in, &inLeft, &to, &outLeft);
    iconv_close(cd);
    EXPECT_NE(done, size_t(-1)) << utf8;
    out.resize(out.size() - outLeft);
    return out;
}

Bitmap bytesOf(const uint8_t* glyph) {
    return Bitmap(reinterpret_cast<const char*>(glyph), 32);
}

class SecondFont : public ::testing::Test {
protected:
    void SetUp() override {
        resetViewerState();
        setenv("PELM_HOME", PELM_SHARE_DIR, 1);
        settings.fontPath = PELM_SHARE_DIR "/ziku";
        ASSERT_TRUE(loadFontCache());
        ASSERT_TRUE(openFontStream());
        ASSERT_FALSE(unifont().empty());
    }
    void TearDown() override {
        doc.textBuf = nullptr;  // the test's own string
        resetViewerState();
        unsetenv("PELM_HOME");
    }

    // The document `bytes` (and the end byte), as if conversion had made it.
    void useDocument(const std::string& bytes, bool converted = true) {
        text_ = bytes + char(endByte);
        doc.textBuf = reinterpret_cast<uint8_t*>(text_.data());
        doc.textSize = int32_t(bytes.size());
        doc.textPos = 0;
        doc.converted = converted;
    }

    std::string text_;
};

struct CharacterCase {
    const char* utf8;
    uint32_t codePoint;  // the Unifont glyph it must show; 0: its GB2312 cell in ziku
};

const CharacterCase characterCases[] = {
    {"啊", 0},           // B0A1, first hanzi of GB2312
    {"·", 0},            // A1A4 stays GB2312's
    {"—", 0},            // A1AA
    {"□", 0},            // A1F5
    {"é", 0x00E9},       // A8A6: GB2312's, but not in the font file's rows; 8 wide
    {"┃", 0x2503},       // A9A7: box drawing, the other row the font file leaves out
    {"ⅰ", 0x2170},       // A2A1: a GB2312 row, but a cell GB2312 leaves empty; 8 wide
    {"€", 0x20AC},       // A2E3
    {"丂", 0x4E02},      // 8140: first two-byte code
    {"們", 0x5011},      // traditional, trail below 0x7F
    {"體", 0x9AD4},      // traditional, trail above 0x80
    {"\u30FB", 0x30FB},  // katakana middle dot is not U+00B7
    {"\u2015", 0x2015},  // horizontal bar is not U+2014
    {"\u0080", 0x0080},  // 81308130: first four-byte code
    {"À", 0x00C0},       // four bytes, 8 wide
    {"한", 0xD55C},      // Hangul, four bytes
    {"\uFFFD", 0xFFFD},  // 8431A437: near the end of the BMP
};

TEST_F(SecondFont, EachCharacterIsItsUnifontGlyphOrItsGb2312Cell) {
    for (const CharacterCase& c : characterCases) {
        SCOPED_TRACE(c.utf8);
        std::string bytes = gb18030(c.utf8);
        useDocument(bytes);
        int32_t offset = nextChar();
        ASSERT_EQ(lastCharEnd, CharEnd::glyph);
        EXPECT_EQ(doc.textPos, int32_t(bytes.size()));
        if (c.codePoint == 0) {
            EXPECT_EQ(offset, glyphOffset(uint8_t(bytes[0]), uint8_t(bytes[1])));
        } else {
            EXPECT_GE(offset, secondFontTag);
            ASSERT_FALSE(unifontGlyph(c.codePoint).empty());
            EXPECT_EQ(bytesOf(fetchGlyph(offset)), unifontGlyph(c.codePoint));
        }
    }
}

// Rows of the second font's glyph of one character, top to bottom, 16 dots each.
std::vector<unsigned> rowsOf(const char* utf8) {
    std::string bytes = gb18030(utf8);
    std::string text = bytes + char(endByte);
    doc.textBuf = reinterpret_cast<uint8_t*>(text.data());
    doc.textSize = int32_t(bytes.size());
    doc.textPos = 0;
    doc.converted = true;
    int32_t offset = nextChar();
    EXPECT_GE(offset, secondFontTag) << utf8;
    const uint8_t* glyph = fetchGlyph(offset);
    std::vector<unsigned> rows;
    for (int r = 0; r < 16; ++r) rows.push_back(unsigned(glyph[2 * r] << 8 | glyph[2 * r + 1]));
    doc.textBuf = nullptr;
    return rows;
}

// Unifont's box drawing and block elements are 8 dots wide: centred, a table's lines would
// break between cells. Strokes that reach the glyph's sides reach the cell's, still one dot
// thin; blocks keep their share of the cell; what is not to be seen is blank.
TEST_F(SecondFont, BoxDrawingJoinsAndUnseenCharactersAreBlank) {
    struct Case {
        const char* utf8;
        int row;
        unsigned dots;
    };
    const Case cases[] = {
        {"─", 7, 0xFFFF},  // Unifont's 2500 row 7: FF
        {"│", 7, 0x0080},  // 2502: 08, a vertical stays where it was
        {"┌", 7, 0x00FF},  // 250C: 0F, on to the right side only
        {"┌", 9, 0x0080},
        {"╱", 0, 0x0010},  // 2571: 01, a diagonal is only centred
        {"▏", 3, 0xC000},  // 258F: 80, the left eighth
        {"░", 0, 0xC0C0},  // 2591: 88
        {"░", 1, 0x0C0C},  // 22
        {"é", 6, 0x03C0},  // 00E9: 3C, Latin is centred as before
    };
    for (const Case& c : cases) EXPECT_EQ(rowsOf(c.utf8)[size_t(c.row)], c.dots) << c.utf8;
    for (const char* unseen : {"\u200B", "\u200D", "\u00AD", "\uFE0F", "\uFEFF", "\u2060"})
        EXPECT_EQ(rowsOf(unseen), std::vector<unsigned>(16, 0)) << testing::PrintToString(unseen);
}

// What Unifont has no glyph for, and code bytes that are no character, show the box.
TEST_F(SecondFont, WhatUnifontLacksIsTheBox) {
    const std::string notShown[] = {
        gb18030("\uE000"),   // private use (AAA1)
        gb18030("\uFFFF"),   // a noncharacter: 8431A439, the last BMP code
        "\x84\x31\xA5\x30",  // past the BMP's four-byte codes
        "\xA1\x7F",          // no GB18030 trail byte
    };
    Bitmap box = unifontGlyph(0x25A1);
    for (const std::string& bytes : notShown) {
        useDocument(bytes);
        EXPECT_EQ(bytesOf(fetchGlyph(nextChar())), box) << testing::PrintToString(bytes);
    }
}

// A page made by the main loop: every character one glyph cell, ASCII half of one, and the
// second font's glyphs in the cells of the characters that need them.
TEST_F(SecondFont, ConvertedTextLaysOutInGlyphCells) {
    forceHeadless(true);
    ASSERT_GE(initgraph(), 0);
    useHeadlessKeys("");
    cursor.yLimit = uint16_t(screenHeight - 2 * settings.glyphSize - settings.bottomMargin);
    resetCursor();
    // A lone CR breaks the line and keeps the character after it.
    useDocument(gb18030("À們a啊\r\nⅰ\r한"));
    EXPECT_EQ(statusAtEnd(runMainLoop), 3);  // out of keys at the end of the text
    const int step = settings.glyphSize + settings.charGap;
    const int line = settings.glyphSize + settings.lineGap;
    struct Cell {
        int x, y;
        uint32_t codePoint;
    } cells[] = {
        {0, 0, 0x00C0},    {step, 0, 0x5011},     {2 * step + 8, 0, 0x554A},
        {0, line, 0x2170}, {0, 2 * line, 0xD55C},
    };
    const uint8_t* screen = screenPixels();
    for (const Cell& cell : cells) {
        Bitmap shown(32, '\0');
        int x0 = settings.leftMargin + cell.x, y0 = settings.topMargin + cell.y;
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 16; ++x)
                if (screen[(y0 + y) * screenWidth + x0 + x] == settings.fgColor)
                    shown[2 * y + x / 8] = char(shown[2 * y + x / 8] | 0x80 >> (x % 8));
        EXPECT_EQ(shown, unifontGlyph(cell.codePoint)) << std::hex << cell.codePoint;
    }
}

// Bytes a raw document shows as GB2312 pairs, whatever GB18030 would make of them.
TEST_F(SecondFont, RawDocumentNeverReadsTheSecondFont) {
    useDocument("\xA2\xA1\x81\x30\x81\x30\x81\x40", false);
    const int32_t expected[] = {glyphOffset(0xA2, 0xA1), glyphOffset(0x81, 0x30),
                                glyphOffset(0x81, 0x30), glyphOffset(0x81, 0x40)};
    for (int32_t offset : expected) {
        EXPECT_EQ(nextChar(), offset);
        fetchGlyph(offset);
    }
    EXPECT_FALSE(font.secondLookedFor);
    EXPECT_EQ(font.secondStream, nullptr);
}

struct UnusableFontCase {
    const char* name;
    long long bytes;  // of the real font written to the package folder; -1: no file
    const char* fault;
};

// A font cut short, as by a failed copy, would show blank cells where characters are.
TEST_F(SecondFont, UnusableFontShowsBoxesAndWarnsOnce) {
    std::ifstream real(PELM_SHARE_DIR "/ziku-gb18030", std::ios::binary);
    const std::string whole((std::istreambuf_iterator<char>(real)), std::istreambuf_iterator<char>());
    const UnusableFontCase cases[] = {
        {"Missing", -1, "missing"},
        {"Empty", 0, "cut short"},
        {"OneGlyphShort", (long long)whole.size() - glyphBytes, "cut short"},
    };
    for (const UnusableFontCase& c : cases) {
        resetFont();
        settings.fontPath = PELM_SHARE_DIR "/ziku";
        ASSERT_TRUE(loadFontCache());
        ASSERT_TRUE(openFontStream());
        ScratchDir package;
        if (c.bytes >= 0) package.write("ziku-gb18030", whole.substr(0, size_t(c.bytes)));
        setenv("PELM_HOME", package.path().c_str(), 1);
        const Bitmap box = bytesOf(font.cache + glyphOffset(0xA1, 0xF5));

        testing::internal::CaptureStderr();
        useDocument(gb18030("啊"));
        fetchGlyph(nextChar());
        std::string beforeNeeded = testing::internal::GetCapturedStderr();

        testing::internal::CaptureStderr();
        useDocument(gb18030("們ⅰ한啊"));
        Bitmap shown[4];
        for (Bitmap& glyph : shown) glyph = bytesOf(fetchGlyph(nextChar()));
        std::string warned = testing::internal::GetCapturedStderr();

        EXPECT_EQ(beforeNeeded, "") << c.name;
        EXPECT_EQ(shown[0], box) << c.name;
        EXPECT_EQ(shown[1], box) << c.name;
        EXPECT_EQ(shown[2], box) << c.name;
        EXPECT_EQ(shown[3], unifontGlyph(0x554A)) << c.name;  // GB2312 characters are unaffected
        EXPECT_EQ(warned, std::string("pelm: the font ziku-gb18030 is ") + c.fault +
                              "; characters outside GB2312 are shown as boxes\n")
            << c.name;
    }
}

}  // namespace
