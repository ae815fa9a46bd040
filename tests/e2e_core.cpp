// Start-up, the banner and the layout of the text, seen from outside: pelm run headless in a
// scratch folder with its own font file, its frames compared pixel for pixel with the cells
// the font's bytes give.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "support/documents.h"
#include "support/run_pelm.h"

namespace {

const std::string bel = "\a";
// The tests compare standard output for equality, so this must match the program's text byte for
// byte, spelling and line end included.
const std::string noConfigWarning = "Warnning, no CONFIG found, default settings taken.\n";
constexpr int escKey = 27;
constexpr int bannerColor = 4;
constexpr int textColor = 1;          // the default fgColor
constexpr int bannerAsciiColor = 15;  // nothing has set a colour yet
// Records run from 0 to 4481. The cache ends at 4479 (0xD8DE), so 4480 and 4481 are left to test
// glyphs that come from the font file.
constexpr int fontRecords = 4482;     // two records past the cache

// Byte i of record n of a scratch font; `seed` tells two fonts apart. Every record differs
// from its neighbours, and the first one has dots too.
uint8_t fontByte(int seed, int n, int i) {
    // The cast keeps the sum modulo 256. Byte 2 of record 5 is 155 + 34 + 1 = 190 with seed 0, and
    // 291 - 256 = 35 with seed 1. Picture::add calls this again to know the expected dots, so the
    // file written and the picture compared cannot drift apart.
    return uint8_t(n * 31 + i * 17 + seed * 101 + 1);
}

// A record is 32 bytes, 16 rows of two bytes each, stored in record order without a header. The
// layout must stay in step with the byte index used in Picture::add.
std::string scratchFont(int seed) {
    std::string bytes;
    for (int n = 0; n < fontRecords; ++n)
        for (int i = 0; i < 32; ++i) bytes += char(fontByte(seed, n, i));
    return bytes;
}

// Taking ints lets key characters and escKey stand in one list: {'x', escKey} becomes the two
// bytes 0x78 0x1B.
std::string keys(std::initializer_list<int> codes) {
    std::string out;
    for (int c : codes) out += char(c);
    return out;
}

// A folder with the scratch font as "ziku" and an empty banner.
void preparePackage(const ScratchDir& dir) {
    // No config is written here, so a run prints noConfigWarning unless the test adds a config of
    // its own.
    dir.write("ziku", scratchFont(0));
    dir.write("pelm.def", "");
}

// Used by the tests that look at frames. The start-up cases call runPelm directly, because they
// choose their own environment.
PelmRun run(const ScratchDir& dir, const std::string& keyBytes,
            std::vector<std::string> args = {"doc.txt"}) {
    PelmOptions options;
    options.args = std::move(args);
    options.keys = keyBytes;
    options.env["PELM_ENCODING"] = "gb2312";  // the bytes as they are, 0xFF and cut codes too
    return runPelm(dir, options);
}

// What one cell of the expected picture holds.
struct Cell {
    int x, y;      // the cursor: a glyph's top left, or the line an 'H' stands on
    int record;    // glyph number, or asciiH
    // Defaults to the font that preparePackage writes, so a cell needs a seed just where a second
    // font is in play.
    int seed = 0;  // which scratch font the glyph comes from
};
// The two special values are negative so that they can't be taken for a record number, which
// starts at 0.
constexpr int asciiH = -1;
constexpr int emptyCell = -2;

// The 8x8 dots of 'H' as pelm draws it, taken once from a run.
const std::vector<bool>& letterH() {
    // The static is filled on the first call, so pelm runs once for the letter however many
    // pictures need it. If that run does not give two frames, the dots stay all false, which
    // CoreLetterH.HasDots reports.
    static std::vector<bool> dots = [] {
        ScratchDir dir;
        preparePackage(dir);
        dir.write("doc.txt", "H");
        PelmRun r = run(dir, keys({'x', escKey}));
        std::vector<bool> cell(64, false);
        if (r.frames.size() == 2)
            for (int y = 0; y < 8; ++y)
                for (int x = 0; x < 8; ++x) cell[y * 8 + x] = r.frames[1].at(x, 6 + y) != 0;
        return cell;
    }();
    return dots;
}

// The expected screen as 640x480 colour numbers, background 0. Cells are painted in the order
// given, so where two overlap the later one decides.
class Picture {
public:
    Picture() : pixels_(640 * 480, 0) {}

