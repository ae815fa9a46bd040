// The platform's file services and headless keys, in process: folder listing, long paths,
// package files, the in-memory font stream, whole reads, and getch's end of keys.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/display.h"
#include "platform/files.h"
#include "platform/fontstream.h"
#include "platform/window.h"
#include "platform/testhooks.h"
#include "support/program_end.h"
#include "support/scratch.h"

namespace {

void writeFile(const std::string& path, const std::string& bytes) {
    FILE* file = std::fopen(path.c_str(), "wb");
    ASSERT_NE(file, nullptr) << path;
    std::fwrite(bytes.data(), 1, bytes.size(), file);
    std::fclose(file);
}

// A temporary folder that is the current folder while the test runs.
class PlatformFolder : public testing::Test {
protected:
    void SetUp() override {
        folder = scratch.path();
        char here[4096];
        ASSERT_NE(getcwd(here, sizeof here), nullptr);
        previous = here;
        ASSERT_EQ(chdir(folder.c_str()), 0);
    }
    void TearDown() override { EXPECT_EQ(chdir(previous.c_str()), 0); }
    ScratchDir scratch{"/tmp/pelm-unit-"};
    std::string folder, previous;
};

TEST_F(PlatformFolder, ListsRegularFilesInByteOrder) {
    for (const char* name : {"b", "a", "A", "\xB0\xA1.txt", ".hidden", "-dash"})
        writeFile(name, "x");
    ASSERT_EQ(mkdir("folder", 0755), 0);
    ASSERT_EQ(symlink("b", "link-to-file"), 0);
    ASSERT_EQ(symlink("folder", "link-to-folder"), 0);
    ASSERT_EQ(symlink("nothing", "link-to-nothing"), 0);
    ASSERT_EQ(mkfifo("fifo", 0644), 0);

    std::vector<std::string> expected = {"-dash", "A", "a", "b", "link-to-file", "\xB0\xA1.txt"};
    EXPECT_EQ(listFolder(100), expected);
}

TEST_F(PlatformFolder, SortsBeforeTakingTheFirstNames) {
    std::vector<std::string> expected;
    for (int i = 119; i >= 0; --i) {
        char name[16];
        std::snprintf(name, sizeof name, "f%03d", i);
        writeFile(name, "");
    }
    for (int i = 0; i < 100; ++i) {
        char name[16];
        std::snprintf(name, sizeof name, "f%03d", i);
        expected.push_back(name);
    }
    EXPECT_EQ(listFolder(100), expected);
}

TEST_F(PlatformFolder, CurrentFolderOfAnyLength) {
    std::string deep = folder;
    for (int i = 0; i < 12; ++i) {
        std::string part = std::string(40, char('a' + i));
        ASSERT_EQ(mkdir(part.c_str(), 0755), 0);
        ASSERT_EQ(chdir(part.c_str()), 0);
        deep += "/" + part;
    }
    char resolved[PATH_MAX];
    ASSERT_NE(realpath(".", resolved), nullptr);
    EXPECT_GT(currentFolder().size(), 480u);
    EXPECT_EQ(currentFolder(), resolved);
}

TEST_F(PlatformFolder, PackageFilesHereFirstThenPelmHome) {
    ASSERT_EQ(mkdir("home", 0755), 0);
    writeFile("home/pelm.def", "from home");
    setenv("PELM_HOME", (folder + "/home").c_str(), 1);
    auto readAll = [](FILE* file) {
        std::string text(64, '\0');
        text.resize(file ? std::fread(text.data(), 1, text.size(), file) : 0);
        if (file) std::fclose(file);
        return text;
    };
    EXPECT_EQ(readAll(openPackageFile("pelm.def", "rb")), "from home");
    writeFile("pelm.def", "from here");
    EXPECT_EQ(readAll(openPackageFile("pelm.def", "rb")), "from here");
    EXPECT_EQ(openPackageFile("no-such-file", "rb"), nullptr);
    unsetenv("PELM_HOME");
}

TEST(PlatformPackageDir, BesideTheBinaryWithoutPelmHome) {
    unsetenv("PELM_HOME");
    // The test binary sits in <build>/tests, so ../share/pelm is the build's package data.
    struct stat found, built;
    ASSERT_EQ(stat(packageDataDir().c_str(), &found), 0) << packageDataDir();
    ASSERT_EQ(stat(PELM_SHARE_DIR, &built), 0);
    EXPECT_EQ(found.st_ino, built.st_ino);
    EXPECT_EQ(found.st_dev, built.st_dev);
}

// The font stream serves reads from memory; it must still act as a file does at its ends.
TEST_F(PlatformFolder, FontStreamActsAsTheFile) {
    std::string bytes(1000, '\0');
    for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = char(i * 7 + 3);
    writeFile("font", bytes);
    FontStream* stream = openFontStream("font");
    ASSERT_NE(stream, nullptr);

    struct Read {
        long offset;
        size_t expected;
    };
    for (Read r :
         {Read{0, 32}, Read{960, 32}, Read{990, 10}, Read{1000, 0}, Read{5000, 0}, Read{100, 32}}) {
        SCOPED_TRACE("offset " + std::to_string(r.offset));
        EXPECT_EQ(seekFontStream(stream, r.offset), 0);
        char glyph[32] = {};
        ASSERT_EQ(readFontStream(glyph, sizeof glyph, stream), r.expected);
        EXPECT_EQ(std::string(glyph, r.expected),
                  bytes.substr(std::min<size_t>(r.offset, 1000), r.expected));
    }
    EXPECT_NE(seekFontStream(stream, -1), 0);
    closeFontStream(stream);

    writeFile("empty", "");
    FontStream* empty = openFontStream("empty");
    ASSERT_NE(empty, nullptr);
    char byte;
    EXPECT_EQ(readFontStream(&byte, 1, empty), 0u);
    closeFontStream(empty);
    EXPECT_EQ(openFontStream("no-such-font"), nullptr);
}

TEST(PlatformHandles, ReadHandleWaitsForEveryPiece) {
    int ends[2];
    ASSERT_EQ(pipe(ends), 0);
    std::thread writer([&] {
        for (const char* piece : {"abc", "defg", "h"}) {
            EXPECT_EQ(write(ends[1], piece, std::strlen(piece)), ssize_t(std::strlen(piece)));
            usleep(20000);
        }
        close(ends[1]);
    });
    char buffer[16] = {};
    EXPECT_EQ(readHandle(ends[0], buffer, 6), 6);
    EXPECT_EQ(std::string(buffer, 6), "abcdef");
    EXPECT_EQ(readHandle(ends[0], buffer, sizeof buffer), 2) << "stops at the end";
    writer.join();
    close(ends[0]);
}

TEST(PlatformKeys, EveryByteIsOneKeyThenStatusThree) {
    useHeadlessKeys(std::string("a\0H\xff\x03\r", 6));
    for (int expected : {int('a'), 0, int('H'), 255, 3, 13}) EXPECT_EQ(getch(), expected);
    testing::internal::CaptureStderr();
    int status = statusAtEnd([] { getch(); });
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "pelm: out of keys\n");
    EXPECT_EQ(status, 3);
}

