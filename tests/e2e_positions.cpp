// Back where you stopped: pelm run headless twice over one state folder, the page it reopens
// at judged against the frames of a run that paged there by hand.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <regex>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "support/run_pelm.h"

namespace {

constexpr int linesPerPage = 28;  // with the default layout
constexpr int bookPages = 15;

std::string configWithTop(int top) {
    return "; pelm test settings\nziku\n16\n0\n" + std::to_string(top) + "\n0\n2\n0\n1\n3\n1\n";
}

// Every line differs, so every page's picture does; the last page is cut short. Each line
// starts with a glyph, as a chosen file is opened only once the old one reaches a glyph.
std::string numberedBook(const std::string& title = "book") {
    const std::string glyph = gb("页");
    std::string text;
    for (int line = 0; line < (bookPages - 1) * linesPerPage + 9; ++line)
        text += glyph + " line " + std::to_string(line) + " of the " + title + "\n";
    return text;
}

// Long lines of glyph runs and text runs of every length, so that lines wrap inside runs of
// either kind; every line differs.
std::string mixedBook(bool utf8) {
    const char* words[] = {"中文", "页", "阅读器", "书", "汉字排版"};
    std::string text;
    for (int line = 0; line < 200; ++line) {
        for (int w = 0; w < 12; ++w) {
            text += words[(line + w) % 5];
            text += std::string(size_t((line * 7 + w * 3) % 6), char('a' + w));
            if (w % 4 == 3) text += " " + std::to_string(line) + " ";
        }
        text += "\n";
    }
    return utf8 ? text : gb(text);
}

// "" for a folder too, which a stream cannot read.
std::string readFile(const std::string& path) {
    struct stat info;
    if (stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return "";
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::string forwards(int count) {
    return std::string(size_t(count), '\r');
}

std::string ext(char scanCode) {
    return std::string(1, '\0') + scanCode;
}

// A folder with a book, a banner and a config, and the state folder that outlives each run.
struct Shelf {
    ScratchDir dir;
    ScratchDir state;
    Shelf() {
        dir.write("book.txt", numberedBook());
        dir.write("pelm.def", "pelm\n");
        dir.write("config", configWithTop(2));
    }
    PelmRun run(const std::string& keys, std::map<std::string, std::string> env = {},
                const std::string& file = "book.txt") const {
        PelmOptions options;
        options.args = {file};
        options.keys = keys;
        options.env = std::move(env);
        if (!options.env.count("XDG_STATE_HOME")) options.env["XDG_STATE_HOME"] = state.path();
        return runPelm(dir, options);
    }
    // Frame p shows page p, paged to by hand with nothing remembered.
    PelmRun byHand(const std::string& file = "book.txt") const {
        return run("x" + forwards(bookPages - 1), {{"PELM_RESUME", "off"}}, file);
    }
    std::string positionsFile() const { return state.path() + "/pelm/positions"; }
};

// --- Reopening lands on the page left, and the pages before it are known ------------------

struct LeaveCase {
    const char* name;
    std::string keys;  // after the banner's key
    int page;          // the page on screen when pelm ended
};

void PrintTo(const LeaveCase& c, std::ostream* os) {
    *os << c.name;
}

const LeaveCase leaveCases[] = {
    {"Esc", forwards(3) + "\x1b", 4},
    {"KeysRunOut", forwards(3), 4},
    {"AfterGoingBack", forwards(6) + "3b\x1b", 4},
    {"ByPageKeys", ext('Q') + ext('Q') + ext('Q') + ext('Q') + ext('I') + "\x1b", 4},
    {"AtTheFirstPage", "\x1b", 1},
    {"AtPageZero", "\rbb\x1b", 1},
    {"AtTheLastPage", forwards(bookPages - 1) + "\x1b", bookPages},
    {"InTheHelpWindow", forwards(2) + "?", 3},
};

class PositionsReopen : public ::testing::TestWithParam<LeaveCase> {};

TEST_P(PositionsReopen, ShowsThePageLeftWithItsPagesBefore) {
    const LeaveCase& c = GetParam();
    Shelf shelf;
    PelmRun hand = shelf.byHand();
    ASSERT_EQ(hand.frames.size(), size_t(bookPages + 1));

    PelmRun left = shelf.run("x" + c.keys);
    EXPECT_TRUE(left.err.empty() || left.err == "pelm: out of keys\n") << left.err;

    PelmRun reopened = shelf.run("x");
    ASSERT_EQ(reopened.frames.size(), 2u) << "nothing of the way there is shown";
    EXPECT_TRUE(samePicture(reopened.frames[1], hand.frames[size_t(c.page)]));
    EXPECT_EQ(reopened.out, c.page == bookPages ? hand.out : "\a") << "nor heard";
    EXPECT_EQ(reopened.err, "pelm: out of keys\n");

    // Back, top and end over the pages laid out on the way.
    PelmRun moved = shelf.run("xbte");
    ASSERT_EQ(moved.frames.size(), 5u);
    EXPECT_TRUE(samePicture(moved.frames[2], hand.frames[size_t(c.page > 1 ? c.page - 1 : 1)]));
    EXPECT_TRUE(samePicture(moved.frames[3], hand.frames[1]));
    EXPECT_TRUE(samePicture(moved.frames[4], hand.frames[size_t(c.page)])) << "e: the last seen";
}

INSTANTIATE_TEST_SUITE_P(Leaving, PositionsReopen, ::testing::ValuesIn(leaveCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Laid out unseen on the way back, a page of mixed lines breaks where paging there did, raw
// and converted.
TEST(PositionsLayout, MixedLinesReopenAtThePageLeft) {
    for (bool utf8 : {false, true}) {
        SCOPED_TRACE(utf8 ? "UTF-8" : "GB2312");
        Shelf shelf;
        shelf.dir.write("book.txt", mixedBook(utf8));
        PelmRun hand = shelf.run("x" + forwards(7), {{"PELM_RESUME", "off"}});
        ASSERT_EQ(hand.frames.size(), 9u);
        shelf.run("x" + forwards(6) + "\x1b");
        PelmRun reopened = shelf.run("xb");
        ASSERT_EQ(reopened.frames.size(), 3u);
        EXPECT_TRUE(samePicture(reopened.frames[1], hand.frames[7]));
        EXPECT_TRUE(samePicture(reopened.frames[2], hand.frames[6]));
    }
}

// --- Leaving on a signal -------------------------------------------------------------------

// R while running, S while it waits for a key; 0 when it cannot be told.
char processState(pid_t pid) {
    std::string stat = readFile("/proc/" + std::to_string(pid) + "/stat");
    size_t close = stat.rfind(')');
    return close != std::string::npos && close + 2 < stat.size() ? stat[close + 2] : 0;
}

// pelm with its keys on a pipe, ended by `signalNumber` once it waits at its `frames`-th
// frame. The wait status.
int runUntilSignal(const Shelf& shelf, const std::string& keys, size_t frames, int signalNumber) {
    ScratchDir framesDir;
    std::vector<std::string> env = {"PELM_VIDEO=headless", "PELM_HOME=" PELM_SHARE_DIR,
                                    "PELM_FRAMES=" + framesDir.path(),
                                    "XDG_STATE_HOME=" + shelf.state.path()};
    std::vector<char*> envp;
    for (std::string& item : env) envp.push_back(item.data());
    envp.push_back(nullptr);
    std::string program = PELM_BINARY, book = "book.txt";
    char* argv[] = {program.data(), book.data(), nullptr};
    int keyPipe[2];
    if (pipe(keyPipe) != 0) return -1;
    pid_t pid = fork();
    if (pid == 0) {
        rlimit noCore{0, 0};
        setrlimit(RLIMIT_CORE, &noCore);  // SIGQUIT would leave a core file
        int quiet = open("/dev/null", O_WRONLY);
        if (dup2(keyPipe[0], 0) < 0 || dup2(quiet, 1) < 0 || dup2(quiet, 2) < 0) _exit(126);
        close(keyPipe[1]);
        if (chdir(shelf.dir.path().c_str()) != 0) _exit(126);
        execve(argv[0], argv, envp.data());
        _exit(127);
    }
    close(keyPipe[0]);
    if (write(keyPipe[1], keys.data(), keys.size()) != ssize_t(keys.size())) return -1;
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    auto pause = [] { std::this_thread::sleep_for(std::chrono::milliseconds(5)); };
    while (framesDir.names().size() < frames && std::chrono::steady_clock::now() < deadline)
        pause();
    // The frame is written before the key is read: the signal is to find pelm waiting.
    for (int asleep = 0; asleep < 2 && std::chrono::steady_clock::now() < deadline; pause())
        asleep = processState(pid) != 'R' ? asleep + 1 : 0;
    kill(pid, signalNumber);
    int status = 0;
    while (waitpid(pid, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > deadline) kill(pid, SIGKILL);
        pause();
    }
    close(keyPipe[1]);
    return status;
}

class PositionsSignal : public ::testing::TestWithParam<int> {};

TEST_P(PositionsSignal, KeepsThePageAndDiesOfTheSignal) {
    const int signalNumber = GetParam();
    Shelf shelf;
    PelmRun hand = shelf.byHand();
    // The banner's wait, then pages 1 to 5; pelm waits at page 5 for a key that never comes.
    int status = runUntilSignal(shelf, "x" + forwards(4), 6, signalNumber);
    ASSERT_TRUE(WIFSIGNALED(status)) << "status " << status;
    EXPECT_EQ(WTERMSIG(status), signalNumber);

    PelmRun reopened = shelf.run("x");
    ASSERT_EQ(reopened.frames.size(), 2u);
    EXPECT_TRUE(samePicture(reopened.frames[1], hand.frames[5]));
}

INSTANTIATE_TEST_SUITE_P(Signals, PositionsSignal,
                         ::testing::Values(SIGTERM, SIGHUP, SIGINT, SIGQUIT),
                         [](const auto& info) { return std::string(sigabbrev_np(info.param)); });

// --- What the page is when the layout or the file changed ----------------------------------

// Top margin 200 gives 16 lines a page: line 84, where page 4 began, is on page 6 (lines 80
// to 95), which is the one shown, with pages 1 to 5 before it.
TEST(PositionsLayout, NewMarginsShowThePageThatHoldsTheOffset) {
    Shelf shelf;
    shelf.run("x" + forwards(3) + "\x1b");  // left at page 4 with the default layout
    shelf.dir.write("config", configWithTop(200));
    PelmRun hand = shelf.run("x" + forwards(7), {{"PELM_RESUME", "off"}});
    ASSERT_EQ(hand.frames.size(), 9u);
    ASSERT_FALSE(samePicture(hand.frames[6], hand.frames[7]));

    PelmRun reopened = shelf.run("xb");
    ASSERT_EQ(reopened.frames.size(), 3u);
    EXPECT_TRUE(samePicture(reopened.frames[1], hand.frames[6]));
    EXPECT_TRUE(samePicture(reopened.frames[2], hand.frames[5]));
}

struct ChangeCase {
    const char* name;
    void (*change)(const Shelf& shelf);
    std::map<std::string, std::string> env;  // of the reopening run
};

void PrintTo(const ChangeCase& c, std::ostream* os) {
    *os << c.name;
}

const ChangeCase changeCases[] = {
    {"Grown", [](const Shelf& s) { s.dir.write("book.txt", numberedBook() + "more\n"); }, {}},
    {"SameSizeNewerTime",
     [](const Shelf& s) {
         timespec later[2] = {{0, UTIME_OMIT}, {2000000000, 0}};
         utimensat(AT_FDCWD, (s.dir.path() + "/book.txt").c_str(), later, 0);
     },
     {}},
    {"ReadAsAnotherEncoding", [](const Shelf&) {}, {{"PELM_ENCODING", "gbk"}}},
};

class PositionsChangedFile : public ::testing::TestWithParam<ChangeCase> {};

TEST_P(PositionsChangedFile, OpensAtPageOne) {
    const ChangeCase& c = GetParam();
    Shelf shelf;
    PelmRun hand = shelf.byHand();
    shelf.run("x" + forwards(3) + "\x1b");
    c.change(shelf);
    PelmRun reopened = shelf.run("x", c.env);
    ASSERT_EQ(reopened.frames.size(), 2u);
    EXPECT_TRUE(samePicture(reopened.frames[1], hand.frames[1]));
    EXPECT_EQ(reopened.err, "pelm: out of keys\n") << "a changed file is no fault";
}

INSTANTIATE_TEST_SUITE_P(Changes, PositionsChangedFile, ::testing::ValuesIn(changeCases),
                         [](const auto& info) { return std::string(info.param.name); });

// --- A positions file that cannot be read or written ---------------------------------------

struct FaultCase {
    const char* name;
    // Spoils the state after pelm left book.txt at page 4; gives the environment to run with.
    std::map<std::string, std::string> (*spoil)(const Shelf& shelf);
    int page;     // where book.txt opens then
    bool mended;  // the run leaves a whole file behind, and the next run no warning
};

void PrintTo(const FaultCase& c, std::ostream* os) {
    *os << c.name;
}

void putFile(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

void appendFile(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary | std::ios::app) << bytes;
}

const FaultCase faultCases[] = {
    {"Garbage",
     [](const Shelf& s) {
         putFile(s.positionsFile(), std::string{'\x7f', 'E', 'L', 'F', '\0', '\xff'} + " junk");
         return std::map<std::string, std::string>{};
     },
     1, true},
    {"CutLastLine",
     [](const Shelf& s) {
         appendFile(s.positionsFile(), "8 123 45");
         return std::map<std::string, std::string>{};
     },
     4, true},
    {"BadLinesAmongGood",
     [](const Shelf& s) {
         appendFile(s.positionsFile(),
                    "7 7 7\n-1 7 7 GB2312 /a\n7 7 7 GB2312 relative\n"
                    "7 7 7 GB2312 /bad\\escape\n\n");
         return std::map<std::string, std::string>{};
     },
     4, true},
    {"HeaderEdited",
     [](const Shelf& s) {
         std::string kept = readFile(s.positionsFile());
         putFile(s.positionsFile(), kept.insert(kept.find('\n'), " "));
         return std::map<std::string, std::string>{};
     },
     4, true},
    {"ALineBeforeTheHeader",
     [](const Shelf& s) {
         putFile(s.positionsFile(), "a note\n" + readFile(s.positionsFile()));
         return std::map<std::string, std::string>{};
     },
     4, true},
    // Far larger than pelm writes one: someone else's, left as it is.
    {"TooLarge",
     [](const Shelf& s) {
         appendFile(s.positionsFile(), std::string(33 << 20, '#'));
         return std::map<std::string, std::string>{};
     },
     1, false},
    {"AFolder",
     [](const Shelf& s) {
         unlink(s.positionsFile().c_str());
         mkdir(s.positionsFile().c_str(), 0700);
         return std::map<std::string, std::string>{};
     },
     1, false},
    {"ALink",
     [](const Shelf& s) {
         std::string kept = s.state.path() + "/elsewhere";
         rename(s.positionsFile().c_str(), kept.c_str());
         symlink(kept.c_str(), s.positionsFile().c_str());
         return std::map<std::string, std::string>{};
     },
     1, false},
    {"StateHomeIsAFile",
     [](const Shelf& s) {
         putFile(s.state.path() + "/plain", "a file\n");
         return std::map<std::string, std::string>{{"XDG_STATE_HOME", s.state.path() + "/plain"}};
     },
     1, false},
    // Nobody may make a folder there, root included.
    {"NoFolderCanBeMade",
     [](const Shelf&) {
         return std::map<std::string, std::string>{{"XDG_STATE_HOME", "/proc/self"}};
     },
     1, false},
    {"NoStateHomeNorHome",
     [](const Shelf&) {
         return std::map<std::string, std::string>{{"XDG_STATE_HOME", ""}, {"HOME", ""}};
     },
     1, false},
};

int warnings(const std::string& err) {
    int count = 0;
    for (size_t at = err.find("pelm: "); at != std::string::npos; at = err.find("pelm: ", at + 1))
        count += err.compare(at, 17, "pelm: out of keys") != 0;
    return count;
}

class PositionsFault : public ::testing::TestWithParam<FaultCase> {};

TEST_P(PositionsFault, OneWarningAndPelmGoesOn) {
    const FaultCase& c = GetParam();
    Shelf shelf;
    PelmRun hand = shelf.byHand();
    shelf.run("x" + forwards(3) + "\x1b");
    std::map<std::string, std::string> env = c.spoil(shelf);
    const std::string spoiltFile = readFile(shelf.positionsFile());

    PelmRun spoilt = shelf.run("x\r\r\x1b", env);
    EXPECT_EQ(spoilt.status, 1);
    EXPECT_EQ(spoilt.out, "\a");
    EXPECT_EQ(warnings(spoilt.err), 1) << spoilt.err;
    ASSERT_EQ(spoilt.frames.size(), 4u);
    EXPECT_TRUE(samePicture(spoilt.frames[1], hand.frames[size_t(c.page)]));
    EXPECT_TRUE(samePicture(spoilt.frames[3], hand.frames[size_t(c.page + 2)]));
    if (!c.mended) {
        EXPECT_TRUE(readFile(shelf.positionsFile()) == spoiltFile) << "what it could not read is kept";
        return;
    }
    PelmRun next = shelf.run("x\x1b", env);
    EXPECT_EQ(next.err, "");
    ASSERT_EQ(next.frames.size(), 2u);
    EXPECT_TRUE(samePicture(next.frames[1], hand.frames[size_t(c.page + 2)]));
}

INSTANTIATE_TEST_SUITE_P(Faults, PositionsFault, ::testing::ValuesIn(faultCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Saved by an editor with Windows' line ends: every line still reads, and pelm writes its own.
TEST(PositionsFile, WindowsLineEndsReadWhole) {
    Shelf shelf;
    PelmRun hand = shelf.byHand();
    shelf.run("x" + forwards(3) + "\x1b");
    std::string crlf;
    for (char c : readFile(shelf.positionsFile()))
        crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
    putFile(shelf.positionsFile(), crlf);

    PelmRun again = shelf.run("x\r\x1b");
    EXPECT_EQ(again.err, "");
    ASSERT_EQ(again.frames.size(), 3u);
    EXPECT_TRUE(samePicture(again.frames[1], hand.frames[4]));
    EXPECT_EQ(readFile(shelf.positionsFile()).find('\r'), std::string::npos);
}

// A home folder that is not there is no place to make: system users' homes such as
// /nonexistent stay as they are, and pelm says once that it cannot keep the page.
TEST(PositionsFault, AMissingHomeIsNotMade) {
    Shelf shelf;
    std::string home = shelf.state.path() + "/gone";
    PelmRun run = shelf.run("x\r\x1b", {{"XDG_STATE_HOME", ""}, {"HOME", home}});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(warnings(run.err), 1) << run.err;
    struct stat info;
    EXPECT_NE(stat(home.c_str(), &info), 0);
}

// A link planted for the positions file is neither read through nor written through.
TEST(PositionsFault, ALinkIsLeftAsItIs) {
    Shelf shelf;
    mkdir((shelf.state.path() + "/pelm").c_str(), 0700);
    std::string target = shelf.state.path() + "/target";
    putFile(target, "not pelm's\n");
    symlink(target.c_str(), shelf.positionsFile().c_str());
    shelf.run("x\r\x1b");
    EXPECT_EQ(readFile(target), "not pelm's\n");
    struct stat info;
    ASSERT_EQ(lstat(shelf.positionsFile().c_str(), &info), 0);
    EXPECT_TRUE(S_ISLNK(info.st_mode));
}

// --- Documents opened from the chooser ------------------------------------------------------

// The folder lists book.txt, config, other.txt, pelm.def: other.txt is two names down.
const std::string toOther = "v" + ext('P') + ext('P') + "\r";
const std::string toBook = "v" + ext('H') + ext('H') + "\r";

TEST(PositionsChooser, ReopensEachDocumentWhereItWasLeft) {
    Shelf shelf;
    shelf.dir.write("other.txt", numberedBook("other"));
    PelmRun book = shelf.byHand();
    PelmRun otherByHand = shelf.byHand("other.txt");
    ASSERT_FALSE(samePicture(book.frames[3], otherByHand.frames[3]));

    // Book to page 4, other to page 3, back to the book: at page 4 again.
    PelmRun first = shelf.run("x" + forwards(3) + toOther + forwards(2) + toBook);
    EXPECT_EQ(first.out, "\a");
    EXPECT_TRUE(samePicture(first.frames.back(), book.frames[4]));
    // The next run opens the book there, and the other file where it was left.
    PelmRun second = shelf.run("x" + toOther);
    EXPECT_TRUE(samePicture(second.frames[1], book.frames[4]));
    EXPECT_TRUE(samePicture(second.frames.back(), otherByHand.frames[3]));
}

// --- What is kept, and nothing when it is off -------------------------------------------------

TEST(PositionsOff, NeitherReadsNorWrites) {
    Shelf shelf;
    PelmRun hand = shelf.byHand();
    PelmRun off = shelf.run("x" + forwards(3) + "\x1b", {{"PELM_RESUME", "off"}});
    EXPECT_EQ(off.err, "");
    EXPECT_TRUE(shelf.state.names().empty()) << "no file, not even the folder";

    shelf.run("x" + forwards(3) + "\x1b");
    const std::string kept = readFile(shelf.positionsFile());
    ASSERT_FALSE(kept.empty());
    PelmRun again = shelf.run("x\r\x1b", {{"PELM_RESUME", "off"}});
    EXPECT_TRUE(samePicture(again.frames[1], hand.frames[1])) << "the place left is not read";
    EXPECT_EQ(readFile(shelf.positionsFile()), kept) << "nor written";
}

// The file lists what the user reads: a setting pelm does not know keeps nothing.
TEST(PositionsOff, AnyWayOfSayingOffAndAnUnknownValue) {
    const struct {
        const char* value;
        bool warns;
    } cases[] = {{"OFF", false}, {"no", false}, {"False", false}, {"0", false}, {"of", true}};
    for (const auto& c : cases) {
        Shelf shelf;
        PelmRun off = shelf.run("x" + forwards(3) + "\x1b", {{"PELM_RESUME", c.value}});
        EXPECT_TRUE(shelf.state.names().empty()) << c.value;
        EXPECT_EQ(off.err, c.warns ? std::string("pelm: PELM_RESUME=") + c.value +
                                         " is neither on nor off: reading positions are not kept\n"
                                   : "")
            << c.value;
    }
    Shelf shelf;
    shelf.run("x" + forwards(3) + "\x1b", {{"PELM_RESUME", "On"}});
    EXPECT_FALSE(readFile(shelf.positionsFile()).empty());
}

TEST(PositionsFile, PrivateAndHoldingTheLatestThousand) {
    Shelf shelf;
    mkdir((shelf.state.path() + "/pelm").c_str(), 0755);
    std::string old = "# pelm reading positions: offset size mtime encoding path\n";
    for (int i = 0; i < 1000; ++i) old += "10 20 30 GB2312 /nowhere/" + std::to_string(i) + "\n";
    putFile(shelf.positionsFile(), old);
    chmod(shelf.positionsFile().c_str(), 0644);

    PelmRun run = shelf.run("x\r\x1b");
    EXPECT_EQ(run.err, "");
    std::string kept = readFile(shelf.positionsFile());
    std::vector<std::string> lines;
    for (size_t at = 0, end; (end = kept.find('\n', at)) != std::string::npos; at = end + 1)
        lines.push_back(kept.substr(at, end - at));
    ASSERT_EQ(lines.size(), 1001u);
    EXPECT_EQ(lines[0], old.substr(0, old.find('\n')));
    EXPECT_NE(lines[1].find(" GB2312 " + shelf.dir.path() + "/book.txt"), std::string::npos)
        << lines[1];
    EXPECT_EQ(lines[1000], "10 20 30 GB2312 /nowhere/998") << "the oldest one went";
    struct stat info;
    ASSERT_EQ(stat(shelf.positionsFile().c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    EXPECT_EQ(shelf.state.names(), std::vector<std::string>{"pelm"});
    EXPECT_EQ(sortedNames(shelf.state.path() + "/pelm"), std::vector<std::string>{"positions"})
        << "no temporary file left";
}

// Many pelm processes leaving their books at once: each replaces the file whole, so it is
// always one writer's whole file, whatever order they end in.
TEST(PositionsFile, WritersAtOnceLeaveAWholeFile) {
    constexpr int writers = 12;
    Shelf shelf;
    mkdir((shelf.state.path() + "/pelm").c_str(), 0700);
    std::string old = "# pelm reading positions: offset size mtime encoding path\n";
    for (int i = 0; i < 1000; ++i) old += "10 20 30 GB2312 /nowhere/" + std::to_string(i) + "\n";
    putFile(shelf.positionsFile(), old);  // a long file, so the writes overlap

    auto bookName = [](int i) { return "bk" + std::to_string(10 + i); };  // one length for all
    auto pageLeft = [](int i) { return i % 4 + 2; };
    std::string together;
    for (int i = 0; i < writers; ++i) {
        shelf.dir.write(bookName(i) + ".txt", numberedBook(bookName(i)));
        shelf.dir.write(bookName(i) + ".keys", "x" + forwards(pageLeft(i) - 1) + "\x1b");
        together += "env -u PELM_FRAMES PELM_KEYS=" + bookName(i) + ".keys \"$0\" " +
                    bookName(i) + ".txt >/dev/null 2>" + bookName(i) + ".err & ";
    }
    PelmOptions options;
    options.args = {"book.txt"};
    options.keys = "x\x1b";
    options.env = {{"XDG_STATE_HOME", shelf.state.path()}};
    options.shellPrefix = together + "wait";
    PelmRun last = runPelm(shelf.dir, options);
    EXPECT_EQ(last.err, "") << "no damaged file found";
    for (int i = 0; i < writers; ++i)
        EXPECT_EQ(readFile(shelf.dir.path() + "/" + bookName(i) + ".err"), "") << bookName(i);

    // Pages start at line starts, at the same offsets in every book.
    const std::string text = numberedBook(bookName(0));
    auto pageStart = [&](int page) {
        size_t at = 0;
        for (int line = 0; line < (page - 1) * linesPerPage; ++line) at = text.find('\n', at) + 1;
        return std::to_string(at);
    };
    const std::string kept = readFile(shelf.positionsFile());
    ASSERT_EQ(kept.compare(0, old.find('\n') + 1, old, 0, old.find('\n') + 1), 0);
    const std::regex line(R"((\d+) (\d+) (-?\d+) (\S+) (/.*))");
    const std::regex book(R"(.*/bk(\d\d)\.txt)");
    int lines = 0, books = 0;
    for (size_t at = kept.find('\n') + 1, end; at < kept.size(); at = end + 1, ++lines) {
        end = kept.find('\n', at);
        ASSERT_NE(end, std::string::npos) << "a cut last line";
        std::smatch fields, name;
        const std::string text = kept.substr(at, end - at);
        ASSERT_TRUE(std::regex_match(text, fields, line)) << text;
        const std::string path = fields[5];
        if (!std::regex_match(path, name, book)) continue;
        ++books;
        EXPECT_EQ(fields[1], pageStart(pageLeft(std::stoi(name[1]) - 10))) << text;
    }
    EXPECT_EQ(lines, 1000);
    EXPECT_EQ(books, writers) << "each one's line, the last to end taking the others' in";
    EXPECT_EQ(sortedNames(shelf.state.path() + "/pelm"), std::vector<std::string>{"positions"});
}

// A name may hold any byte but NUL, a line end and a backslash among them.
TEST(PositionsFile, AnyNameComesBack) {
    Shelf shelf;
    const std::string name = "odd\nname \\x41\x01.txt";
    shelf.dir.write(name, numberedBook());
    PelmRun hand = shelf.byHand(name);
    shelf.run("x" + forwards(5) + "\x1b", {}, name);
    PelmRun reopened = shelf.run("x", {}, name);
    EXPECT_EQ(reopened.err, "pelm: out of keys\n");
    EXPECT_TRUE(samePicture(reopened.frames[1], hand.frames[6]));
}

}  // namespace
