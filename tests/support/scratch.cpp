// Scratch folders and files below $TMPDIR (or /tmp), removed however a test left them.
#include "support/scratch.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <stdexcept>

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Creates uniquely named folders and files below $TMPDIR, or /tmp when that is unset or empty, and
// deletes them in the destructors. Both classes keep the generated path and build on the same
// helpers for writing, while listing and tree removal share sortedNames. Failed creation or
// writing throws, but removal ignores errors.
std::string tempRoot() {
    const char* dir = std::getenv("TMPDIR");
    return dir && *dir ? dir : "/tmp";
}

// Removes a tree, making folders writable first so a test's chmod never leaves litter.
void removeTree(const std::string& path) {
    struct stat info;
    // lstat does not follow links, so a symbolic link is unlinked and its target stays untouched.
    if (lstat(path.c_str(), &info) != 0) return;
    if (S_ISDIR(info.st_mode)) {
        // Must come before the listing, since a folder without read permission would look empty
        // and rmdir would then fail.
        chmod(path.c_str(), 0700);
        for (const std::string& name : sortedNames(path)) removeTree(path + "/" + name);
        rmdir(path.c_str());
    } else {
        unlink(path.c_str());
    }
}

void writeBytes(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out) throw std::runtime_error("cannot write " + path);
}

}  // namespace

std::vector<std::string> sortedNames(const std::string& path) {
    std::vector<std::string> names;
    // A folder that cannot be opened gives an empty list, the same as an empty one.
    if (DIR* dir = opendir(path.c_str())) {
        while (dirent* entry = readdir(dir)) {
            std::string name = entry->d_name;
            if (name != "." && name != "..") names.push_back(name);
        }
        closedir(dir);
    }
    std::sort(names.begin(), names.end());
    return names;
}

ScratchDir::ScratchDir() : ScratchDir(tempRoot() + "/pelm-test-") {}

ScratchDir::ScratchDir(const std::string& prefix) {
    std::string pattern = prefix + "XXXXXX";
    // mkdtemp replaces the six X characters in place, so pattern holds the real path afterwards.
    if (!mkdtemp(pattern.data()))
        throw std::runtime_error("mkdtemp: " + std::string(std::strerror(errno)));
    path_ = pattern;
}

ScratchDir::~ScratchDir() {
    removeTree(path_);
}

void ScratchDir::write(const std::string& name, const std::string& bytes) const {
    writeBytes(path_ + "/" + name, bytes);
}

bool ScratchDir::exists(const std::string& name) const {
    struct stat info;
    // A dangling symbolic link counts as existing, because lstat looks at the link itself.
    return lstat((path_ + "/" + name).c_str(), &info) == 0;
}

std::vector<std::string> ScratchDir::names() const {
    return sortedNames(path_);
}

TempFile::TempFile(const std::string& bytes) {
    std::string pattern = tempRoot() + "/pelm-file-XXXXXX";
    int fd = mkstemp(pattern.data());
    if (fd < 0) throw std::runtime_error("mkstemp: " + std::string(std::strerror(errno)));
    close(fd);
    path_ = pattern;
    writeBytes(path_, bytes);
}

TempFile::~TempFile() {
    unlink(path_.c_str());
}
