// Faults from outside: short or vanished font files, a folder that cannot be listed, a
// document read short or too large for the memory at hand, a closed standard output. Most
// checks are differential: the faulty run against a run on the files as pelm should see them.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <unistd.h>

#include "support/documents.h"
#include "support/run_pelm.h"

namespace {

namespace fs = std::filesystem;

constexpr char escape = 27;
constexpr int cacheBytes = 143360;

std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

const std::string& bundledFont() {
    static const std::string bytes = readFile(PELM_SHARE_DIR "/ziku");
    return bytes;
}

testing::AssertionResult sameFrames(const PelmRun& a, const PelmRun& b) {
    if (a.frames.size() != b.frames.size())
        return testing::AssertionFailure()
               << a.frames.size() << " frames against " << b.frames.size();
    for (size_t i = 0; i < a.frames.size(); ++i)
        if (!samePicture(a.frames[i], b.frames[i]))
            return testing::AssertionFailure() << "frame " << i + 1 << " differs";
    return testing::AssertionSuccess();
}

PelmRun runKeys(const ScratchDir& dir, std::vector<std::string> args, const std::string& keys) {
    PelmOptions options;
    options.args = std::move(args);
    options.keys = keys;
    return runPelm(dir, options);
}

// --- Short font files ----------------------------------------------------------------------

struct ShortFontCase {
    const char* name;
    size_t length;  // bytes of the bundled font that the file keeps
};

void PrintTo(const ShortFontCase& c, std::ostream* os) {
    *os << c.name;
}

class FaultsShortFont : public testing::TestWithParam<ShortFontCase> {};

// A font cut short shows exactly what the whole font with zeros past the cut shows: the
// banner and the cache as much as the stream.
TEST_P(FaultsShortFont, DrawsWhatZerosPastTheCutWouldDraw) {
    const ShortFontCase& c = GetParam();
    const std::string& whole = bundledFont();
    ASSERT_GT(whole.size(), size_t(cacheBytes + 4096)) << "the bundled font is too short";
    std::string cut = whole.substr(0, c.length);
    std::string padded = cut + std::string(whole.size() - cut.size(), '\0');

    // Glyphs on both sides of every cut: the first ones, the cache's end, the stream's start.
    std::string banner = codes(0, 12) + "\r\n" + codes(4470, 4479) + codes(4480, 4500);
    std::string document = codes(0, 12) + "\r\n" + codes(4470, 4500) + "\r\n" + codes(7400, 7425);
    PelmRun runs[2];
    for (int i = 0; i < 2; ++i) {
        ScratchDir dir;
        dir.write("ziku", i == 0 ? cut : padded);
        dir.write("pelm.def", banner);
        dir.write("doc.txt", document);
        runs[i] = runKeys(dir, {"doc.txt"}, std::string(" ") + escape);
        EXPECT_EQ(runs[i].status, 1) << runs[i].err;
    }
    EXPECT_EQ(runs[0].frames.size(), 2u);
    EXPECT_TRUE(sameFrames(runs[0], runs[1]));
    EXPECT_EQ(runs[0].out, runs[1].out);
}

INSTANTIATE_TEST_SUITE_P(
    Faults, FaultsShortFont,
    testing::Values(ShortFontCase{"Empty", 0}, ShortFontCase{"InsideTheFirstGlyph", 17},
                    ShortFontCase{"InsideAGlyphOfTheCache", 32 * 5 + 9},
                    ShortFontCase{"InsideTheLastCachedGlyph", cacheBytes - 5},
                    ShortFontCase{"AtTheCachesEnd", cacheBytes},
                    ShortFontCase{"InsideAStreamGlyph", cacheBytes + 32 * 7 + 30}),
    [](const testing::TestParamInfo<ShortFontCase>& info) { return std::string(info.param.name); });

// --- The font file removed while pelm runs --------------------------------------------------

struct RemovedFontCase {
    const char* name;
    uintmax_t size;  // the font file's length: served from memory, or too big for that
};

void PrintTo(const RemovedFontCase& c, std::ostream* os) {
    *os << c.name;
}

class FaultsRemovedFont : public testing::TestWithParam<RemovedFontCase> {};

// pelm's own chooser deletes the font; the page drawn again afterwards still has every glyph,
// those of the stream too.
TEST_P(FaultsRemovedFont, PageDrawnAgainIsUnchanged) {
    const RemovedFontCase& c = GetParam();
    ScratchDir dir;
    dir.write("ziku", bundledFont());
    fs::resize_file(dir.path() + "/ziku", c.size);  // the glyphs stay; a longer file is sparse
    dir.write("doc.txt", codes(100, 110) + codes(5000, 5010) + codes(7420, 7425));
    // Banner, then the chooser: down to "ziku", delete it, close; then page 1 again.
    const std::string keys = std::string(
                                 " v\0\x50"
                                 "d",
                                 5) +
                             escape + "t" + escape;
    PelmRun run = runKeys(dir, {"doc.txt"}, keys);
    EXPECT_EQ(run.status, 1) << run.err;
    EXPECT_FALSE(dir.exists("ziku"));
    ASSERT_EQ(run.frames.size(), 8u) << run.err;
    EXPECT_TRUE(samePicture(run.frames[7], run.frames[1]));
}

INSTANTIATE_TEST_SUITE_P(Faults, FaultsRemovedFont,
                         testing::Values(RemovedFontCase{"HeldInMemory", 237632},
                                         RemovedFontCase{"ReadFromDisk", uintmax_t(65) << 20}),
                         [](const testing::TestParamInfo<RemovedFontCase>& info) {
                             return std::string(info.param.name);
                         });

// --- A folder that cannot be listed ---------------------------------------------------------

struct UnlistedFolderCase {
    const char* name;
    const char* script;  // enters a folder that cannot be listed before pelm runs
    bool needsNonRoot;   // root reads any folder whatever its mode
};

void PrintTo(const UnlistedFolderCase& c, std::ostream* os) {
    *os << c.name;
}

class FaultsUnlistedFolder : public testing::TestWithParam<UnlistedFolderCase> {};

// An empty chooser: keys but Enter and Esc do nothing (with a name listed, "d" would
// highlight it), Enter puts the page back, and pelm goes on.
TEST_P(FaultsUnlistedFolder, GivesAnEmptyChooser) {
    const UnlistedFolderCase& c = GetParam();
    if (c.needsNonRoot && geteuid() == 0) GTEST_SKIP() << "root lists a folder whatever its mode";
    ScratchDir dir;
    dir.write("doc.txt", codes(100, 140) + "\r\nabc");
    PelmOptions options;
    options.shellPrefix = c.script;
    options.args = {dir.path() + "/doc.txt"};
    options.keys = std::string(" vdx\r") + escape;
    PelmRun run = runPelm(dir, options);
    EXPECT_EQ(run.status, 1) << run.err;
    ASSERT_EQ(run.frames.size(), 6u) << run.err;
    EXPECT_FALSE(samePicture(run.frames[2], run.frames[1]));  // the window is shown
    EXPECT_TRUE(samePicture(run.frames[3], run.frames[2]));
    EXPECT_TRUE(samePicture(run.frames[4], run.frames[2]));
    EXPECT_TRUE(samePicture(run.frames[5], run.frames[1]));
}

INSTANTIATE_TEST_SUITE_P(
    Faults, FaultsUnlistedFolder,
    testing::Values(UnlistedFolderCase{"RemovedUnderPelm", "mkdir gone && cd gone && rmdir ../gone",
                                       false},
                    UnlistedFolderCase{"WithoutReadPermission",
                                       "mkdir locked && cd locked && chmod 0 .", true}),
    [](const testing::TestParamInfo<UnlistedFolderCase>& info) {
        return std::string(info.param.name);
    });

// --- A document read short -------------------------------------------------------------------

// A file that says it is longer than what can be read from it (sysfs gives 4096 and a few
// bytes): the rest is zeros, shown as nothing, and nothing else goes wrong.
TEST(FaultsShortRead, RestOfTheDocumentIsZeros) {
    const std::string source = "/sys/devices/system/cpu/online";
    std::error_code error;
    uintmax_t claimed = fs::file_size(source, error);
    std::string readable = readFile(source);
    if (error || readable.empty() || claimed <= readable.size())
        GTEST_SKIP() << source << " does not read short here";
    const std::string keys = std::string(" ") + escape;
    ScratchDir dir;
    dir.write("zeros.txt", readable + std::string(claimed - readable.size(), '\0'));
    PelmRun faulty = runKeys(dir, {source}, keys);
    PelmRun model = runKeys(dir, {"zeros.txt"}, keys);
    EXPECT_EQ(faulty.status, 1) << faulty.err;
    EXPECT_EQ(faulty.out, model.out);
    EXPECT_EQ(faulty.err, model.err);
    EXPECT_TRUE(sameFrames(faulty, model));
}

// --- A document too large for the memory at hand --------------------------------------------

struct NoMemoryCase {
    const char* name;
    std::vector<std::string> args;
    std::string keys;
};

void PrintTo(const NoMemoryCase& c, std::ostream* os) {
    *os << c.name;
}

class FaultsNoMemory : public testing::TestWithParam<NoMemoryCase> {};

// Under 256 MB of address space a 1 GB document cannot be held, at start or when chosen.
TEST_P(FaultsNoMemory, SaysTooLargeToLoadAndEnds) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "AddressSanitizer cannot run under an address-space limit";
#endif
    const NoMemoryCase& c = GetParam();
    ScratchDir dir;
    dir.write("big.txt", "");
    fs::resize_file(dir.path() + "/big.txt", uintmax_t(1) << 30);  // sparse
    dir.write("doc.txt", "abc");
    PelmOptions options;
    options.args = c.args;
    options.keys = c.keys;
    options.addressSpaceLimit = size_t(256) << 20;
    PelmRun run = runPelm(dir, options);
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, "pelm: big.txt: too large to load\n");
}

