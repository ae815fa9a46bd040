// The platform seen from outside: frames at every key wait, the end of the keys, displays
// that cannot open, package data found from any folder, and a real window under Xvfb.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "support/run_pelm.h"

namespace {

constexpr uint32_t defaultPalette[16] = {
    0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA, 0xAA5500, 0xAAAAAA,
    0x555555, 0x5555FF, 0x55FF55, 0x55FFFF, 0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF,
};

constexpr char escape = 27;

// A folder with a one-page document and a banner of its own, so that frames and keys do
// not depend on the bundled banner.
void writeDocument(const ScratchDir& dir)
{
    dir.write("pelm.def", gb("中文") + "\r\n");
    dir.write("doc.txt", "Every key wait leaves a frame.\r\n" + gb("中文") + "\r\n");
}

// pelm doc.txt with these keys.
PelmOptions viewDocument(const std::string& keys)
{
    PelmOptions options;
    options.args = {"doc.txt"};
    options.keys = keys;
    return options;
}

bool hasPixel(const Frame& frame, int color)
{
    for (uint8_t value : frame.pixels)
        if (value == color)
            return true;
    return false;
}

bool startsWith(const std::string& text, const std::string& prefix)
{
    return text.compare(0, prefix.size(), prefix) == 0;
}

std::string readFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

TEST(PlatformFrames, OneFramePerKeyWaitWithTheBackgroundAsEntryZero)
{
    ScratchDir dir;
    writeDocument(dir);
    // Banner wait, page wait ("2"), the count's second key ("c"), the wait after the
    // background change (Esc).
    PelmRun run = runPelm(dir, viewDocument(std::string("x2c") + escape));
    EXPECT_EQ(run.status, 1) << run.err;
    ASSERT_EQ(run.frames.size(), 4u);

    const uint32_t expectedEntryZero[4] = {defaultPalette[3], defaultPalette[3], defaultPalette[3],
                                           defaultPalette[5]};
    for (size_t i = 0; i < run.frames.size(); ++i) {
        SCOPED_TRACE("frame " + std::to_string(i + 1));
        EXPECT_EQ(run.frames[i].palette[0], expectedEntryZero[i]);
        for (int entry = 1; entry < 16; ++entry)
            EXPECT_EQ(run.frames[i].palette[entry], defaultPalette[entry]) << "entry " << entry;
    }
    // The background changes what value 0 looks like; no pixel changes with it.
    EXPECT_EQ(run.frames[3].pixels, run.frames[1].pixels);
    EXPECT_TRUE(hasPixel(run.frames[1], 1)) << "the page's text in colour 1";
}

TEST(PlatformFrames, FolderIsMadeWhenMissing)
{
    ScratchDir dir, elsewhere;
    writeDocument(dir);
    std::string frames = elsewhere.path() + "/new";
    PelmOptions options = viewDocument(std::string("x") + escape);
    options.env["PELM_FRAMES"] = frames;
    options.frames = false;
    PelmRun run = runPelm(dir, options);
    EXPECT_EQ(run.status, 1) << run.err;
    EXPECT_EQ(elsewhere.names(), std::vector<std::string>{"new"});
    EXPECT_NO_THROW(readFrame(frames + "/000002.png"));
}

struct OutOfKeysCase {
    const char* name;
    std::string keys;
    bool fromStdin;
    size_t frames;
};

void PrintTo(const OutOfKeysCase& c, std::ostream* os) { *os << c.name; }

class PlatformOutOfKeys : public testing::TestWithParam<OutOfKeysCase> {};

TEST_P(PlatformOutOfKeys, PendingFrameThenStatusThree)
{
    const OutOfKeysCase& c = GetParam();
    ScratchDir dir;
    writeDocument(dir);
    PelmOptions options = viewDocument(c.keys);
    if (c.fromStdin)
        options.env["PELM_KEYS"] = "";  // removed: the same bytes arrive on standard input
    PelmRun run = runPelm(dir, options);
    EXPECT_EQ(run.status, 3);
    EXPECT_EQ(run.err, "pelm: out of keys\n");
    EXPECT_EQ(run.frames.size(), c.frames);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PlatformOutOfKeys,
    testing::Values(OutOfKeysCase{"NoKeysAtAll", "", false, 1},
                    OutOfKeysCase{"KeysEndAtThePage", "x", false, 2},
                    OutOfKeysCase{"StandardInputEnds", "x", true, 2}),
    [](const testing::TestParamInfo<OutOfKeysCase>& info) { return std::string(info.param.name); });

struct StartFailure {
    const char* name;
    std::map<std::string, std::string> env;  // "@" stands for the scratch folder
    std::string errPrefix;                   // "@" likewise
    std::string errSuffix;
};

std::string atFolder(std::string text, const std::string& folder)
{
    for (size_t at = text.find('@'); at != std::string::npos; at = text.find('@', at + folder.size()))
        text.replace(at, 1, folder);
    return text;
}

void PrintTo(const StartFailure& c, std::ostream* os) { *os << c.name; }

class PlatformStartFails : public testing::TestWithParam<StartFailure> {};

TEST_P(PlatformStartFails, ClearMessageAndStatusOne)
{
    const StartFailure& c = GetParam();
    ScratchDir dir;
    writeDocument(dir);
    PelmOptions options = viewDocument(std::string("x") + escape);
    options.frames = false;
    for (const auto& [name, value] : c.env)
        options.env[name] = atFolder(value, dir.path());
    PelmRun run = runPelm(dir, options);
    EXPECT_EQ(run.status, 1);
    std::string prefix = atFolder(c.errPrefix, dir.path());
    EXPECT_TRUE(startsWith(run.err, prefix)) << run.err;
    EXPECT_TRUE(run.err.size() >= prefix.size() + c.errSuffix.size() &&
                run.err.compare(run.err.size() - c.errSuffix.size(), std::string::npos, c.errSuffix) == 0)
        << run.err;
    EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
}

const std::string windowAdvice = "; set PELM_VIDEO=headless to run without one\n";

INSTANTIATE_TEST_SUITE_P(
    Cases, PlatformStartFails,
    testing::Values(
        StartFailure{"FramesToARegularFile", {{"PELM_FRAMES", "@/doc.txt"}},
                     "pelm: cannot write frames to @/doc.txt: ", "\n"},
        StartFailure{"FramesInsideARegularFile", {{"PELM_FRAMES", "@/doc.txt/frames"}},
                     "pelm: cannot write frames to @/doc.txt/frames: ", "\n"},
        StartFailure{"KeyFileMissing", {{"PELM_KEYS", "@/no-such-keys"}},
                     "pelm: cannot read keys from @/no-such-keys: ", "\n"},
        StartFailure{"NoDisplayForTheWindow",
                     {{"PELM_VIDEO", "sdl"}, {"DISPLAY", ""}, {"WAYLAND_DISPLAY", ""},
                      {"SDL_VIDEODRIVER", "x11"}},
                     "pelm: cannot open a window: ", windowAdvice},
        StartFailure{"UnknownDisplay", {{"PELM_VIDEO", "vga"}},
                     "pelm: cannot open a window: ", windowAdvice}),
    [](const testing::TestParamInfo<StartFailure>& info) { return std::string(info.param.name); });

TEST(PlatformOutput, ClosedStandardOutputDoesNotKill)
{
    ScratchDir dir;
    writeDocument(dir);
    // No config here, so pelm writes its warning into the closed pipe.
    PelmOptions options = viewDocument(std::string("x") + escape);
    options.closeStdout = true;
    PelmRun run = runPelm(dir, options);
    EXPECT_EQ(run.status, 1) << run.err;
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(run.frames.size(), 2u);
}

struct PackageDataCase {
    const char* name;
    bool pelmHome;        // PELM_HOME at the built package data
    bool emptyPelmHome;   // PELM_HOME at an empty folder instead
    bool found;
};

void PrintTo(const PackageDataCase& c, std::ostream* os) { *os << c.name; }

class PlatformPackageData : public testing::TestWithParam<PackageDataCase> {};

TEST_P(PlatformPackageData, FoundFromAnyFolder)
{
    const PackageDataCase& c = GetParam();
    ScratchDir dir, empty;
    dir.write("doc.txt", "text\r\n");
    PelmOptions options = viewDocument(std::string("x") + escape);
    options.packageData = c.pelmHome;
    if (c.emptyPelmHome)
        options.env["PELM_HOME"] = empty.path();
    PelmRun run = runPelm(dir, options);
    EXPECT_EQ(run.status, 1);
    if (c.found) {
        ASSERT_EQ(run.frames.size(), 2u) << run.out << run.err;
        EXPECT_TRUE(hasPixel(run.frames[0], 4)) << "the banner in red";
        EXPECT_EQ(run.out.find("pelm.def is missing"), std::string::npos);
    } else {
        EXPECT_EQ(run.out, "pelm.def is missing, package not complete.\n");
        EXPECT_TRUE(run.frames.empty());
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PlatformPackageData,
    testing::Values(PackageDataCase{"ThroughPelmHome", true, false, true},
                    PackageDataCase{"BesideTheBinary", false, false, true},
                    PackageDataCase{"PelmHomeOverridesTheBinary", false, true, false}),
    [](const testing::TestParamInfo<PackageDataCase>& info) { return std::string(info.param.name); });

// The window itself: it opens under Xvfb at the largest whole scale, names the file, reaches
// its first key wait, and a quit request (SIGTERM comes to the window as a close) ends pelm
// as closing the window does.
TEST(PlatformWindow, OpensUnderXvfbAndClosesOnRequest)
{
    if (std::system("command -v xvfb-run >/dev/null 2>&1 && command -v xwininfo >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "xvfb-run or xwininfo is not installed";
    ScratchDir dir, work;
    writeDocument(dir);
    std::string script =
        "unset PELM_KEYS PELM_SCALE WAYLAND_DISPLAY\n"
        "export SDL_VIDEODRIVER=x11 PELM_VIDEO=sdl PELM_BEEP=off PELM_HOME='" PELM_SHARE_DIR "'\n"
        "export PELM_FRAMES='" + work.path() + "/frames'\n"
        "cd '" + dir.path() + "' || exit 9\n"
        "'" PELM_BINARY "' doc.txt >'" + work.path() + "/out' 2>'" + work.path() + "/err' </dev/null &\n"
        "pid=$!\n"
        "for i in $(seq 300); do\n"
        "  [ -e \"$PELM_FRAMES/000001.png\" ] && xwininfo -root -tree 2>/dev/null | grep '\"pelm - doc.txt\"' >'" +
        work.path() + "/window' && break\n"
        "  sleep 0.1\n"
        "done\n"
        "kill -TERM $pid\n"
        "wait $pid\n"
        "echo $? >'" + work.path() + "/status'\n";
    work.write("script", script);
    std::string command = "xvfb-run -a -s '-screen 0 1600x1200x24' sh '" + work.path() + "/script' >/dev/null 2>&1";
    ASSERT_EQ(std::system(command.c_str()), 0);

    EXPECT_EQ(readFile(work.path() + "/status"), "1\n");
    std::string window = readFile(work.path() + "/window");
    EXPECT_NE(window.find("1280x960"), std::string::npos) << "scale 2 on a 1600 x 1200 screen: " << window;
    EXPECT_EQ(readFile(work.path() + "/err"), "");
    Frame banner = readFrame(work.path() + "/frames/000001.png");
    EXPECT_TRUE(hasPixel(banner, 4)) << "the banner in red";
}

}  // namespace
