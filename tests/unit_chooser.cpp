// The chooser window drawn in process and read back dot for dot against the 8x8 font:
// the folder header, its shortening, and names cut to fit their column.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "chooser/chooser.h"
#include "core/state.h"
#include "platform/window.h"
#include "platform/testhooks.h"
#include "support/program_end.h"
#include "support/scratch.h"
#include "support/text_dots.h"

namespace {

constexpr int windowLeft = 160;
constexpr int windowTop = 210;
constexpr int textColor = 14;
constexpr int fillColor = 5;

std::string resolved(const std::string& path) {
    char buffer[PATH_MAX];
    return realpath(path.c_str(), buffer) ? buffer : "";
}

// True when the window's cells from (x, y) show exactly `text` in `color`.
testing::AssertionResult showsText(int x, int y, const std::string& text, int color) {
    return ::showsText(screenPixels(), x, y, text, color, fillColor);
}

// Each test gets a folder of its own below /tmp as the current folder, and a fresh viewer.
class ChooserWindowTest : public testing::Test {
protected:
    void SetUp() override {
        base = resolved(scratch.path());
        char here[PATH_MAX];
        ASSERT_NE(getcwd(here, sizeof here), nullptr);
        previous = here;
        resetViewerState();
        resetGraphics();
        forceHeadless(true);
        setExitHandler(throwOnExit);
        ASSERT_EQ(initgraph(), 0);
    }

    void TearDown() override {
        releaseFileList();
        closegraph();
        setExitHandler(nullptr);
        EXPECT_EQ(chdir(previous.c_str()), 0);
    }

    // Makes `path` (below base) the current folder, holding the named empty files.
    void enter(const std::string& path, std::initializer_list<std::string> names) {
        enter(path, std::vector<std::string>(names));
    }
    void enter(const std::string& path, const std::vector<std::string>& names) {
        ASSERT_TRUE(path.empty() || mkdir(path.c_str(), 0700) == 0) << path;
        ASSERT_EQ(chdir(path.empty() ? base.c_str() : path.c_str()), 0);
        for (const std::string& name : names) std::ofstream(name) << "text\n";
    }

    // Enter on the name at `highlight`, which leaves the window on the screen.
    void chooseAt(int highlight) {
        files.selIndex = highlight;
        useHeadlessKeys("\r");
        files.fileCount = listDirectory();
        EXPECT_EQ(chooseFile(), highlight);
    }

    ScratchDir scratch{"/tmp/pc"};  // short, for the header's cases
    std::string base;
    std::string previous;
};

TEST_F(ChooserWindowTest, HeaderIsTheFolderCentredAndShortenedPastNineteenBytes) {
    ASSERT_LE(base.size(), 17u) << "a /tmp that resolves this long leaves no room for the cases";
    struct Case {
        std::string path;
        std::string header;
    };
    std::string nineteen = base + "/" + std::string(18 - base.size(), 'n');
    std::string twenty = base + "/" + std::string(19 - base.size(), 'n');
    std::string deep = twenty + "/a-rather-long-folder-name";
    for (const Case& c : {Case{base, base}, Case{nineteen, nineteen},
                          Case{twenty, "..." + twenty.substr(twenty.size() - 16)},
                          Case{deep, "...long-folder-name"}}) {
        SCOPED_TRACE(c.path);
        enter(c.path == base ? "" : c.path, {"doc"});
        chooseAt(0);
        int x = windowLeft + 155 - 5 * static_cast<int>(c.header.size());
        EXPECT_TRUE(showsText(x, windowTop + 7, c.header, textColor));
    }
}

TEST_F(ChooserWindowTest, LongNamesEndInTildeAtTheirEighteenthByte) {
    enter("", {"abcdefghijklmnopqr", "abcdefghijklmnopqrs", "b"});
    chooseAt(2);
    EXPECT_TRUE(showsText(windowLeft + 20, windowTop + 30, "abcdefghijklmnopqr", textColor));
    EXPECT_TRUE(showsText(windowLeft + 20, windowTop + 40, "abcdefghijklmnopq~", textColor));
    EXPECT_TRUE(showsText(windowLeft + 20 + 18 * 8, windowTop + 40, "   ", textColor));
    EXPECT_STREQ(files.fileList[1], "abcdefghijklmnopqrs");
}

// The 8x8 cells cannot draw a Chinese name; the title names the highlighted entry in full
// and follows the highlight: UTF-8 as it is, GB18030 converted, the rest "?" a byte.
TEST_F(ChooserWindowTest, TheTitleNamesTheHighlightInFull) {
    const std::string down("\0P", 2);
    // In byte order: ASCII, GB18030, UTF-8, neither.
    enter("", {"doc.txt", "\xc8\xfd\xcc\xe5.txt", "三体.txt", "\xff\x80x.txt"});
    struct Case {
        std::string keys;
        std::string title;
    };
    for (const Case& c :
         {Case{"", "pelm - choose (0 of 4)"}, Case{down, "pelm - choose: doc.txt (1 of 4)"},
          Case{down + down, "pelm - choose: 三体.txt (2 of 4)"},
          Case{down + down + down, "pelm - choose: 三体.txt (3 of 4)"},
          Case{down + down + down + down, "pelm - choose: ??x.txt (4 of 4)"},
          // Deleted, marked as on the screen; the highlight stays on it.
          Case{down + down + down + down + "d", "pelm - choose: *??x.txt (4 of 4)"}}) {
        SCOPED_TRACE(c.title);
        files.selIndex = -1;
        files.fileCount = listDirectory();
        useHeadlessKeys(c.keys);
        EXPECT_THROW(chooseFile(), ProgramEnded);  // the keys ran out with the chooser open
        EXPECT_EQ(windowTitle(), c.title);
        releaseFileList();
    }
}

// A folder of more names than the window shows: the title counts what it shows, before the
// first key as after it.
TEST_F(ChooserWindowTest, TheTitleCountsTheNamesShown) {
    std::vector<std::string> names;
    for (int i = 1; i <= 45; ++i) names.push_back("f" + std::to_string(100 + i) + ".txt");
    enter("", names);
    struct Case {
        int current;  // selIndex
        std::string keys;
        std::string title;
    };
    const std::string down("\0P", 2);
    for (const Case& c : {Case{-1, "", "pelm - choose (0 of 40)"},
                          Case{-1, down, "pelm - choose: f101.txt (1 of 40)"},
                          // Past the names shown, it is what Enter opens: named all the same.
                          Case{43, "", "pelm - choose: f144.txt (44 of 45)"},
                          Case{43, down, "pelm - choose: f140.txt (40 of 40)"}}) {
        SCOPED_TRACE(c.title);
        files.selIndex = c.current;
        files.fileCount = listDirectory();
        useHeadlessKeys(c.keys);
        EXPECT_THROW(chooseFile(), ProgramEnded);
        EXPECT_EQ(windowTitle(), c.title);
        releaseFileList();
    }
}

}  // namespace