    void add(const Cell& c, int glyphColor, int asciiColor) {
        // A letter sets just its lit dots and leaves the rest of the picture alone, unlike a
        // glyph. Its 8 rows start 4 below the cursor, the same offset letterH reads them from:
        // cursor 2, first row 6.
        if (c.record == asciiH) {
            for (int y = 0; y < 8; ++y)
                for (int x = 0; x < 8; ++x)
                    if (letterH()[y * 8 + x]) set(c.x + x, c.y + 4 + y, asciiColor);
            return;
        }
        // All 256 pixels are written, unlit ones as 0, so a glyph or an empty cell also clears
        // what was painted under it.
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 16; ++x) {
                // The left 8 columns come from the even byte of a row and the right 8 from the odd
                // one, highest bit leftmost. For x = 10, y = 3 that is byte 7, mask 0x20. The
                // emptyCell test comes first so that fontByte isn't asked for record -2.
                bool dot = c.record != emptyCell &&
                           (fontByte(c.seed, c.record, 2 * y + x / 8) & (0x80 >> (x % 8)));
                set(c.x + x, c.y + y, dot ? glyphColor : 0);
            }
    }

    // Counts all differing pixels but describes just the first five, in row order, to keep a
    // failure readable.
    testing::AssertionResult matches(const Frame& frame) const {
        int wrong = 0;
        std::string first;
        for (int y = 0; y < 480; ++y)
            for (int x = 0; x < 640; ++x)
                if (frame.at(x, y) != pixels_[y * 640 + x] && wrong++ < 5)
                    first += " (" + std::to_string(x) + "," + std::to_string(y) + ") is " +
                             std::to_string(frame.at(x, y)) + " not " +
                             std::to_string(pixels_[y * 640 + x]);
        if (wrong == 0) return testing::AssertionSuccess();
        return testing::AssertionFailure() << wrong << " pixels differ:" << first;
    }

private:
    // Cells may run over the edge: a glyph at x = 634 shows 6 of its 16 columns. Without the
    // check, x = 640 would be painted at the start of the next row.
    void set(int x, int y, int color) {
        if (x >= 0 && x < 640 && y >= 0 && y < 480) pixels_[y * 640 + x] = uint8_t(color);
    }
    std::vector<uint8_t> pixels_;
};

Picture page(const std::vector<Cell>& cells, int glyphColor = textColor,
             int asciiColor = textColor) {
    Picture p;
    for (const Cell& c : cells) p.add(c, glyphColor, asciiColor);
    return p;
}

// Guards the other tests: with an empty letterH, pictures with letters would expect blank cells
// and say nothing about the letters.
TEST(CoreLetterH, HasDots) {
    int dots = 0;
    for (bool d : letterH()) dots += d;
    EXPECT_GT(dots, 8);
}

// --- Start-up messages and statuses --------------------------------------------------------

struct StartupCase {
    // The defaults describe a run that stops before the banner: status 1 and no frame. A case
    // names just what differs from that. The initialisers in the table must keep the order of
    // these fields.
    const char* name;
    std::vector<std::string> args = {};
    std::vector<std::pair<std::string, std::string>> files = {};
    bool packageData = true;  // false: the package data folder is an empty one
    std::string keys = "";
    std::string out = "";
    int status = 1;
    size_t frames = 0;
};

// Must stay above startupCases, which copies it. Objects in one source file are initialised from
// top to bottom, so a later definition would be copied before it is built.
const std::string font0 = scratchFont(0);

