// Paging, the key commands and the help window, driven through key files on documents whose
// pages are known, judged by the frames at each key wait, the beeps and the exit status.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <initializer_list>
#include <ostream>
#include <string>
#include <vector>

#include "support/documents.h"
#include "support/run_pelm.h"
#include "support/text_dots.h"

namespace {

constexpr int linesPerPage = 28;  // y = 2, 19, ..., 461 with the default layout

// The ten configuration values; the defaults unless a case says otherwise.
struct Config {
    int left = 0, top = 2, right = 0, charGap = 0, lineGap = 1, bk = 3, fg = 1;
};

std::string configText(const Config& c) {
    char text[256];
    std::snprintf(text, sizeof text,
                  "; pelm test settings\nziku\n16\n%d\n%d\n%d\n2\n%d\n%d\n; colours\n%d\n%d\n",
                  c.left, c.top, c.right, c.charGap, c.lineGap, c.bk, c.fg);
    return text;
}

// Page p begins with a line of p blanks and "#", so the marker's column names the page; every
// other line is a "#" in the first column. The last page stops short, so the text ends there.
std::string markedDocument(int pageCount, int lastPageLines) {
    std::string text;
    for (int page = 1; page <= pageCount; ++page) {
        text += std::string(page, ' ') + "#\n";
        int lines = page == pageCount ? lastPageLines : linesPerPage;
        for (int line = 1; line < lines; ++line) text += "#\n";
    }
    return text;
}

// A short banner: drawn, one beep, one key.
const std::string shortBanner = "pelm\n";

struct Scene {
    ScratchDir dir;
    Scene(const std::string& document, const Config& config,
          const std::string& banner = shortBanner) {
        dir.write("book.txt", document);
        dir.write("config", configText(config));
        dir.write("pelm.def", banner);
    }
    PelmRun run(const std::string& keys, std::map<std::string, std::string> env = {}) const {
        PelmOptions options;
        options.args = {"book.txt"};
        options.keys = keys;
        options.env = std::move(env);
        options.frames = !options.env.count("PELM_FRAMES");
        return runPelm(dir, options);
    }
};

// What a frame of a marked document shows.
struct Look {
    int page;      // 0: nothing drawn on the first line
    int lineStep;  // pixels from the first line to the second
    int ink;       // colour value of the marker
};

Look lookAt(const Frame& frame, int top, int left) {
    Look look{0, 0, 0};
    int markerX = 1 << 30, markerRow = 0;
    for (int y = top + 4; y < top + 12; ++y)
        for (int x = 0; x < 640; ++x)
            if (frame.at(x, y) != 0 && x < markerX) {
                markerX = x;
                markerRow = y;
            }
    if (markerX == 1 << 30) return look;
    look.page = (markerX - left) / 8;
    look.ink = frame.at(markerX, markerRow);
    // The same glyph heads both lines, so their first lit rows are one line step apart.
    auto firstLitRow = [&](int cellX, int fromY) {
        for (int y = fromY; y < 480; ++y)
            for (int x = cellX; x < cellX + 8 && x < 640; ++x)
                if (frame.at(x, y) != 0) return y;
        return -1;
    };
    int markerTop = firstLitRow(left + 8 * look.page, top);
    int secondTop = left >= 0 && left < 640 ? firstLitRow(left, top + 12) : -1;
    look.lineStep = secondTop < 0 ? 0 : secondTop - markerTop;
    return look;
}

// The help window at (170, 140)-(470, 340): yellow frame, title, separator and the 17 lines
// at their places on magenta, nothing else.
const char* const helpLines[] = {"c       change background color",
                                 "cntr-c  change foreground color",
                                 "RET     forward",
                                 "b       backward",
                                 "v       show filename/view newfile",
                                 "vd      delete the highlighted file",
                                 "t       view file top",
                                 "e       view the page closest to end",
                                 "l       enlarge left margin",
                                 "cntr-l  shrink left margin",
                                 "r       enlarge right margin",
                                 "cntr-r  shrink right margin",
                                 "h       enlarge line distance",
                                 "cntr-h  shrink line distance",
                                 "z       enlarge character distance",
                                 "cntr-z  shrink character distance",
                                 "ESC     quit"};

constexpr int helpLeft = 170, helpTop = 140, helpRight = 470, helpBottom = 340;
constexpr int helpInk = 14, helpFill = 5;

struct TextBox {
    int x, y;
    std::string text;
};

// Every dot of the window: the text cells against the font, the edges and the separator
// yellow, and all else magenta.
void expectHelpWindow(const Frame& frame) {
    std::vector<TextBox> boxes = {{helpLeft + 134, helpTop + 10, "HELP"}};
    for (int i = 0; i < 17; ++i) boxes.push_back({180, 175 + 10 * i, helpLines[i]});
    for (const TextBox& box : boxes) {
        // The last line runs into the bottom edge, which the window's clip keeps.
        int rows = std::min(8, helpBottom - box.y);
        EXPECT_TRUE(
            showsText(frame.pixels.data(), box.x, box.y, box.text, helpInk, helpFill, rows));
    }
    auto inText = [&](int x, int y) {
        for (const TextBox& box : boxes)
            if (x >= box.x && x < box.x + 8 * int(box.text.size()) && y >= box.y && y < box.y + 8)
                return true;
        return false;
    };
    int wrong = 0;
    std::string first;
    for (int y = helpTop; y <= helpBottom; ++y)
        for (int x = helpLeft; x <= helpRight; ++x) {
            bool edge = x == helpLeft || x == helpRight || y == helpTop || y == helpBottom ||
                        y == helpTop + 25;
            if (!edge && inText(x, y)) continue;
            int want = edge ? helpInk : helpFill;
            if (frame.at(x, y) == want) continue;
            if (!wrong++)
                first = std::to_string(x) + "," + std::to_string(y) + " is " +
                        std::to_string(frame.at(x, y)) + ", expected " + std::to_string(want);
        }
    EXPECT_EQ(wrong, 0) << "dots off the frame, separator and fill; first at " << first;
}

// --- Key scripts on a document of twelve pages ---------------------------------------------

struct Expected {
    int page;      // page on screen at the last key wait; 0: none
    int left = 0;  // leftMargin it is drawn with
    int lineStep = 17;
    int bk = 3;  // what colour value 0 shows as
    int ink = 1;
    bool help = false;  // the help window is open over it
};

struct PagingCase {
    const char* name;
    Config config;
    std::string keys;  // after the banner's key
    Expected shown;
    int beeps = 0;   // after the banner's own
    int status = 3;  // 3: the keys ran out with pelm still waiting
};

// A key without an ASCII code: 0, then its scan code.
std::string ext(char scanCode) {
    return std::string(1, '\0') + scanCode;
}

const std::string toPage5 = repeat("\r", 4);
const std::string toPage8 = repeat("\r", 7);
const std::string toEnd = repeat("\r", 11);  // page 12, where the text ends

const PagingCase pagingCases[] = {
    // Moves through the page table and the counts that stay in force.
    {"CountedBackward", {}, toPage5 + "3b", {.page = 2}},
    {"BackPastPageOneShowsItAgain", {}, "b", {.page = 1}},
    {"PageZeroForwardIsPageOneAgain", {}, "b\r", {.page = 1}},
    {"PageZeroTwoForwardsIsPageTwo", {}, "b\r\r", {.page = 2}},
    {"CountTooLargeForBackwardStays", {}, toPage8 + "t\r\r5b\r", {.page = 5}},
    {"CountBeforeTopStays", {}, toPage8 + "t5t\r", {.page = 6}},
    {"SecondDigitIsAnOrdinaryKey", {}, toPage5 + "t12", {.page = 2}},
    {"CountPastRecordedStopsAtHighest", {}, "\r\r\rt9\r", {.page = 4}},
    {"CountPastRecordedIsUsedUp", {}, "\r\r\rt9\r\r", {.page = 5}},
    {"EndIsHighestRecorded", {}, "\r\r\rte", {.page = 4}},
    {"EndOnFirstPage", {}, "e", {.page = 1}},
    {"CountAtHighestPageStays", {}, "\r\r3\rt\r", {.page = 4}},
    // Quitting.
    {"EscQuits", {}, "\r\x1b", {.page = 2}, 0, 1},
    {"DigitThenEscQuits", {}, "\r5\x1b", {.page = 2}, 0, 1},
    // Keys without an ASCII code, read whole: the page keys, and the rest as one forward.
    {"PgDnDownRightGoForward", {}, ext('Q') + ext('P') + ext('M'), {.page = 4}},
    {"UpGoesBackNotWider", {}, toPage5 + ext('H'), {.page = 4}},
    {"PgUpAndLeftGoBack", {}, toPage5 + ext('I') + ext('K'), {.page = 3}},
    {"CountedPgUp", {}, toPage8 + "3" + ext('I'), {.page = 5}},
    {"CountedPgDnOverRecorded", {}, toPage8 + "t4" + ext('Q'), {.page = 5}},
    {"HomeIsTop", {}, toPage5 + ext('G'), {.page = 1}},
    {"EndIsLastSeen", {}, toPage5 + "t" + ext('O'), {.page = 5}},
    {"F5IsOneForward", {}, ext('?'), {.page = 2}},
    {"F10IsOneForward", {}, ext('D') + ext('D'), {.page = 3}},
    {"ArrowAtEndOfTextBeeps", {}, toEnd + ext('P') + ext('P') + ext('H'), {.page = 11}, 2},
    // Colours.
    {"BackgroundSkipsTextColour", {.bk = 3, .fg = 4}, "c", {.page = 1, .bk = 5, .ink = 4}},
    {"BackgroundStepsByCount", {}, "4cc", {.page = 1, .bk = 8}},
    {"BackgroundWraps", {.bk = 14}, "3c", {.page = 1, .bk = 2}},
    {"TextColourSkipsBackground", {.bk = 0, .fg = 15}, "\x03", {.page = 1, .bk = 0, .ink = 1}},
    {"TextColourIgnoresItsCount", {}, toPage8 + "t5\x03\r", {.page = 6, .ink = 2}},
    // Margins and spacings, with their limits.
    {"LeftMarginGrowsPast300", {.left = 290}, "9\x0c", {.page = 1, .left = 380}},
    {"LeftMarginStopsAt300", {.left = 290}, "9\x0c\x0c", {.page = 1, .left = 380}, 1},
    {"LeftMarginShrinks", {.left = 100}, "5l", {.page = 1, .left = 50}},
    {"LeftMarginZeroRefusesAndRedraws", {}, toPage5 + "t5l", {.page = 1}, 1},
    {"RefusalUsesUpTheCount", {}, toPage5 + "t5l\r", {.page = 2}, 1},
    {"NegativeRightMarginIsLarge", {.right = -10}, "\x12r\x12", {.page = 1}, 2},
    {"NegativeLeftMarginIsLarge", {.left = -10}, "\x0cl", {.page = 0}, 1},
    {"LineGapUp", {}, "3h", {.page = 1, .lineStep = 20}},
    {"LineGapDown", {.lineGap = 4}, "2\b", {.page = 1, .lineStep = 18}},
    {"LineGapFloor", {.lineGap = 1}, "2\b", {.page = 1, .lineStep = 17}, 1},
    {"CharGapFloor", {}, "z\x1a\x1a", {.page = 1}, 1},
    {"LayoutChangeOnPageZeroDrawsPageOne", {}, "bh", {.page = 1, .lineStep = 18}},
    {"LayoutChangeRedrawsFromPageStart", {}, "\r\rh", {.page = 3, .lineStep = 18}},
    // The end of the text.
    {"EndOfTextWait", {}, toEnd + "\r\r\rb", {.page = 11}, 3},
    {"EndOfTextWaitAfterHelp", {}, toEnd + "\r?x\r\r", {.page = 12}, 2},
    // The help window.
    {"HelpEscDoesNotQuit", {}, "?\x1b", {.page = 1}},
    {"HelpNextKeyIsTheCommand", {}, toPage5 + "?x3b", {.page = 2}},
    {"HelpOpensAgain", {}, "???", {.page = 1, .help = true}},
    {"HelpRestoresTextColour", {.fg = 2}, "?xt", {.page = 1, .ink = 2}},
    {"HelpClosedByAnArrowWhole", {}, toPage5 + "?" + ext('H') + "b", {.page = 4}},
    {"ArrowAfterHelpIsTheCommand", {}, toPage5 + "?x" + ext('H'), {.page = 4}},
    // The file chooser, cancelled: the next key is a command at once.
    {"ChooserCancelledNextKeyIsCommand",
     {},
     "\rv\x1b"
     "b",
     {.page = 1}},
    {"ChooserCancelledKeepsCount", {}, toPage8 + "t3v\x1b\r", {.page = 4}},
};

void PrintTo(const PagingCase& c, std::ostream* os) {
    *os << c.name;
}

class PagerKeys : public ::testing::TestWithParam<PagingCase> {};

TEST_P(PagerKeys, ShowsThePageAndState) {
    const PagingCase& c = GetParam();
    Scene scene(markedDocument(12, 5), c.config);
    PelmRun run = scene.run("x" + c.keys);

    EXPECT_EQ(run.status, c.status) << run.err;
    EXPECT_EQ(run.out, std::string(1 + c.beeps, '\a')) << "the banner's beep, then the refusals";
    ASSERT_FALSE(run.frames.empty());
    const Frame& last = run.frames.back();
    Look look = lookAt(last, c.config.top, c.shown.left);
    EXPECT_EQ(look.page, c.shown.page);
    if (c.shown.page > 0) {
        EXPECT_EQ(look.lineStep, c.shown.lineStep);
        EXPECT_EQ(look.ink, c.shown.ink);
    }
    EXPECT_EQ(last.palette[0], defaultPalette[c.shown.bk]);
    if (c.shown.help) expectHelpWindow(last);
}

INSTANTIATE_TEST_SUITE_P(Commands, PagerKeys, ::testing::ValuesIn(pagingCases),
                         [](const auto& info) { return std::string(info.param.name); });

// --- The help window over a page of glyphs -------------------------------------------------

std::string glyphPage() {
    // 40 glyphs fill a line; 30 lines are more than a page holds.
    const std::string words = gb("汉字排版测试页面，中文文本阅读器的帮助窗口在页面中央。");
    return repeat(repeat(words, 2).substr(0, 80), 30);
}

TEST(PagerHelp, DrawsOverThePageAndPutsItBackExactly) {
    Scene scene(glyphPage(), Config{.bk = 2, .fg = 6});
    PelmRun run = scene.run("x?\x1b");  // Esc closes the window; the next wait runs out of keys

    EXPECT_EQ(run.status, 3) << "Esc only closed the window";
    ASSERT_EQ(run.frames.size(), 4u);  // banner, page, help, page again
    const Frame& before = run.frames[1];
    const Frame& help = run.frames[2];
    const Frame& after = run.frames[3];
    EXPECT_TRUE(samePicture(before, after)) << "the page under the window comes back unchanged";

    expectHelpWindow(help);
    int changedOutside = 0;
    for (int y = 0; y < 480; ++y)
        for (int x = 0; x < 640; ++x)
            if (x < 170 || x > 470 || y < 140 || y > 340)
                changedOutside += help.at(x, y) != before.at(x, y);
    EXPECT_EQ(changedOutside, 0);
    int glyphDotsUnder = 0;
    for (int y = 140; y <= 340; ++y)
        for (int x = 170; x <= 470; ++x) glyphDotsUnder += before.at(x, y) == 6;
    EXPECT_GT(glyphDotsUnder, 1000) << "the window must cover text for the test to mean much";
}

// --- A file chosen in the chooser ----------------------------------------------------------

// The chosen file is loaded once the old text reaches its next glyph, here at once.
TEST(PagerChooser, ChosenFileIsShownFromItsFirstPage) {
    Scene scene(glyphPage(), Config{});
    scene.dir.write("other.txt", markedDocument(4, 5));  // book.txt, config, other.txt, pelm.def
    PelmRun run = scene.run(
        "x"
        "vPP\r"
        "\r");  // two names down, Enter, then forward

    EXPECT_EQ(run.status, 3) << run.err;
    EXPECT_EQ(run.out, "\a");
    ASSERT_GE(run.frames.size(), 2u);
    EXPECT_EQ(lookAt(run.frames[run.frames.size() - 2], 2, 0).page, 1);
    EXPECT_EQ(lookAt(run.frames.back(), 2, 0).page, 2);
}

// --- A banner of several screens -----------------------------------------------------------

TEST(PagerBanner, PagesItReachedDoNotLeakIntoTheDocument) {
    std::string banner;
    for (int line = 0; line < 130; ++line)
        banner += "banner line " + std::to_string(line) + "\n";  // 29 lines fill a banner screen
    Scene scene(markedDocument(4, 5), Config{}, banner);
    // Four full banner screens ("e" with nothing recorded stays put), the banner's last key,
    // then the document's first forward.
    PelmRun run = scene.run("e\r\r\rx\r");

    EXPECT_EQ(run.out, "\a");
    ASSERT_EQ(run.frames.size(), 7u);
    EXPECT_EQ(lookAt(run.frames[5], 2, 0).page, 1);
    EXPECT_EQ(lookAt(run.frames[6], 2, 0).page, 2) << "the first forward shows the second page";
}

// Its last wait takes a key without an ASCII code whole: the scan code is no command.
TEST(PagerBanner, ArrowAtItsLastWaitKeepsTheFirstPage) {
    Scene scene(markedDocument(4, 5), Config{});
    PelmRun run = scene.run(ext('P'));

    EXPECT_EQ(run.status, 3) << run.err;
    EXPECT_EQ(run.out, "\a");
    ASSERT_EQ(run.frames.size(), 3u) << "a frame at each of the key's two reads, then page 1";
    EXPECT_TRUE(samePicture(run.frames[0], run.frames[1]));
    EXPECT_EQ(lookAt(run.frames[2], 2, 0).page, 1);
}

// --- A document of thousands of pages ------------------------------------------------------

// With the first line at the page limit every line is a page of its own.
TEST(PagerLongDocument, ReadToItsEndAndPagedBack) {
    constexpr int pageCount = 3000;
    std::string text;
    for (int page = 1; page <= pageCount; ++page) text += std::to_string(page) + "\n";
    Scene scene(text, Config{.top = 446});

    // Frames are written for every wait but read only where they are compared.
    ScratchDir frameDir;
    std::string keys = "x";
    auto frameAtNextWait = [&] { return int(keys.size()) + 1; };
    std::vector<int> forwardFrame(pageCount + 1);
    for (int page = 1; page <= pageCount; ++page) {
        forwardFrame[page] = frameAtNextWait();
        keys += "\r";  // at the last page: dropped without a sound
    }
    keys += "\r";                             // beeps
    std::vector<std::pair<int, int>> checks;  // frame, page it must show
    for (int page = pageCount - 9; page >= 0; page -= 9) {
        keys += "9b";
        checks.push_back({frameAtNextWait(), page});
    }
    keys += "9b";  // from page 3 or below to page 0
    checks.push_back({frameAtNextWait(), 1});
    keys += "e";
    checks.push_back({frameAtNextWait(), pageCount});
    keys += "t";
    checks.push_back({frameAtNextWait(), 1});
    keys += repeat("9\r", 3);
    checks.push_back({frameAtNextWait(), 28});

    PelmRun run = scene.run(keys, {{"PELM_FRAMES", frameDir.path()}});
    EXPECT_EQ(run.status, 3) << run.err;
    EXPECT_EQ(run.out, "\a\a");

    auto frameFile = [&](int number) {
        char name[16];
        std::snprintf(name, sizeof name, "/%06d.png", number);
        return frameDir.path() + name;
    };
    Frame firstPage = readFrame(frameFile(forwardFrame[1]));
    Frame secondPage = readFrame(frameFile(forwardFrame[2]));
    ASSERT_FALSE(samePicture(firstPage, secondPage)) << "pages must differ for the test to tell";
    for (auto [frame, page] : checks) {
        int shown = page == 0 ? 1 : page;
        EXPECT_TRUE(
            samePicture(readFrame(frameFile(frame)), readFrame(frameFile(forwardFrame[shown]))))
            << "frame " << frame << " should show page " << page;
    }
}

}  // namespace
