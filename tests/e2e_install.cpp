// An installed pelm works from its prefix and from any folder; --help and --version.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>

#include "support/run_pelm.h"

#ifndef PELM_CMAKE_COMMAND
// Installs the build tree into a scratch prefix, runs the installed program from an unrelated
// folder, and checks how the command line treats --help and --version. The install test works
// through shell command strings: runIn starts the program in a given folder, and the test then
// compares the exit status and the out.txt and err.txt left there. Those two files are overwritten
// by the next run in the same folder, so they must be read before it. The command line test uses
// runPelm instead and matches whole outputs against patterns.
#define PELM_CMAKE_COMMAND "cmake"
#endif

namespace {

// Single quotes keep everything literal for the shell except a quote itself, which closes the
// string, adds an escaped quote and opens it again: it's becomes 'it'\''s'.
std::string quoted(const std::string& s) {
    std::string out = "'";
    for (char c : s) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

bool isFile(const std::string& path) {
    return std::ifstream(path).good();
}

// Gives -1 when the shell did not exit normally, so that case never equals an expected 0 or 1.
int shell(const std::string& command) {
    int status = std::system(command.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Takes the folder holding the binary as the build tree: /b/pelm gives /b. The install step relies
// on the binary lying at the top of that tree.
std::string buildDir() {
    std::string binary = PELM_BINARY;
    return binary.substr(0, binary.rfind('/'));
}

// Runs a program in `folder` with nothing of the caller's PELM_ settings (PELM_HOME above
// all), so the installed binary has only its own place to find its data by.
int runIn(const std::string& folder, const std::string& command, const std::string& extraEnv) {
    // extraEnv goes in unquoted because it may hold several assignments separated by spaces; its
    // values must therefore need no quoting.
    std::string env = "env -i PATH=/usr/bin:/bin HOME=" + quoted(folder) + " " + extraEnv;
    // env -i would also drop the sanitizer settings, so these two are passed on when the caller
    // has them.
    for (const char* name : {"ASAN_OPTIONS", "UBSAN_OPTIONS"})
        if (const char* value = std::getenv(name))
            env += std::string(" ") + name + "=" + quoted(value);
    // The cd comes first, so the output files and a relative PELM_KEYS both resolve inside the
    // folder.
    return shell("cd " + quoted(folder) + " && " + env + " " + command +
                 " >out.txt 2>err.txt </dev/null");
}

TEST(Install, InstalledPelmFindsItsDataFromAnyFolder) {
    ScratchDir prefix;
    ASSERT_EQ(
        shell(std::string(PELM_CMAKE_COMMAND) + " --install " + quoted(buildDir()) + " --prefix " +
              quoted(prefix.path()) + " >" + quoted(prefix.path() + "/install.log") + " 2>&1"),
        0)
        << readFile(prefix.path() + "/install.log");
    const std::string root = prefix.path();
    for (const char* file :
         {"bin/pelm", "share/pelm/ziku", "share/pelm/ziku-gb18030", "share/pelm/pelm.def",
          "share/pelm/config", "share/pelm/sample.txt", "share/pelm/short.txt",
          "share/pelm/mixed.txt", "share/man/man1/pelm.1.gz", "share/doc/pelm/README.md",
          "share/doc/pelm/copyright", "share/doc/pelm/changelog.gz"})
        EXPECT_TRUE(isFile(root + "/" + file)) << file;
    EXPECT_EQ(readFile(root + "/share/pelm/ziku"), readFile(std::string(PELM_SHARE_DIR) + "/ziku"));
    // The man page names the version --version prints.
    ASSERT_EQ(shell("gzip -dc " + quoted(root + "/share/man/man1/pelm.1.gz") + " >" +
                    quoted(prefix.path() + "/pelm.1")),
              0);
    EXPECT_NE(
        readFile(prefix.path() + "/pelm.1").find("\"pelm " PELM_VERSION "\" \"User Commands\""),
        std::string::npos);

    // A folder with nothing of pelm's in it: banner and font come from the prefix.
    ScratchDir elsewhere;
    elsewhere.write("keys", std::string("x\r\r") + '\x1b');
    int status = runIn(elsewhere.path(),
                       quoted(root + "/bin/pelm") + " " + quoted(root + "/share/pelm/sample.txt"),
                       "PELM_VIDEO=headless PELM_KEYS=keys");
    // A run left with Esc ends with status 1, so 1 is the expected result here.
    EXPECT_EQ(status, 1);
    EXPECT_EQ(readFile(elsewhere.path() + "/err.txt"), "");
    EXPECT_EQ(readFile(elsewhere.path() + "/out.txt"),
              "\aWarnning, no CONFIG found, default settings taken.\n");

    // The installed sample config is pelm's defaults, read without a warning.
    elsewhere.write("config", readFile(root + "/share/pelm/config"));
    status = runIn(elsewhere.path(),
                   quoted(root + "/bin/pelm") + " " + quoted(root + "/share/pelm/short.txt"),
                   "PELM_VIDEO=headless PELM_KEYS=keys");
    EXPECT_EQ(status, 1);
    EXPECT_EQ(readFile(elsewhere.path() + "/err.txt"), "");
    std::string out = readFile(elsewhere.path() + "/out.txt");
    // Compares with as many bells as there are bytes, so any number of beeps passes, even none.
    EXPECT_EQ(out, std::string(out.size(), '\a')) << "beeps only, no warning";
}

struct InfoCase {
    std::vector<std::string> args;
    int status;
    std::string outPattern;  // the whole standard output
};

TEST(InstallCommandLine, HelpAndVersionOnlyAsTheSoleArgument) {
    ScratchDir dir;
    // With this file present, --help could also be opened as a document, which shows when it is
    // taken as an option and when as a name.
    dir.write("--help", "");
    // The patterns are ECMAScript regular expressions, where [^]* also runs across line ends.
    const InfoCase cases[] = {
        {{"--help"},
         0,
         "Usage: pelm filename \\[config\\]\n       pelm --help\n       pelm --version\n"
         "[^]*PELM_ENCODING[^]*"},
        {{"--version"},
         0,
         "pelm " PELM_VERSION "\nCopyright \\(C\\) 20[0-9][0-9][^\n]*\n"
         "License GPLv2\\+: GNU GPL version 2 or later <[^\n]*>\n"
         "This is free software: [^\n]*\nThere is NO WARRANTY[^\n]*\n"},
        {{"--help", "config"}, 1, "\a"},  // the empty file named --help: the banner's beep
        {{"--version", "--help"}, 1, "Error opening --version\\.\n"},
        {{"--HELP"}, 1, "Error opening --HELP\\.\n"},
        {{"./--help"}, 1, "\a"},
    };
    for (const InfoCase& c : cases) {
        SCOPED_TRACE(c.args[0] + (c.args.size() > 1 ? " " + c.args[1] : std::string()));
        PelmOptions options;
        options.args = c.args;
        options.keys = std::string("x") + '\x1b';
        // Written anew for each case, so every run starts from the same settings and prints no
        // missing-config warning.
        dir.write("config", readFile(std::string(PELM_SHARE_DIR) + "/config"));
        PelmRun run = runPelm(dir, options);
        EXPECT_EQ(run.status, c.status);
        EXPECT_TRUE(std::regex_match(run.out, std::regex(c.outPattern))) << run.out;
        EXPECT_EQ(run.err, "");
        if (c.status == 0) {
            EXPECT_TRUE(run.frames.empty());
        }
    }
}

}  // namespace
