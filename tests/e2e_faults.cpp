// Faults from outside: short or vanished font files, a folder that cannot be listed, a
// document read short or too large for the memory at hand, a closed standard output, files
// that are folders, FIFOs or devices, a read-only config, links where frames go, and signals
// that end pelm with the terminal raw. Most checks are differential: the faulty run against a
// run on the files as pelm should see them.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <pty.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include "support/documents.h"
#include "support/run_pelm.h"

namespace {

namespace fs = std::filesystem;

constexpr char escape = 27;
constexpr int cacheBytes = 143360;

std::string frameName(int n) {
    char name[16];
    std::snprintf(name, sizeof name, "%06d.png", n);
    return name;
}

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

// --- Files that are not regular files ------------------------------------------------------

void makeFolder(const ScratchDir& dir, const char* name) {
    fs::create_directory(dir.path() + "/" + name);
}

void makeFifo(const ScratchDir& dir, const char* name) {
    ASSERT_EQ(mkfifo((dir.path() + "/" + name).c_str(), 0600), 0);
}

void makeDevZero(const ScratchDir& dir, const char* name) {
    fs::create_symlink("/dev/zero", dir.path() + "/" + name);
}

// A regular file whose every read fails (EIO).
void makeUnreadable(const ScratchDir& dir, const char* name) {
    fs::create_symlink("/proc/self/mem", dir.path() + "/" + name);
}

struct IrregularFileCase {
    const char* name;
    const char* file;                              // what is made in the folder
    void (*make)(const ScratchDir&, const char*);  // ... and how
    std::vector<std::string> args;                 // after the program name
    const char* model;  // the same run with `file` replaced by these bytes; nullptr: absent
};

void PrintTo(const IrregularFileCase& c, std::ostream* os) {
    *os << c.name;
}

class FaultsIrregularFile : public testing::TestWithParam<IrregularFileCase> {};

// A banner, font or config that is a folder, a FIFO without a writer or a device counts as
// absent (the package data stands in for the first two); none of them hangs pelm.
TEST_P(FaultsIrregularFile, CountsAsAbsent) {
    const IrregularFileCase& c = GetParam();
    const std::string keys = std::string(" ") + escape;
    ScratchDir odd, model;
    for (const ScratchDir* dir : {&odd, &model}) dir->write("doc.txt", codes(100, 160) + "\r\nabc");
    c.make(odd, c.file);
    if (c.model) model.write(c.file, c.model);
    PelmRun faulty = runKeys(odd, c.args, keys);
    PelmRun expected = runKeys(model, c.args, keys);
    EXPECT_EQ(faulty.status, expected.status) << faulty.err;
    EXPECT_EQ(faulty.out, expected.out);
    EXPECT_EQ(faulty.err, expected.err);
    EXPECT_TRUE(sameFrames(faulty, expected));
}

INSTANTIATE_TEST_SUITE_P(
    Faults, FaultsIrregularFile,
    testing::Values(
        IrregularFileCase{"BannerFolder", "pelm.def", makeFolder, {"doc.txt"}, nullptr},
        IrregularFileCase{"BannerFifo", "pelm.def", makeFifo, {"doc.txt"}, nullptr},
        IrregularFileCase{"BannerDevZero", "pelm.def", makeDevZero, {"doc.txt"}, nullptr},
        // A read error ends the banner as its end does.
        IrregularFileCase{"BannerUnreadable", "pelm.def", makeUnreadable, {"doc.txt"}, ""},
        IrregularFileCase{"FontFolder", "ziku", makeFolder, {"doc.txt"}, nullptr},
        IrregularFileCase{"FontFifo", "ziku", makeFifo, {"doc.txt"}, nullptr},
        IrregularFileCase{"ConfigFolder", "config", makeFolder, {"doc.txt"}, nullptr},
        IrregularFileCase{"ConfigFifo", "config", makeFifo, {"doc.txt"}, nullptr},
        IrregularFileCase{"ConfigArgumentFifo", "my.cfg", makeFifo, {"doc.txt", "my.cfg"}, nullptr},
        IrregularFileCase{
            "ConfigArgumentDevZero", "my.cfg", makeDevZero, {"doc.txt", "my.cfg"}, nullptr}),
    [](const testing::TestParamInfo<IrregularFileCase>& info) {
        return std::string(info.param.name);
    });

struct IrregularDocumentCase {
    const char* name;
    void (*make)(const ScratchDir&, const char*);
};

void PrintTo(const IrregularDocumentCase& c, std::ostream* os) {
    *os << c.name;
}

class FaultsIrregularDocument : public testing::TestWithParam<IrregularDocumentCase> {};

TEST_P(FaultsIrregularDocument, CannotBeOpened) {
    ScratchDir dir;
    GetParam().make(dir, "odd.txt");
    PelmRun run = runKeys(dir, {"odd.txt"}, std::string(" ") + escape);
    EXPECT_EQ(run.status, 1) << run.err;
    EXPECT_EQ(run.out, "Error opening odd.txt.\n");
    EXPECT_TRUE(run.frames.empty());
}

INSTANTIATE_TEST_SUITE_P(Faults, FaultsIrregularDocument,
                         testing::Values(IrregularDocumentCase{"Folder", makeFolder},
                                         IrregularDocumentCase{"DevZero", makeDevZero}),
                         [](const testing::TestParamInfo<IrregularDocumentCase>& info) {
                             return std::string(info.param.name);
                         });

// A document given as a pipe is read to its end and shown as the same bytes in a file are;
// its bytes are gone once read, so no place in it is kept for the next run.
TEST(FaultsPipedDocument, ShowsAsTheSameFileAndKeepsNoPosition) {
    const struct {
        const char* name;
        const char* shell;  // makes the pipe, then pelm runs
        const char* argument;
    } cases[] = {
        {"Named", "mkfifo pipe && { cat doc.txt > pipe & }", "pipe"},
        // Nothing has the pipe open for writing yet when pelm opens it: pelm waits for it.
        {"NamedWrittenLate", "mkfifo pipe && { { sleep 0.3; cat doc.txt > pipe; } & }", "pipe"},
        {"StandardInput", "mkfifo pipe && { cat doc.txt > pipe & } && exec < pipe", "/dev/stdin"},
    };
    const std::string keys = std::string(" \r\r") + escape;
    ScratchDir dir;
    std::string text;
    // Past the first piece a pipe is read in.
    for (int line = 0; line < 100000; ++line) text += "line " + std::to_string(line) + " \xB0\xA1\n";
    dir.write("doc.txt", text);
    PelmRun file = runKeys(dir, {"doc.txt"}, keys);
    for (const auto& c : cases) {
        fs::remove(dir.path() + "/pipe");
        fs::remove_all(dir.path() + "/state");
        PelmOptions options;
        options.args = {c.argument};
        options.keys = keys;
        options.shellPrefix = c.shell;
        options.env = {{"XDG_STATE_HOME", dir.path() + "/state"}};
        PelmRun piped = runPelm(dir, options);
        EXPECT_EQ(piped.status, file.status) << c.name << piped.err;
        EXPECT_EQ(piped.out, file.out) << c.name;
        EXPECT_TRUE(sameFrames(piped, file)) << c.name;
        EXPECT_FALSE(fs::exists(dir.path() + "/state/pelm/positions")) << c.name;
    }
}

// A chooser entry that stops being a regular file between the listing and Enter. pelm reads
// its keys from a pipe, so the file changes while the chooser waits for its next key.
struct ChosenRun {
    int status = -1;
    std::string out;
    std::vector<Frame> frames;
};

// In `dir`: the chooser shows the folder's path, so both runs need the same one.
ChosenRun chooseAfter(const ScratchDir& dir, void (*change)(const std::string& path)) {
    fs::remove(dir.path() + "/doc.txt");
    dir.write("doc.txt", codes(100, 160));
    const std::string frames = dir.path() + "/fr";
    fs::remove_all(frames);
    fs::create_directory(frames);
    int keys[2];
    EXPECT_EQ(pipe(keys), 0);
    pid_t pid = fork();
    if (pid == 0) {
        close(keys[1]);
        int out = open((dir.path() + "/out").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (dup2(keys[0], 0) < 0 || dup2(out, 1) < 0 || chdir(dir.path().c_str()) != 0) _exit(126);
        unsetenv("PELM_KEYS");
        setenv("PELM_VIDEO", "headless", 1);
        setenv("PELM_HOME", PELM_SHARE_DIR, 1);
        setenv("PELM_RESUME", "off", 1);
        setenv("PELM_FRAMES", frames.c_str(), 1);
        execl(PELM_BINARY, "pelm", "doc.txt", static_cast<char*>(nullptr));
        _exit(127);
    }
    close(keys[0]);
    ChosenRun run;
    // The banner's key, then the chooser, which opens on the document: its frame is the third.
    EXPECT_EQ(write(keys[1], "xv", 2), 2);
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!fs::exists(frames + "/000003.png") && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    change(dir.path() + "/doc.txt");
    const char enterThenEscape[] = {'\r', escape};
    EXPECT_EQ(write(keys[1], enterThenEscape, 2), 2);
    close(keys[1]);
    int status = 0;
    while (waitpid(pid, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > deadline + std::chrono::seconds(20)) {
            kill(pid, SIGKILL);  // hung at the open, as it once did
            waitpid(pid, &status, 0);
            ADD_FAILURE() << "pelm hung";
            return run;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    run.out = readFile(dir.path() + "/out");
    for (int n = 1; fs::exists(frames + "/" + frameName(n)); ++n)
        run.frames.push_back(readFrame(frames + "/" + frameName(n)));
    return run;
}

TEST(FaultsIrregularDocument, ChosenAfterItBecameAFifoIsAVanishedFile) {
    ScratchDir dir;
    ChosenRun vanished = chooseAfter(dir, [](const std::string& path) { fs::remove(path); });
    ChosenRun fifo = chooseAfter(dir, [](const std::string& path) {
        fs::remove(path);
        ASSERT_EQ(mkfifo(path.c_str(), 0600), 0);
    });
    EXPECT_EQ(vanished.status, 1);
    EXPECT_EQ(vanished.frames.size(), 4u);  // banner, page, chooser, the page again
    EXPECT_EQ(fifo.status, vanished.status);
    EXPECT_EQ(fifo.out, vanished.out);
    ASSERT_EQ(fifo.frames.size(), vanished.frames.size());
    for (size_t i = 0; i < fifo.frames.size(); ++i)
        EXPECT_TRUE(samePicture(fifo.frames[i], vanished.frames[i])) << "frame " << i + 1;
}

// The key file: a folder is as plain an error as a missing file, not keys that ran out.
TEST(FaultsKeyFile, AFolderIsAnErrorLikeAMissingFile) {
    for (const char* name : {"keys-folder", "no-such-keys"}) {
        ScratchDir dir;
        dir.write("doc.txt", "abc");
        makeFolder(dir, "keys-folder");
        PelmOptions options;
        options.args = {"doc.txt"};
        options.env["PELM_KEYS"] = dir.path() + "/" + name;
        PelmRun run = runPelm(dir, options);
        EXPECT_EQ(run.status, 1) << name;
        EXPECT_EQ(run.err.rfind("pelm: cannot read keys from " + dir.path() + "/" + name + ": ", 0),
                  0u)
            << run.err;
    }
}

// --- A configuration that can be read but not written ----------------------------------------

// Read-only or not, a config gives its settings: the run is that on a writable copy.
TEST(FaultsReadOnlyConfig, GivesItsSettings) {
    const std::string keys = std::string(" ") + escape;
    const std::string settings = "ziku\n16\n40\n20\n0\n2\n0\n1\n2\n14\n";
    ScratchDir dir;
    dir.write("doc.txt", codes(100, 160));
    dir.write("writable.cfg", settings);
    dir.write("read-only.cfg", settings);
    fs::permissions(dir.path() + "/read-only.cfg",
                    fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    PelmRun model = runKeys(dir, {"doc.txt", "writable.cfg"}, keys);
    EXPECT_EQ(model.out.find("Warnning"), std::string::npos);
    PelmRun readOnly = runKeys(dir, {"doc.txt", "read-only.cfg"}, keys);
    EXPECT_EQ(readOnly.out, model.out);
    EXPECT_TRUE(sameFrames(readOnly, model));

    // Root may write to any file of its own; a system file that nobody may write stands in.
    const std::string system = "/sys/devices/system/cpu/online";
    int probe = open(system.c_str(), O_RDWR);
    if (probe >= 0) close(probe);
    if (probe >= 0 || access(system.c_str(), R_OK) != 0) return;
    dir.write("copy.cfg", readFile(system));
    PelmRun copy = runKeys(dir, {"doc.txt", "copy.cfg"}, keys);
    PelmRun systemRun = runKeys(dir, {"doc.txt", system}, keys);
    EXPECT_EQ(systemRun.status, copy.status);
    EXPECT_EQ(systemRun.out, copy.out);
    EXPECT_TRUE(sameFrames(systemRun, copy));
}

// --- Frames never written through a link ---------------------------------------------------

// Links where frames go, to a file outside and to a name outside that does not exist yet:
// both are replaced by frames, and nothing outside the frames folder changes.
TEST(FaultsFramesThroughLinks, ReplaceTheLinksAndLeaveTheirTargets) {
    ScratchDir dir;
    dir.write("doc.txt", "abc");
    dir.write("victim.txt", "precious");
    const std::string frames = dir.path() + "/fr";
    fs::create_directory(frames);
    fs::create_symlink("../victim.txt", frames + "/000001.png");
    fs::create_symlink("../created.txt", frames + "/000002.png");
    PelmOptions options;
    options.args = {"doc.txt"};
    options.keys = std::string(" ") + escape;
    options.frames = false;
    options.env["PELM_FRAMES"] = frames;
    PelmRun run = runPelm(dir, options);
    EXPECT_EQ(run.status, 1) << run.err;
    EXPECT_EQ(readFile(dir.path() + "/victim.txt"), "precious");
    EXPECT_FALSE(dir.exists("created.txt"));
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(frames)) {
        names.push_back(entry.path().filename());
        EXPECT_TRUE(entry.is_regular_file() && !entry.is_symlink()) << entry.path();
    }
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"000001.png", "000002.png"}));
    EXPECT_EQ(readFrame(frames + "/000002.png").pixels.size(), size_t(640 * 480));
}

// --- Signals that end pelm while the terminal is raw --------------------------------------

struct LeaveSignalCase {
    const char* name;
    int signal;    // sent while pelm waits for a key from the terminal
    bool ignored;  // ignored before pelm starts, as a shell does for a background job
};

void PrintTo(const LeaveSignalCase& c, std::ostream* os) {
    *os << c.name;
}

class FaultsLeaveSignal : public testing::TestWithParam<LeaveSignalCase> {};

bool sameTerminal(const termios& a, const termios& b) {
    return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_cflag == b.c_cflag &&
           a.c_lflag == b.c_lflag && std::equal(a.c_cc, a.c_cc + NCCS, b.c_cc);
}

// Headless with its keys from a terminal: pelm puts the terminal back as it found it and
// dies of the signal, as it would have; a signal ignored from the start stays ignored.
TEST_P(FaultsLeaveSignal, PutTheTerminalBack) {
    const LeaveSignalCase& c = GetParam();
    ScratchDir dir;
    dir.write("doc.txt", "abc");
    int master = -1;
    pid_t pid = forkpty(&master, nullptr, nullptr, nullptr);
    if (pid < 0) GTEST_SKIP() << "no pseudo-terminal here";
    if (pid == 0) {
        rlimit noCore = {0, 0};
        setrlimit(RLIMIT_CORE, &noCore);
        if (c.ignored) signal(c.signal, SIG_IGN);
        if (chdir(dir.path().c_str()) != 0) _exit(126);
        unsetenv("PELM_KEYS");
        unsetenv("PELM_FRAMES");
        setenv("PELM_VIDEO", "headless", 1);
        setenv("PELM_HOME", PELM_SHARE_DIR, 1);
        setenv("PELM_RESUME", "off", 1);
        execl(PELM_BINARY, "pelm", "doc.txt", static_cast<char*>(nullptr));
        _exit(127);
    }
    termios before{}, now{};
    ASSERT_EQ(tcgetattr(master, &before), 0);
    // Raw mode set means pelm waits for the banner's key.
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    do {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        ASSERT_EQ(tcgetattr(master, &now), 0);
    } while (sameTerminal(now, before) && std::chrono::steady_clock::now() < deadline);
    EXPECT_FALSE(sameTerminal(now, before)) << "pelm never put the terminal in raw mode";
    kill(pid, c.signal);
    if (c.ignored) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        kill(pid, SIGTERM);
    }
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    termios after{};
    ASSERT_EQ(tcgetattr(master, &after), 0);
    close(master);
    EXPECT_TRUE(sameTerminal(after, before));
    ASSERT_TRUE(WIFSIGNALED(status)) << "status " << status;
    EXPECT_EQ(WTERMSIG(status), c.ignored ? SIGTERM : c.signal);
}

INSTANTIATE_TEST_SUITE_P(Faults, FaultsLeaveSignal,
                         testing::Values(LeaveSignalCase{"Interrupt", SIGINT, false},
                                         LeaveSignalCase{"Quit", SIGQUIT, false},
                                         LeaveSignalCase{"Terminate", SIGTERM, false},
                                         LeaveSignalCase{"HangUp", SIGHUP, false},
                                         LeaveSignalCase{"InterruptIgnored", SIGINT, true},
                                         LeaveSignalCase{"QuitIgnored", SIGQUIT, true}),
                         [](const testing::TestParamInfo<LeaveSignalCase>& info) {
                             return std::string(info.param.name);
                         });

}  // namespace
