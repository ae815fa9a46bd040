// Package files and read-only handles: the files pelm reads, regular files only.
#include <cerrno>
#include <climits>
#include <cstdlib>

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/files.h"

namespace {

std::string executableDir() {
    std::string path(256, '\0');
    for (;;) {
        ssize_t got = readlink("/proc/self/exe", path.data(), path.size());
        if (got < 0) return ".";
        if (static_cast<size_t>(got) < path.size()) {
            path.resize(static_cast<size_t>(got));
            break;
        }
        path.resize(path.size() * 2);
    }
    size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? "." : path.substr(0, slash == 0 ? 1 : slash);
}

bool isFolder(const std::string& path) {
    struct stat info;
    return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

}  // namespace

std::string packageDataDir() {
    const char* home = std::getenv("PELM_HOME");
    if (home && *home) return home;
    std::string exeDir = executableDir();
    std::string installed = exeDir + "/../share/pelm";
    return isFolder(installed) ? installed : exeDir + "/share/pelm";
}

// The current folder's own copy wins only where it can be read, as openPackageFile's does.
std::string packageFilePath(const char* name) {
    struct stat info;
    if (stat(name, &info) == 0 && S_ISREG(info.st_mode) && access(name, R_OK) == 0) return name;
    std::string dir = packageDataDir();
    return dir.empty() ? std::string(name) : dir + "/" + name;
}

// The current folder's file is tried first and checked as it is opened, so one that is not a
// regular file after all still falls back to the package data.
FILE* openPackageFile(const char* name, const char* mode) {
    if (FILE* here = openReadStream(name, mode)) return here;
    std::string dir = packageDataDir();
    return dir.empty() ? nullptr : openReadStream((dir + "/" + name).c_str(), mode);
}

namespace {

// Only regular files are read, and a document may be a pipe: a folder holds no text, and a
// device may block at the open, never end, or both. Non-blocking for the open and the check.
int openChecked(const char* path, bool pipeToo) {
    int handle = open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (handle < 0) return -1;
    struct stat info = {};
    bool pipe = fstat(handle, &info) == 0 && pipeToo && S_ISFIFO(info.st_mode);
    if (!pipe && !S_ISREG(info.st_mode)) {
        int why = S_ISDIR(info.st_mode) ? EISDIR : EINVAL;
        close(handle);
        errno = why;
        return -1;
    }
    // A named pipe nobody has written yet is waited for, as cat waits; reopening it instead
    // would wait for ever for a writer that has come and gone.
    pollfd ready = {handle, POLLIN, 0};
    while (pipe && poll(&ready, 1, -1) < 0 && errno == EINTR) {
    }
    int flags = fcntl(handle, F_GETFL);
    if (flags < 0 || fcntl(handle, F_SETFL, flags & ~O_NONBLOCK) != 0) {
        close(handle);
        return -1;
    }
    return handle;
}

}  // namespace

int openReadOnly(const char* path) {
    return openChecked(path, false);
}

// `zcat book.gz | pelm /dev/stdin` and `pelm <(zcat book.gz)` read the pipe to its end.
int openTextOrPipe(const char* path) {
    return openChecked(path, true);
}

bool isPipe(int handle) {
    struct stat info;
    return fstat(handle, &info) == 0 && S_ISFIFO(info.st_mode);
}

FILE* openReadStream(const char* path, const char* mode) {
    int handle = openReadOnly(path);
    if (handle < 0) return nullptr;
    FILE* stream = fdopen(handle, mode);
    if (!stream) close(handle);
    return stream;
}

long long fileLength(int handle) {
    struct stat info;
    if (fstat(handle, &info) != 0) return -1;
    if (S_ISREG(info.st_mode)) return info.st_size;
    // Not a regular file: as long as seeking says, when it can.
    off_t here = lseek(handle, 0, SEEK_CUR);
    off_t end = here < 0 ? -1 : lseek(handle, 0, SEEK_END);
    if (end >= 0) lseek(handle, here, SEEK_SET);
    return end;
}

long long readHandle(int handle, void* buffer, size_t count) {
    auto* at = static_cast<char*>(buffer);
    size_t done = 0;
    while (done < count) {
        size_t chunk = count - done < size_t(SSIZE_MAX) ? count - done : size_t(SSIZE_MAX);
        ssize_t got = read(handle, at + done, chunk);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) break;  // end of file, or an error: what arrived is what the caller gets
        done += static_cast<size_t>(got);
    }
    return static_cast<long long>(done);
}

void closeHandle(int handle) {
    if (handle >= 0) close(handle);
}