// The frame count tells how far a run came: 0 means it stopped before the banner, 1 that the
// banner was shown and no page followed. A run that finds no key left ends with status 3. In the
// folder case, the two dots are the name "." and the message's own full stop.
const StartupCase startupCases[] = {
    {.name = "no argument", .out = "Usage: pelm filename.filetype\n"},
    {.name = "missing text file",
     .args = {"missing.txt"},
     .files = {{"pelm.def", ""}, {"ziku", font0}},
     .out = "Error opening missing.txt.\n"},
    {.name = "a folder is no text file",
     .args = {"."},
     .files = {{"pelm.def", ""}, {"ziku", font0}},
     .out = "Error opening ..\n"},
    {.name = "missing text file comes before a missing pelm.def",
     .args = {"missing.txt"},
     .packageData = false,
     .out = "Error opening missing.txt.\n"},
    {.name = "missing pelm.def",
     .args = {"doc.txt"},
     .files = {{"doc.txt", "H"}, {"ziku", font0}},
     .packageData = false,
     .out = "pelm.def is missing, package not complete.\n"},
    {.name = "missing ziku",
     .args = {"doc.txt"},
     .files = {{"doc.txt", "H"}, {"pelm.def", ""}},
     .packageData = false,
     .out = "Null fpz\n"},
    {.name = "ziku from the package data",
     .args = {"doc.txt"},
     .files = {{"doc.txt", ""}, {"pelm.def", ""}},
     .keys = "x",
     .out = bel + noConfigWarning,
     .frames = 1},
    {.name = "no config: the warning follows the banner's beep",
     .args = {"doc.txt"},
     .files = {{"doc.txt", ""}, {"pelm.def", ""}, {"ziku", font0}},
     .packageData = false,
     .keys = "x",
     .out = bel + noConfigWarning,
     .frames = 1},
    {.name = "config naming a missing font path",
     .args = {"doc.txt"},
     .files = {{"doc.txt", "H"}, {"pelm.def", ""}, {"ziku", font0}, {"config", "nofont\n"}},
     .packageData = false,
     .keys = "x",
     .out = bel + "Error reading ziku file\n",
     .status = 0,
     .frames = 1},
    {.name = "a second argument that is missing falls back to config",
     .args = {"doc.txt", "none.cfg"},
     .files = {{"doc.txt", "H"}, {"pelm.def", ""}, {"ziku", font0}, {"config", "nofont\n"}},
     .packageData = false,
     .keys = "x",
     .out = bel + "Error reading ziku file\n",
     .status = 0,
     .frames = 1},
    {.name = "a second argument is taken before config",
     .args = {"doc.txt", "my.cfg"},
     .files = {{"doc.txt", ""},
               {"pelm.def", ""},
               {"ziku", font0},
               {"config", "ziku\n"},
               {"my.cfg", "nofont\n"}},
     .packageData = false,
     .keys = "x",
     .out = bel + "Error reading ziku file\n",
     .status = 0,
     .frames = 1},
    {.name = "the banner's key is waited for",
     .args = {"doc.txt"},
     .files = {{"doc.txt", ""}, {"pelm.def", ""}, {"ziku", font0}},
     .packageData = false,
     .out = bel,
     .status = 3,
     .frames = 1},
};

TEST(CoreStartup, MessagesAndStatuses) {
    for (const StartupCase& c : startupCases) {
        ScratchDir dir, emptyHome;
        for (const auto& [name, bytes] : c.files) dir.write(name, bytes);
        PelmOptions options;
        options.args = c.args;
        options.keys = c.keys;
        // Pointing PELM_HOME at an empty folder keeps the installed package data from standing in
        // for a file the case leaves out.
        if (!c.packageData) options.env["PELM_HOME"] = emptyHome.path();
        PelmRun r = runPelm(dir, options);
        EXPECT_EQ(r.out, c.out) << c.name;
        EXPECT_EQ(r.status, c.status) << c.name << "\n" << r.err;
        EXPECT_EQ(r.frames.size(), c.frames) << c.name;
    }
}

TEST(CoreStartup, TooLargeADocumentIsRefused) {
    ScratchDir dir;
    preparePackage(dir);
    dir.write("big.txt", "");
    // 0x7FFFFFFF is 2147483647, the largest signed 32-bit value. Growing the empty file sets its
    // length without writing that many bytes.
    std::filesystem::resize_file(dir.path() + "/big.txt", 0x7FFFFFFFULL);  // sparse
    PelmRun r = run(dir, "", {"big.txt"});
    EXPECT_EQ(r.status, 1);
    // Not even the banner's beep is printed, so the refusal comes before the banner; the message
    // goes to standard error.
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "pelm: big.txt: too large to load\n");
}

// --- The banner ----------------------------------------------------------------------------