INSTANTIATE_TEST_SUITE_P(
    Faults, FaultsNoMemory,
    testing::Values(NoMemoryCase{"AtStart", {"big.txt"}, ""},
                    // The chooser lists big.txt above doc.txt: up, Enter.
                    NoMemoryCase{"WhenChosen", {"doc.txt"}, std::string(" v\0\x48\r", 5)}),
    [](const testing::TestParamInfo<NoMemoryCase>& info) { return std::string(info.param.name); });

// --- A closed standard output ---------------------------------------------------------------

struct ClosedOutputCase {
    const char* name;
    bool config;
};

void PrintTo(const ClosedOutputCase& c, std::ostream* os) {
    *os << c.name;
}

class FaultsClosedOutput : public testing::TestWithParam<ClosedOutputCase> {};

// Descriptor 1 closed, not a pipe: the files pelm opens may get it, and none of them may
// receive a message or a beep. The run looks like one with its output open.
TEST_P(FaultsClosedOutput, WorksAndWritesIntoNoFile) {
    const ClosedOutputCase& c = GetParam();
    const std::string config = "ziku\n16\n0\n2\n0\n2\n0\n1\n3\n1\n";
    const std::string document = codes(100, 200) + codes(5000, 5100) + "\r\nabc\r\n";
    const std::string keys = std::string(" \rbv\x1b?x") + escape;
    ScratchDir dir;
    dir.write("doc.txt", document);
    if (c.config) dir.write("config", config);
    PelmOptions closing;
    closing.args = {"doc.txt"};
    closing.keys = keys;
    closing.shellPrefix = "exec 1>&-";
    PelmRun closed = runPelm(dir, closing);
    PelmRun open = runKeys(dir, {"doc.txt"}, keys);
    EXPECT_EQ(closed.status, 1) << closed.err;
    EXPECT_EQ(closed.status, open.status);
    EXPECT_EQ(closed.err, open.err);
    EXPECT_TRUE(sameFrames(closed, open));
    EXPECT_EQ(readFile(dir.path() + "/doc.txt"), document);
    if (c.config) {
        EXPECT_EQ(readFile(dir.path() + "/config"), config);
    }
}

INSTANTIATE_TEST_SUITE_P(Faults, FaultsClosedOutput,
                         testing::Values(ClosedOutputCase{"WithConfig", true},
                                         ClosedOutputCase{"WithoutConfig", false}),
                         [](const testing::TestParamInfo<ClosedOutputCase>& info) {
                             return std::string(info.param.name);
                         });

}  // namespace
