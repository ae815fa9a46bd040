// The file chooser seen from outside: pelm run headless in a folder of known files, the
// window read back from its frames and the folder's contents checked after each run.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <set>
#include <string>
#include <vector>

#include "support/run_pelm.h"

namespace {

// These positions and colours are written out here as the picture is expected to have them, so a
// change to the chooser's layout needs the same change here.
constexpr int windowLeft = 160;
constexpr int windowTop = 210;
constexpr int nameColor = 14;
constexpr int highlightColor = 1;
constexpr int fillColor = 5;
constexpr int cellWidth = 8;
// With cellWidth this makes a band 144 dots wide: the left column runs from x 180 to 323 and the
// right one from 325 to 468, which leaves a single column of dots between them.
constexpr int nameCells = 18;
constexpr int shownNames = 40;

// Frames: the banner's key wait, the document's page, then the chooser as opened and after
// each of its keys.
constexpr size_t pageFrame = 1;
// Frame chooserFrame + k is the picture after k bytes of the chooser's keys. An extended key is
// two bytes and so takes two frames.
constexpr size_t chooserFrame = 2;

struct Cell {
    int x, y, width;  // screen coordinates of an 8-pixel-high band
};

// Names fill the left column from top to bottom, then the right one, 20 to each. Index 19 is at x
// 180, y 430; index 20 is at x 325, y 240; index 24 is at x 325, y 280. The index must be below
// shownNames, since the modulo would put index 40 on top of index 20.
Cell nameBand(int index) {
    return {windowLeft + (index < 20 ? 20 : 165), windowTop + 30 + 10 * (index % 20),
            nameCells * cellWidth};
}

Cell nameCell(int index, int cell) {
    Cell band = nameBand(index);
    return {band.x + cell * cellWidth, band.y, cellWidth};
}

// True as soon as one dot has the colour, so it tells that something was drawn in it, not what.
bool hasColor(const Frame& frame, Cell cell, int color) {
    for (int y = cell.y; y < cell.y + 8; ++y)
        for (int x = cell.x; x < cell.x + cell.width; ++x)
            if (frame.at(x, y) == color) return true;
    return false;
}

// The first cell is left out: "*" is drawn over a deleted name's first letter without
// erasing it, so that letter keeps the colour it had while highlighted.
std::vector<int> highlightedNames(const Frame& frame) {
    std::vector<int> found;
    for (int i = 0; i < shownNames; ++i) {
        Cell band = nameBand(i);
        if (hasColor(frame, {band.x + cellWidth, band.y, band.width - cellWidth}, highlightColor))
            found.push_back(i);
    }
    return found;
}

// A highlighted name is drawn in the other colour, so both colours count as drawn. The result is
// in index order, which lets callers compare it with upTo.
std::vector<int> drawnNames(const Frame& frame) {
    std::vector<int> found;
    for (int i = 0; i < shownNames; ++i)
        if (hasColor(frame, nameBand(i), nameColor) || hasColor(frame, nameBand(i), highlightColor))
            found.push_back(i);
    return found;
}

std::vector<int> upTo(int count) {
    std::vector<int> indices;
    for (int i = 0; i < count; ++i) indices.push_back(i);
    return indices;
}

// An index of -1, or one past the shown names such as 45, gives an empty list, which is what
// highlightedNames returns when no shown name is highlighted.
std::vector<int> highlightAt(int index) {
    return index >= 0 && index < shownNames ? std::vector<int>{index} : std::vector<int>{};
}

// A page's worth of text under the window, so that putting the page back means something.
std::string pageBody() {
    // With the name line that makeFiles puts first this makes 21 lines, short of the 28 that take
    // a later test to the page's end. The text therefore ends on its first page, and the beep
    // counts rest on that. The line numbers keep the lines distinct, so a page put back at the
    // wrong height would differ.
    std::string body;
    for (int line = 0; line < 20; ++line)
        body += "line " + std::to_string(line) + " of a page that reaches under the window\n";
    return body;
}

// Files f00, f01, ... (three digits from 100 files on), each beginning with its own name.
std::vector<std::string> makeFiles(const ScratchDir& dir, int count) {
    // The names are returned in byte order, so a file's index here is also its index in the
    // chooser's list, and the vector can be compared directly with dir.names(). Three digits keep
    // that true for 101 files: with two, f100 would sort between f10 and f11.
    std::vector<std::string> names;
    for (int i = 0; i < count; ++i) {
        char name[16];
        std::snprintf(name, sizeof name, count > 100 ? "f%03d" : "f%02d", i);
        dir.write(name, std::string("file ") + name + "\n" + pageBody());
        names.push_back(name);
    }
    return names;
}

// The indices refer to the list as passed in, so the names are collected first and erased
// afterwards. Erasing one by one would shift the later indices. Each index must be within the
// list.
std::vector<std::string> without(std::vector<std::string> names, const std::vector<int>& gone) {
    std::set<std::string> removed;
    for (int i : gone) removed.insert(names[i]);
    std::erase_if(names, [&](const std::string& name) { return removed.count(name) > 0; });
    return names;
}

// Opens the document, takes the banner's key and the page's "v", then `keys` go to the
// chooser (and to whatever follows it).
PelmRun runChooser(const ScratchDir& dir, const std::string& document, const std::string& keys) {
    PelmOptions options;
    options.args = {document};
    // The string's length is what counts, not a terminating zero, because extended keys contain
    // zero bytes.
    options.keys = "xv" + keys;
    PelmRun run = runPelm(dir, options);
    // A run is meant to end by using up its keys while pelm waits for another one. Keys that make
    // the program quit by itself fail here, so a test's string must leave it waiting.
    EXPECT_EQ(run.status, 3) << run.err;
    EXPECT_NE(run.err.find("pelm: out of keys"), std::string::npos) << run.err;
    // One frame comes before the first key and one after each byte. This ties the frame numbers
    // used by the tests to positions in their key strings; if it fails, later checks may look at
    // the wrong picture.
    EXPECT_EQ(run.frames.size(), options.keys.size() + 1);
    return run;
}

// A run that opens the chooser and goes back to the page has two: one at the end of the banner and
// one at the end of the document. Opening another file adds at least one more, which is how tests
// tell a reload from a page that was put back.
long beeps(const PelmRun& run) {
    return std::count(run.out.begin(), run.out.end(), '\a');
}

// The string is built by length because a literal such as "\0P" converted to std::string would
// stop at its first byte and come out empty.
std::string extended(char scanCode) {
    return std::string(1, '\0') + scanCode;
}

struct MoveCase {
    // This becomes part of the test's name, where gtest accepts only ASCII letters, digits and
    // underscores, and no two cases of one list may share it.
    const char* what;
    int fileCount;
    int documentIndex;  // the highlight at opening when it is listed and shown
    std::string keys;
    int highlight;  // after the keys
};

class ChooserMoves : public testing::TestWithParam<MoveCase> {};

// Opens the document at documentIndex, so that the chooser starts on it, and compares the
// highlight before and after the keys. The folder is checked as well, since moving must not delete
// anything.
TEST_P(ChooserMoves, HighlightLandsOnTheExpectedName) {
    const MoveCase& c = GetParam();
    ScratchDir dir;
    std::vector<std::string> names = makeFiles(dir, c.fileCount);
    PelmRun run = runChooser(dir, names[c.documentIndex], c.keys);

    const Frame& opened = run.frames.at(chooserFrame);
    EXPECT_EQ(drawnNames(opened), upTo(std::min(c.fileCount, shownNames)));
    // The list holds 100 names, so index 100 is not in it. Index 45 is listed but not shown;
    // highlightAt turns both into no visible highlight.
    bool listed = c.documentIndex < 100;
    EXPECT_EQ(highlightedNames(opened), highlightAt(listed ? c.documentIndex : -1));
    EXPECT_EQ(highlightedNames(run.frames.back()), highlightAt(c.highlight));
    EXPECT_EQ(dir.names(), names);
}

// The letters H, P, K and M act as up, down, left and right, as do the same codes after a zero
// byte. Left and right move by 20: from 24 left gives 4, while from 10 right gives 30, which is
// held to the last name, 24. In ExtendedArrowKeys the highlight goes 3, 4, 5, then 25, held to 24.
// With 45 files the limit is the last shown name, 39, and from an unshown 45 even "up" lands
// there. From an unlisted document the first arrow, whichever it is, goes to name 0.
INSTANTIATE_TEST_SUITE_P(
    Keys, ChooserMoves,
    testing::Values(MoveCase{"RightClampedToLastOf15", 15, 3, "M", 14},
                    MoveCase{"RightFromAnyOf20GoesToLast", 20, 5, "M", 19},
                    MoveCase{"RightClampedToLastOf25", 25, 10, "M", 24},
                    MoveCase{"LeftFromRightColumn", 25, 24, "K", 4},
                    MoveCase{"LeftInLeftColumnStays", 25, 2, "K", 2},
                    MoveCase{"RightInRightColumnStays", 25, 22, "M", 22},
                    MoveCase{"UpOnFirstStays", 25, 0, "H", 0},
                    MoveCase{"DownOnLastStays", 25, 24, "P", 24},
                    MoveCase{"DownRunsIntoRightColumn", 25, 19, "P", 20},
                    MoveCase{"UpRunsBackIntoLeftColumn", 25, 20, "H", 19},
                    MoveCase{"ExtendedArrowKeys", 25, 3,
                             extended('P') + extended('P') + extended('M'), 25 - 1},
                    MoveCase{"OtherKeysChangeNothing", 25, 5, "xq?", 5},
                    MoveCase{"FortyOfMoreReachableNoFurther", 45, 0, std::string(40, 'P'), 39},
                    MoveCase{"RightToFortiethOfMore", 45, 19, "M", 39},
                    MoveCase{"UnshownHighlightComesToLastShown", 50, 45, "H", 39},
                    MoveCase{"UnlistedFirstArrowGoesToFirstName", 101, 100, "P", 0},
                    MoveCase{"UnlistedThenArrowsAct", 101, 100, "PP", 1},
                    MoveCase{"UnlistedFirstRightGoesToFirstName", 101, 100, "M", 0}),
    [](const testing::TestParamInfo<MoveCase>& info) { return info.param.what; });

struct DeleteCase {
    const char* what;
    int fileCount;
    int documentIndex;
    std::string keys;
    // Indices in the listing as it was when the chooser opened. A deleted name keeps its place
    // there, so a second deletion does not shift the numbers.
    std::vector<int> deleted;
    int highlight;
};

class ChooserDeletes : public testing::TestWithParam<DeleteCase> {};

// Two things must agree: the folder has lost exactly the expected files, and each of their names
// has gained a mark in the window.
TEST_P(ChooserDeletes, RemovesOnlyTheHighlightedFilesAndMarksThem) {
    const DeleteCase& c = GetParam();
    ScratchDir dir;
    std::vector<std::string> names = makeFiles(dir, c.fileCount);
    PelmRun run = runChooser(dir, names[c.documentIndex], c.keys);

    EXPECT_EQ(dir.names(), without(names, c.deleted));
    const Frame& before = run.frames.at(chooserFrame);
    const Frame& after = run.frames.back();
    EXPECT_EQ(highlightedNames(after), highlightAt(c.highlight));
    for (int i : c.deleted) {
        // "*" is drawn over the first letter, which stays.
        Cell first = nameCell(i, 0);
        int added = 0;
        for (int y = first.y; y < first.y + 8; ++y)
            for (int x = first.x; x < first.x + first.width; ++x) {
                // Only drawn against undrawn is compared, not the colour itself: a name deleted
                // after the highlight moved to it, such as index 2 in TwoInARow, has changed
                // colour since the first frame.
                if (before.at(x, y) != fillColor) {
                    EXPECT_NE(after.at(x, y), fillColor) << "name " << i << " at " << x << "," << y;
                }
                // Counts the dots that were background and are not any more. The letter alone adds
                // none, so a count above zero means that something was drawn over it.
                added += before.at(x, y) == fillColor && after.at(x, y) != fillColor;
            }
        EXPECT_GT(added, 0) << "no mark on name " << i;
    }
}

// Deleting moves the highlight to the next name, except on the last one: "dd" from 1 removes 1 and
// 2 and ends on 3, while "dd" from 4 of 5 removes 4 and stays there, the second key finding it
// already gone. From an unshown or unlisted document "d" deletes nothing and just brings the
// highlight to a shown name, 39 or 0.
INSTANTIATE_TEST_SUITE_P(
    Keys, ChooserDeletes,
    testing::Values(DeleteCase{"LastNameKeepsHighlight", 5, 4, "d", {4}, 4},
                    DeleteCase{"OtherNameMovesHighlightOn", 5, 1, "d", {1}, 2},
                    DeleteCase{"UpperCaseD", 5, 1, "D", {1}, 2},
                    DeleteCase{"F10DeletesLikeD", 5, 1, extended('D'), {1}, 2},
                    DeleteCase{"TwoInARow", 5, 1, "dd", {1, 2}, 3},
                    DeleteCase{"TheDocumentItself", 5, 0, "d", {0}, 1},
                    DeleteCase{"LastNameTwice", 5, 4, "dd", {4}, 4},
                    DeleteCase{"NeverAnUnshownName", 50, 45, "d", {}, 39},
                    DeleteCase{"NothingWhileNothingHighlighted", 101, 100, "d", {}, 0}),
    [](const testing::TestParamInfo<DeleteCase>& info) { return info.param.what; });

// The name f04 with "*" over its first letter reads "*04", which here is also a real file. The
// highlight stays on f04, the last name, so the second "d" acts on the marked entry and must not
// remove the file that the mark happens to spell.
TEST(ChooserDeletesEntry, ASecondDeleteLeavesAFileNamedLikeTheMark) {
    ScratchDir dir;
    std::vector<std::string> names = makeFiles(dir, 5);
    dir.write("*04", "a file that only looks like a deleted name\n");
    PelmRun run = runChooser(dir, "f04", "dd");
    EXPECT_EQ(dir.names(), (std::vector<std::string>{"*04", "f00", "f01", "f02", "f03"}));
}

struct EscapeCase {
    const char* what;
    std::string keys;
    std::vector<int> deleted;
};

class ChooserEscape : public testing::TestWithParam<EscapeCase> {};

// The first comparison shows that the window really changed the picture; without it the second
// would also pass if the chooser had never opened. Two beeps mean that the page was put back
// without the document being read to its end again.
TEST_P(ChooserEscape, PutsThePageBackExactly) {
    const EscapeCase& c = GetParam();
    ScratchDir dir;
    std::vector<std::string> names = makeFiles(dir, 12);
    PelmRun run = runChooser(dir, names[3], c.keys);
    EXPECT_FALSE(samePicture(run.frames.at(chooserFrame), run.frames.at(pageFrame)));
    EXPECT_TRUE(samePicture(run.frames.back(), run.frames.at(pageFrame)));
    EXPECT_EQ(beeps(run), 2);
    EXPECT_EQ(dir.names(), without(names, c.deleted));
}

INSTANTIATE_TEST_SUITE_P(Keys, ChooserEscape,
                         testing::Values(EscapeCase{"AtOnce", "\x1b", {}},
                                         EscapeCase{"AfterMoves", "PPM\x1b", {}},
                                         EscapeCase{"AfterDeletingTheNameAbove", "Hd\x1b", {2}}),
                         [](const testing::TestParamInfo<EscapeCase>& info) {
                             return info.param.what;
                         });

// The page expected after Enter comes from a separate run that opens the chosen file directly. In
// the main run three downs reach index 3, Enter gives frame chooserFrame + 4, and the final "v"
// opens the chooser again with the highlight on 3. The third beep is the end of the new file.
TEST(ChooserEnter, ShowsTheChosenFileAndReopensOnTheSameIndex) {
    ScratchDir dir;
    std::vector<std::string> names = makeFiles(dir, 10);
    PelmOptions options;
    options.args = {names[3]};
    options.keys = "x";
    PelmRun direct = runPelm(dir, options);

    PelmRun run = runChooser(dir, names[0], "PPP\rv");
    const Frame& shown = run.frames.at(chooserFrame + 4);
    EXPECT_TRUE(samePicture(shown, direct.frames.at(pageFrame)));
    EXPECT_EQ(highlightedNames(run.frames.back()), std::vector<int>{3});
    EXPECT_EQ(beeps(run), 3);
    EXPECT_EQ(dir.names(), names);
}

// After three downs "d" removes index 3 and the highlight goes on to 4, which Enter opens. The new
// listing is f00, f01, f02 and f04, so the remembered 4 is past its end and nothing is
// highlighted. Up then counts from the last name, 3, and lands on 2. Six keys come before the
// reopened window, hence chooserFrame + 6.
TEST(ChooserEnter, ChosenIndexBeyondAShorterListingActsFromTheLastName) {
    ScratchDir dir;
    std::vector<std::string> names = makeFiles(dir, 5);
    // Delete f03, choose f04 (index 4); the next listing has four names.
    PelmRun run = runChooser(dir, names[0], "PPPd\rvH");
    EXPECT_EQ(dir.names(), without(names, {3}));
    const Frame& reopened = run.frames.at(chooserFrame + 6);
    EXPECT_EQ(drawnNames(reopened), upTo(4));
    EXPECT_EQ(highlightedNames(reopened), std::vector<int>{});
    EXPECT_EQ(highlightedNames(run.frames.back()), std::vector<int>{2});
}

// Down and "d" remove index 1 and leave the highlight on 2; up goes back to the deleted name,
// which is still in the list, so Enter tries to open a file that is gone.
TEST(ChooserEnter, AJustDeletedFileBeepsOnceAndShowsPageOne) {
    ScratchDir dir;
    std::vector<std::string> names = makeFiles(dir, 5);
    PelmRun run = runChooser(dir, names[0], "PdH\r");
    EXPECT_EQ(dir.names(), without(names, {1}));
    // Banner, end of the page, the failed open, end of the page shown again.
    EXPECT_EQ(beeps(run), 4);
    EXPECT_TRUE(samePicture(run.frames.back(), run.frames.at(pageFrame)));
}

// The file is chosen at the page's end, inside the line break before the old text's last
// line: that line's first glyph is drawn, then the chosen file replaces the text, so the old
// text never reaches its end and waits there.
TEST(ChooserEnter, ShowsTheChosenFileWhereTheOldTextEndsInALineOfGlyphs) {
    ScratchDir dir;
    std::string document;
    // The last of these line breaks has to be the one that reaches the page's end, while the
    // glyphs after it are still unread. Adding or removing lines would move the wait for a key
    // elsewhere, and the case would no longer be tested.
    for (int line = 0; line < 28; ++line) document += "a\n";
    dir.write("doc.txt", document + gb("啊阿"));
    dir.write("new.txt", "NEW\n");
    PelmOptions options;
    options.args = {"new.txt"};
    options.keys = "x";
    PelmRun direct = runPelm(dir, options);

    PelmRun run = runChooser(dir, "doc.txt", "P\r");
    EXPECT_TRUE(samePicture(run.frames.back(), direct.frames.at(pageFrame)));
}

struct ListingCase {
    const char* what;
    std::string document;
    long beeps;  // 3: Enter reloaded the document; 2: nothing chosen, the page put back
};

class ChooserListing : public testing::TestWithParam<ListingCase> {};

// Name 99 is not shown, but Enter as the first key chooses it; name 100 is not listed.
TEST_P(ChooserListing, HoldsTheFirstHundredNamesInByteOrder) {
    const ListingCase& c = GetParam();
    ScratchDir dir;
    std::vector<std::string> names = makeFiles(dir, 101);
    PelmRun run = runChooser(dir, c.document, "\r");
    EXPECT_EQ(highlightedNames(run.frames.at(chooserFrame)), std::vector<int>{});
    EXPECT_EQ(drawnNames(run.frames.at(chooserFrame)), upTo(shownNames));
    EXPECT_EQ(beeps(run), c.beeps);
    EXPECT_TRUE(samePicture(run.frames.back(), run.frames.at(pageFrame)));
    EXPECT_EQ(dir.names(), names);
}

INSTANTIATE_TEST_SUITE_P(Limit, ChooserListing,
                         testing::Values(ListingCase{"HundredthNameChosen", "f099", 3},
                                         ListingCase{"HundredAndFirstNotListed", "f100", 2}),
                         [](const testing::TestParamInfo<ListingCase>& info) {
                             return info.param.what;
                         });

// Both extra names sort before f00. If either were listed, a fourth name would be drawn and the
// highlight would move from index 1 to 2.
TEST(ChooserListing, SkipsDotNamesAndFolders) {
    ScratchDir dir;
    std::vector<std::string> names = makeFiles(dir, 3);
    dir.write(".hidden", "x\n");
    // An assertion, because without the folder the rest would pass and prove nothing about
    // folders.
    ASSERT_EQ(::mkdir((dir.path() + "/a-folder").c_str(), 0700), 0);
    PelmRun run = runChooser(dir, names[1], "");
    EXPECT_EQ(drawnNames(run.frames.at(chooserFrame)), upTo(3));
    EXPECT_EQ(highlightedNames(run.frames.at(chooserFrame)), std::vector<int>{1});
}

// The second "v" is the third key, so the empty window is frame chooserFrame + 3, and the three
// frames after it belong to P, d and M. The page can still be put back although its file no longer
// exists. In the key string "\x1b" ends at the "v"; a following hex digit, such as "d", would be
// taken as part of the escape.
TEST(ChooserEmptyList, KeysDoNothingAndEnterPutsThePageBack) {
    ScratchDir dir;
    dir.write("only", "the only file\n" + pageBody());
    // Delete the document, close, open again on an empty folder.
    PelmRun run = runChooser(dir, "only", "d\x1bvPdM\r");
    EXPECT_EQ(dir.names(), std::vector<std::string>{});
    const Frame& empty = run.frames.at(chooserFrame + 3);
    EXPECT_EQ(drawnNames(empty), std::vector<int>{});
    for (size_t i = chooserFrame + 4; i < chooserFrame + 7; ++i)
        EXPECT_TRUE(samePicture(run.frames.at(i), empty)) << "frame " << i;
    EXPECT_TRUE(samePicture(run.frames.back(), run.frames.at(pageFrame)));
    EXPECT_EQ(beeps(run), 2);
}

// The second file's name is literally the 17 letters and tilde that the first should be cut to, so
// the two bands must match dot for dot. The document is the third name and holds the highlight,
// which keeps both bands in the same colour. Two ups then reach the long name.
TEST(ChooserLongName, DrawnAsSeventeenBytesAndTildeButOpenedWhole) {
    ScratchDir dir;
    const std::string longName = "abcdefghijklmnopqrstuvw";
    const std::string shortName = "abcdefghijklmnopq~";  // what the long one should look like
    dir.write(longName, "the file with the long name\n" + pageBody());
    dir.write(shortName, "eighteen bytes\n");
    dir.write("doc", "document\n" + pageBody());
    // Byte order: the long name, the eighteen-byte one, doc.
    PelmRun run = runChooser(dir, "doc", "HH\r");

    const Frame& opened = run.frames.at(chooserFrame);
    EXPECT_EQ(highlightedNames(opened), std::vector<int>{2});
    Cell longBand = nameBand(0), shortBand = nameBand(1);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < longBand.width; ++x)
            ASSERT_EQ(opened.at(longBand.x + x, longBand.y + y),
                      opened.at(shortBand.x + x, shortBand.y + y))
                << x << "," << y;
    // The gap to the right column is the single dot column x 324. Anything but background there
    // means that the name was drawn wider than its 18 cells.
    for (int y = longBand.y; y < longBand.y + 8; ++y)
        for (int x = longBand.x + longBand.width; x < nameBand(20).x; ++x)
            ASSERT_EQ(opened.at(x, y), fillColor) << x << "," << y;