struct BannerCase {
    const char* name;
    std::string banner;
    std::vector<Cell> cells;
};

// A letter moves the cursor by 8 and a glyph by 16, and a new line starts 17 lower, at 2 + 17 =
// 19. Record 4480 lies past the cache, so the banner leaves its cell empty even though ziku holds
// it. Counting back from 4479 = 0xD8DE with 94 codes to a row, 658 is 0xB0A1: 4479 - 61 - 40 * 94.
const BannerCase bannerCases[] = {
    {"an empty banner is one 0xA1A1 cell", "", {{0, 2, 0}}},
    {"text, a glyph, a line break, a glyph outside the cache, then the 0xA1A1 cell",
     "H" + code(5) + "\n" + code(4480),
     {{0, 2, asciiH}, {8, 2, 5}, {0, 19, emptyCell}, {16, 19, 0}}},
    {"a banner ending after a lead byte ends with that glyph", "\xB0", {{0, 2, 658}}},
};

TEST(CoreBanner, DrawnInRedFromTheCacheThenBeepAndKey) {
    for (const BannerCase& c : bannerCases) {
        ScratchDir dir;
        preparePackage(dir);
        dir.write("pelm.def", c.banner);
        dir.write("doc.txt", "");
        PelmRun r = run(dir, "x");
        // An assertion and not an expectation, since the next lines index frames[0].
        ASSERT_EQ(r.frames.size(), 1u) << c.name;
        EXPECT_TRUE(page(c.cells, bannerColor, bannerAsciiColor).matches(r.frames[0])) << c.name;
        EXPECT_EQ(r.frames[0].palette[0], 0x00AAAAu) << c.name;  // bkColor 3 already
        EXPECT_EQ(r.out, bel + noConfigWarning) << c.name;
        EXPECT_EQ(r.status, 1) << c.name;
    }
}

// --- The layout of one page ----------------------------------------------------------------

struct LayoutCase {
    const char* name;
    std::string config;  // empty: none
    std::string text;
    // Earlier pages are not compared, so a text should fit on one page if all of it is to be
    // checked.
    std::vector<Cell> cells;  // on the page shown at the end of the text
};

// The cells that glyphs(count, firstRecord) should give on the top line. With 40 glyphs from x0 =
// 0 the last stands at 624.
std::vector<Cell> glyphRow(int count, int x0, int firstRecord) {
    std::vector<Cell> cells;
    for (int i = 0; i < count; ++i) cells.push_back({x0 + 16 * i, 2, firstRecord + i});
    return cells;
}

// Appends without sorting, so the cells of `more` are painted last.
std::vector<Cell> plus(std::vector<Cell> cells, std::vector<Cell> more) {
    cells.insert(cells.end(), more.begin(), more.end());
    return cells;
}

std::string glyphs(int count, int firstRecord) {
    std::string text;
    for (int i = 0; i < count; ++i) text += code(firstRecord + i);
    return text;
}

std::vector<Cell> letterRow(int count, int x0 = 0, int y = 2) {
    std::vector<Cell> cells;
    for (int i = 0; i < count; ++i) cells.push_back({x0 + 8 * i, y, asciiH});
    return cells;
}

