// Files pelm keeps for itself between runs, and what tells a document again in a later run.
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <ctime>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/files.h"

namespace {

// Relative values are to be ignored, as the XDG base directory rules say.
std::string absoluteVariable(const char* name) {
    const char* value = std::getenv(name);
    return value && value[0] == '/' ? value : "";
}

int writeAll(int fd, const std::string& bytes) {
    size_t done = 0;
    while (done < bytes.size()) {
        ssize_t put = write(fd, bytes.data() + done, bytes.size() - done);
        if (put < 0 && errno == EINTR) continue;
        if (put < 0) return errno;
        done += size_t(put);
    }
    return 0;
}

}  // namespace

std::string stateFolder() {
    std::string base = absoluteVariable("XDG_STATE_HOME");
    if (base.empty()) {
        std::string home = absoluteVariable("HOME");
        // A home that is not there is not made: /nonexistent is the home of system users.
        struct stat info;
        if (home.empty() || stat(home.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) return "";
        base = home + "/.local/state";
    }
    return base + "/pelm";
}

int makeFolders(const std::string& path) {
    for (size_t slash = path.find('/', 1);; slash = path.find('/', slash + 1)) {
        std::string part = path.substr(0, slash);
        if (mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) return errno;
        if (slash == std::string::npos) break;
    }
    struct stat info;
    if (stat(path.c_str(), &info) != 0) return errno;
    return S_ISDIR(info.st_mode) ? 0 : ENOTDIR;
}

int readPrivateFile(const std::string& path, size_t limit, std::string& bytes) {
    bytes.clear();
    // A link planted in the state folder is not followed to whatever it names.
    int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (fd < 0) return errno;
    struct stat info;
    int problem = 0;
    if (fstat(fd, &info) != 0)
        problem = errno;
    else if (!S_ISREG(info.st_mode))
        problem = S_ISDIR(info.st_mode) ? EISDIR : EINVAL;
    else if (size_t(info.st_size) > limit)
        problem = EFBIG;
    if (!problem) {
        bytes.resize(size_t(info.st_size));
        long long got = readHandle(fd, bytes.data(), bytes.size());
        if (size_t(got) != bytes.size()) problem = EIO;
    }
    close(fd);
    if (problem) bytes.clear();
    return problem;
}

int replacePrivateFile(const std::string& path, const std::string& bytes) {
    // The temporary file beside the old one, so that rename swaps them at once and a reader
    // sees the whole old file or the whole new one. mkstemp makes it 0600, never through a link.
    std::string temporary = path + ".XXXXXX";
    int fd = mkstemp(temporary.data());
    if (fd < 0) return errno;
    int problem = writeAll(fd, bytes);
    if (!problem && fsync(fd) != 0) problem = errno;
    if (close(fd) != 0 && !problem) problem = errno;
    if (!problem && rename(temporary.c_str(), path.c_str()) != 0) problem = errno;
    if (problem) unlink(temporary.c_str());
    return problem;
}

// A pelm stopped while it holds the lock must not hold up every other one's end for ever:
// after two seconds the write goes ahead without it. flock, nanosleep and close are safe in
// the ending signals' handler too.
int lockStateFolder(const std::string& folder) {
    int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return -1;
    for (int tries = 0; tries < 200; ++tries) {
        if (flock(fd, LOCK_EX | LOCK_NB) == 0) return fd;
        if (errno != EWOULDBLOCK && errno != EINTR) break;
        struct timespec pause = {0, 10'000'000};
        nanosleep(&pause, nullptr);
    }
    close(fd);
    return -1;
}

void unlockStateFolder(int lock) {
    if (lock >= 0) close(lock);
}

// A pipe's bytes are gone once read: there is no place in it to come back to.
bool fileStamp(int handle, FileStamp& stamp) {
    struct stat info;
    if (fstat(handle, &info) != 0 || !S_ISREG(info.st_mode)) return false;
    stamp.size = info.st_size;
    stamp.modified = info.st_mtim.tv_sec * 1000000000LL + info.st_mtim.tv_nsec;
    return true;
}

std::string absolutePath(const char* path) {
    char* resolved = realpath(path, nullptr);
    if (!resolved) return "";
    std::string whole = resolved;
    std::free(resolved);
    return whole;
}