    // Opened under its whole name: no failed open, the other file's page.
    EXPECT_EQ(beeps(run), 3);
    EXPECT_FALSE(samePicture(run.frames.back(), run.frames.at(pageFrame)));
}

struct CaseFindCase {
    const char* what;
    std::vector<std::string> names;  // besides the filler names
    int fillers;                     // a00, a01, ... between them in byte order
    std::string document;
    int highlight;
};

class ChooserFindsDocument : public testing::TestWithParam<CaseFindCase> {};

// Upper case sorts before lower case in byte order. With 98 fillers ALPHA is 0, ZDOC is 1, a00 to
// a97 take 2 to 99, and zdoc would be 100, outside the list, so ZDOC is highlighted. With BOOK and
// Book at 0 and 1 the first match wins, 0. Without fillers book is listed at 1 and is preferred to
// BOOK at 0.
TEST_P(ChooserFindsDocument, ExactNameFirstElseIgnoringCase) {
    const CaseFindCase& c = GetParam();
    ScratchDir dir;
    // Names that differ only in case have to be separate files, so the scratch folder must be on a
    // case-sensitive file system.
    for (const std::string& name : c.names) dir.write(name, name + "\n" + pageBody());
    for (int i = 0; i < c.fillers; ++i) {
        char name[16];
        std::snprintf(name, sizeof name, "a%02d", i);
        dir.write(name, "filler\n");
    }
    PelmRun run = runChooser(dir, c.document, "");
    EXPECT_EQ(highlightedNames(run.frames.at(chooserFrame)), std::vector<int>{c.highlight});
}

