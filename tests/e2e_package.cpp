// The Debian package as make deb builds it: its fields, its notices, and Debian's own checker.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "support/run_pelm.h"

namespace {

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

int shell(const std::string& command) {
    int status = std::system(command.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

bool haveProgram(const char* name) {
    return shell(std::string("command -v ") + name + " >/dev/null 2>&1") == 0;
}

// Standard output of a shell command, with its last line end dropped; "" when it fails.
std::string output(const ScratchDir& dir, const std::string& command) {
    if (shell("cd " + quoted(dir.path()) + " && (" + command + ") >captured 2>&1") != 0) return "";
    std::string out = readFile(dir.path() + "/captured");
    if (!out.empty() && out.back() == '\n') out.pop_back();
    return out;
}

TEST(Package, DebianPackagePassesLintian) {
#ifdef PELM_SANITIZED_BUILD
    GTEST_SKIP() << "a sanitized build is not what the package ships";
#endif
    for (const char* tool : {"dpkg-deb", "dpkg-shlibdeps", "lintian"})
        if (!haveProgram(tool)) GTEST_SKIP() << tool << " is not installed";

    // Packaged into a scratch folder, so make deb's own output is left alone.
    ScratchDir dir;
    ASSERT_EQ(shell(std::string(PELM_CPACK_COMMAND) + " --config " +
                    quoted(std::string(PELM_BUILD_DIR) + "/CPackConfig.cmake") + " -G DEB -B " +
                    quoted(dir.path()) + " >" + quoted(dir.path() + "/cpack.log") + " 2>&1"),
              0)
        << readFile(dir.path() + "/cpack.log");
    std::string deb = output(dir, "ls pelm_*.deb");
    ASSERT_NE(deb, "") << readFile(dir.path() + "/cpack.log");

    // Version and maintainer come from the build's one setting of each; the changelog's
    // newest entry must be for this version.
    EXPECT_EQ(output(dir, "dpkg-deb -f " + deb + " Version"), PELM_VERSION);
    EXPECT_EQ(output(dir, "dpkg-deb -f " + deb + " Maintainer"), PELM_MAINTAINER);
    EXPECT_EQ(output(dir, "dpkg-deb --fsys-tarfile " + deb +
                              " | tar -xO ./usr/share/doc/pelm/changelog.gz | gzip -dc | head -n1"),
              "pelm (" PELM_VERSION ") unstable; urgency=medium");

    // Depends is worked out from the libraries the binary links.
    std::string depends = output(dir, "dpkg-deb -f " + deb + " Depends");
    for (const char* library : {"libc6", "libstdc++6", "libsdl2-2.0-0", "libpng16-16", "libsixel1",
                                "libuchardet0"})
        EXPECT_NE(depends.find(library), std::string::npos) << library << " in " << depends;

    int status = shell("cd " + quoted(dir.path()) + " && lintian --fail-on error,warning " + deb +
                       " >lintian.txt 2>/dev/null");
    std::string report = readFile(dir.path() + "/lintian.txt");
    EXPECT_EQ(status, 0) << report;
    EXPECT_EQ(report.find("E: "), std::string::npos) << report;
    EXPECT_EQ(report.find("W: "), std::string::npos) << report;
}

}  // namespace