TEST(PlatformTitleName, IsUtf8AsItIsElseGb18030ElseQuestionMarks) {
    struct Case {
        std::string name, title;
    };
    for (const Case& c : {Case{"plain.txt", "plain.txt"}, Case{"三体.txt", "三体.txt"},
                          Case{"\xc8\xfd\xcc\xe5.txt", "三体.txt"},  // GB18030 (GB2312) bytes
                          Case{"\x81\x30\x81\x30", "\xc2\x80"},      // a four-byte code
                          Case{"a\xff\x80z", "a??z"},                // no GB18030 either
                          Case{"\xed\xa0\x80", "\xe9\xa0\x8e?"},  // a UTF-8 surrogate is no UTF-8
                          Case{"\xc8", "?"}}) {                   // a lead byte cut off
        EXPECT_EQ(nameForTitle(c.name), c.title) << c.name;
    }
}

// An ending signal that comes while pelm is busy waits for a point where the leave hooks can
// run safely: the next key wait, or the end; a second one ends pelm at once. pelm dies of it.
int leaveHookPipe = -1;

struct BusySignalCase {
    const char* name;
    void (*next)();  // what the busy pelm does next
    bool saidBefore;  // what was written to standard output before the signal is out, checked
};

// A second signal ends pelm inside its handler, where standard output cannot be flushed:
// what it writes is not asserted.
const BusySignalCase busySignalCases[] = {
    {"KeyWait", [] { getch(); }, true},
    {"NormalEnd", [] { exitProgram(0); }, true},
    {"SecondSignal", [] { raise(SIGTERM); }, false},
};

std::string readAll(int fd) {
    std::string seen;
    char byte;
    while (read(fd, &byte, 1) == 1) seen += byte;
    close(fd);
    return seen;
}

TEST(PlatformSignals, ABusySignalIsCarriedOutAtTheNextSafePoint) {
    for (const BusySignalCase& c : busySignalCases) {
        int ends[2], out[2];
        ASSERT_EQ(pipe(ends), 0);
        ASSERT_EQ(pipe(out), 0);
        std::fflush(stdout);
        pid_t pid = fork();
        if (pid == 0) {
            close(ends[0]);
            close(out[0]);
            dup2(out[1], STDOUT_FILENO);
            close(out[1]);
            leaveHookPipe = ends[1];
            atLeave([] { (void)!write(leaveHookPipe, "h", 1); });
            useHeadlessKeys("x");
            std::printf("said");  // a pipe: held in the buffer
            raise(SIGTERM);
            (void)!write(leaveHookPipe, "b", 1);  // still alive, hooks not yet run
            c.next();
            _exit(0);
        }
        close(ends[1]);
        close(out[1]);
        std::string said = readAll(out[0]);
        std::string seen = readAll(ends[0]);
        int status = 0;
        ASSERT_EQ(waitpid(pid, &status, 0), pid);
        EXPECT_EQ(seen, "bh") << c.name;
        if (c.saidBefore) {
            EXPECT_EQ(said, "said") << c.name;
        }
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM) << c.name << ": " << status;
    }
}

}  // namespace