// In the configs the numbers after the font path start with pitch, left, top and right margin.
// With right margin 100 the limit is 632 - 100 = 532: a letter at 528 still steps on to 536, where
// the line breaks after 68 letters. With left margin 4 the letters stand at 4 + 8k, and the 67th
// lands on 532 itself, which is no longer left of the limit. A TAB moves 32, so 19 of them reach
// 608 from 0, or 609 from 1.
const LayoutCase layoutCases[] = {
    {"40 glyphs a line", "", glyphs(41, 1), plus(glyphRow(40, 0, 1), {{0, 19, 41}})},
    {"80 letters a line", "", repeat("H", 81), plus(letterRow(80), {{0, 19, asciiH}})},
    // Letters step on while the cell just drawn stands left of 632 - rightMargin.
    {"with rightMargin 100 the last letter of a line stands at 536", "ziku\n16\n0\n2\n100\n",
     repeat("H", 69), plus(letterRow(68), {{0, 19, asciiH}})},
    {"with leftMargin 4 and rightMargin 100 it stands at 532", "ziku\n16\n4\n2\n100\n",
     repeat("H", 135), plus(plus(letterRow(67, 4), letterRow(67, 4, 19)), {{4, 36, asciiH}})},
    {"letters among glyphs, TAB, CR LF and a lone CR", "",
     "HH" + code(1) + "H\tH\r\nHHH\rHH",
     plus({{0, 2, asciiH}, {8, 2, asciiH}, {16, 2, 1}, {32, 2, asciiH}, {72, 2, asciiH}},
          plus(letterRow(3, 0, 19), {{0, 36, asciiH}}))},
    {"with leftMargin 10 the last glyph of a line stands at 634", "ziku\n16\n10\n", glyphs(41, 1),
     plus(glyphRow(40, 10, 1), {{10, 19, 41}})},
    {"TAB at 608 steps to 640, off the screen",
     "",
     repeat("\t", 20) + code(1) + code(2),
     {{0, 19, 2}}},
    {"TAB at 609 breaks the line", "ziku\n16\n1\n", repeat("\t", 20) + code(2), {{1, 19, 2}}},
    {"CR LF and LF break once, a lone CR eats the next byte",
     "",
     code(1) + "\r\n" + code(2) + "\n" + code(3) + "\rx" + code(4),
     {{0, 2, 1}, {0, 19, 2}, {0, 36, 3}, {0, 53, 4}}},
    {"other control bytes are dropped where they stand", "",
     code(1) + std::string("\x0c\x08\x1b\x00\x7f\x1a", 6) + code(2), glyphRow(2, 0, 1)},
    {"codes below 0xA1A1 take an empty cell",
     "",
     code(1) + "\x80\x41" + code(2),
     {{0, 2, 1}, {16, 2, emptyCell}, {32, 2, 2}}},
    {"the last glyph of the text is shown", "", code(1) + code(2), glyphRow(2, 0, 1)},
    {"0xFF ends the text, and the glyph before it is shown", "",
     code(1) + code(2) + "\xFF" + code(3) + "H", glyphRow(2, 0, 1)},
};

TEST(CoreLayout, CellsOfTheLastPage) {
    for (const LayoutCase& c : layoutCases) {
        ScratchDir dir;
        preparePackage(dir);
        dir.write("doc.txt", c.text);
        if (!c.config.empty()) dir.write("config", c.config);
        // The 'x' answers the banner and Esc the wait at the end of the text, so frame 0 is the
        // banner and frame 1 the page.
        PelmRun r = run(dir, keys({'x', escKey}));
        ASSERT_EQ(r.frames.size(), 2u) << c.name << "\n" << r.err;
        EXPECT_TRUE(page(c.cells).matches(r.frames[1])) << c.name;
        // The first beep belongs to the banner and the last to the end of the text. The warning
        // appears between them just when no config was written.
        EXPECT_EQ(r.out, bel + (c.config.empty() ? noConfigWarning : "") + bel) << c.name;
        EXPECT_EQ(r.status, 1) << c.name;
    }
}

TEST(CoreLayout, APageHoldsLinesAt2To461AndTheBreakAfter461EndsIt) {
    ScratchDir dir;
    preparePackage(dir);
    std::string text;
    std::vector<Cell> firstPage;
    // Lines stand 17 apart, so the 28th is at 2 + 17 * 27 = 461, and the 29th must open the next
    // page at y = 2.
    for (int line = 0; line < 29; ++line) {
        text += code(line + 1) + "\n";
        if (line < 28) firstPage.push_back({0, 2 + 17 * line, line + 1});
    }
    dir.write("doc.txt", text);
    PelmRun r = run(dir, keys({'x', '\r', escKey}));
    ASSERT_EQ(r.frames.size(), 3u) << r.err;
    EXPECT_EQ(firstPage.back().y, 461);
    EXPECT_TRUE(page(firstPage).matches(r.frames[1]));
    EXPECT_TRUE(page({{0, 2, 29}}).matches(r.frames[2]));
    EXPECT_EQ(r.out, bel + noConfigWarning + bel);  // the full page waits without a beep
    EXPECT_EQ(r.status, 1);
}