// Upper-case names sort first, so 98 fillers push the lower-case document out of the
// first hundred and only its other-case twins are listed.
INSTANTIATE_TEST_SUITE_P(
    Names, ChooserFindsDocument,
    testing::Values(
        CaseFindCase{"ExactBeforeOtherCase", {"BOOK", "book"}, 0, "book", 1},
        CaseFindCase{"OtherCaseWhenExactNotListed", {"ALPHA", "ZDOC", "zdoc"}, 98, "zdoc", 1},
        CaseFindCase{"FirstOfSeveralOtherCases", {"BOOK", "Book", "book"}, 98, "book", 0}),
    [](const testing::TestParamInfo<CaseFindCase>& info) { return info.param.what; });

TEST(ChooserHeader, FolderPathCentredAndShortenedToNineteenBytes) {
    ScratchDir dir;
    std::vector<std::string> names = makeFiles(dir, 3);
    PelmRun run = runChooser(dir, names[0], "");
    char resolved[4096];
    // The header is expected to show the path with symbolic links resolved, which may differ in
    // length from dir.path(), and the expected position depends on that length.
    ASSERT_NE(::realpath(dir.path().c_str(), resolved), nullptr);
    size_t length = std::min<size_t>(std::string(resolved).size(), 19);
    // The text starts 5 dots per byte left of the window's middle, x 315, while each byte is 8
    // dots wide. For 19 bytes that is x 220 up to, but not including, 372.
    int left = windowLeft + 155 - 5 * static_cast<int>(length);
    int right = left + 8 * static_cast<int>(length);

    const Frame& opened = run.frames.at(chooserFrame);
    // If no dot of the text is found these starting values remain, and they fail the checks below
    // instead of passing by accident.
    int first = 640, last = -1;
    for (int y = windowTop + 7; y < windowTop + 15; ++y)
        for (int x = windowLeft; x < windowLeft + 311; ++x)
            if (opened.at(x, y) == nameColor && x != windowLeft && x != windowLeft + 310) {
                first = std::min(first, x);
                last = std::max(last, x);
            }
    // A letter need not touch the edges of its cell, so the outermost dots are only required to
    // lie within the first and the last cell. A path that was not shortened would run past the
    // right bound.
    EXPECT_GE(first, left);
    EXPECT_LT(first, left + 8);
    EXPECT_GE(last, right - 8);
    EXPECT_LT(last, right);
    // The separator below it.
    for (int x = windowLeft; x <= windowLeft + 310; ++x)
        ASSERT_EQ(opened.at(x, windowTop + 21), nameColor) << x;
}

}  // namespace