// A page of full lines of letters ends at its last letter, and the page after it and the way
// back start where they should.
TEST(CoreLayout, APageOfLettersEndsAtItsLastLetter) {
    ScratchDir dir;
    preparePackage(dir);
    // 28 lines of 80 letters fill the page exactly, with no line break in the text, so the page
    // has to end by width alone. A letter lost or drawn twice at the turn would shift record 7
    // from the top left of the second page.
    dir.write("doc.txt", repeat("H", 28 * 80) + code(7) + "H");
    // Enter turns to the second page and 'b' goes back, so the last frame must equal the first
    // page again.
    PelmRun r = run(dir, keys({'x', '\r', 'b', escKey}));
    ASSERT_EQ(r.frames.size(), 4u) << r.err;
    std::vector<Cell> firstPage;
    for (int line = 0; line < 28; ++line)
        firstPage = plus(firstPage, letterRow(80, 0, 2 + 17 * line));
    EXPECT_TRUE(page(firstPage).matches(r.frames[1]));
    EXPECT_TRUE(page({{0, 2, 7}, {16, 2, asciiH}}).matches(r.frames[2]));
    EXPECT_TRUE(page(firstPage).matches(r.frames[3]));
}

TEST(CoreLayout, ALeadByteAsTheLastByteGetsNoCellAndNoStep) {
    ScratchDir dir;
    preparePackage(dir);
    dir.write("doc.txt", code(1) + "\xB0");
    // At the end, "t" draws the text again from its top.
    PelmRun r = run(dir, keys({'x', 't', escKey}));
    ASSERT_EQ(r.frames.size(), 3u) << r.err;
    // Just the whole glyph shows: the cut code leaves no cell behind it, neither on the first
    // drawing nor after 't'.
    EXPECT_TRUE(page({{0, 2, 1}}).matches(r.frames[1]));
    EXPECT_TRUE(page({{0, 2, 1}}).matches(r.frames[2]));
    // The cut code meets the end in the middle of a character: two beeps each time.
    EXPECT_EQ(r.out, bel + noConfigWarning + bel + bel + bel + bel);
    EXPECT_EQ(r.status, 1);
}

// --- Where glyphs come from ----------------------------------------------------------------

TEST(CoreFont, CacheUpTo0xD8DEFromZikuAndTheRestFromTheConfiguredFont) {
    const std::string text = code(4479) + code(4480);
    // Pins the numbering of code() to real bytes, so that the limit tested below is 0xD8DE and not
    // merely record 4479.
    ASSERT_EQ(text, "\xD8\xDE\xD8\xDF");
    {
        ScratchDir dir;
        preparePackage(dir);
        dir.write("doc.txt", text);
        PelmRun r = run(dir, keys({'x', escKey}));
        ASSERT_EQ(r.frames.size(), 2u) << r.err;
        // Without a config both glyphs come from the same scratch font, on either side of the
        // cache's end.
        EXPECT_TRUE(page({{0, 2, 4479}, {16, 2, 4480}}).matches(r.frames[1]));
    }
    {
        ScratchDir dir;
        preparePackage(dir);
        dir.write("other.fnt", scratchFont(1));
        dir.write("config", "other.fnt\n");
        dir.write("doc.txt", text);
        PelmRun r = run(dir, keys({'x', escKey}));
        ASSERT_EQ(r.frames.size(), 2u) << r.err;
        // The two fonts differ in seed, so the picture shows the source of each glyph: 4479 still
        // comes from ziku (seed 0), 4480 from other.fnt (seed 1).
        EXPECT_TRUE(page({{0, 2, 4479, 0}, {16, 2, 4480, 1}}).matches(r.frames[1]));
        EXPECT_EQ(r.out, bel + bel);
    }
}

TEST(CoreFont, GlyphsPastTheFontFileAreEmptyCells) {
    ScratchDir dir;
    preparePackage(dir);
    dir.write("doc.txt", code(1) + code(7000) + code(2));  // the scratch font ends at 4481
    PelmRun r = run(dir, keys({'x', escKey}));
    ASSERT_EQ(r.frames.size(), 2u) << r.err;
    // The missing glyph still takes its 16 columns, so the glyph after it stands at 32 and not at
    // 16.
    EXPECT_TRUE(page({{0, 2, 1}, {16, 2, emptyCell}, {32, 2, 2}}).matches(r.frames[1]));
}

}  // namespace
