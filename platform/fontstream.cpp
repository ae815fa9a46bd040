// The font file as a stream served from memory: a glyph outside the cache then costs one
// seek and one 32-byte copy, not a system call, while the caller still sees a FILE*.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include "platform/files.h"

namespace {

// Bigger font files are read from disk as they are asked for.
constexpr long long fontInMemoryLimit = 64LL << 20;

struct MemoryFile {
    char* bytes;  // the whole file
    off64_t size;
    off64_t position;       // may lie past the end, as a file's may
    MemoryFile* next;       // the next open one
    char streamBuffer[32];  // the stream's buffer: one glyph
};

// The open memory files. glibc keeps a stream's cookie where leak checkers cannot see it,
// so without this list a font stream open at exit would count as a leak.
MemoryFile* openMemoryFiles = nullptr;

ssize_t readMemory(void* cookie, char* buffer, size_t count) {
    auto* file = static_cast<MemoryFile*>(cookie);
    if (file->position >= file->size) return 0;
    off64_t left = file->size - file->position;
    size_t n = static_cast<off64_t>(count) < left ? count : static_cast<size_t>(left);
    std::memcpy(buffer, file->bytes + file->position, n);
    file->position += static_cast<off64_t>(n);
    return static_cast<ssize_t>(n);
}

int seekMemory(void* cookie, off64_t* offset, int whence) {
    auto* file = static_cast<MemoryFile*>(cookie);
    off64_t base = whence == SEEK_SET ? 0 : whence == SEEK_CUR ? file->position : file->size;
    if (*offset < -base) {
        errno = EINVAL;
        return -1;
    }
    file->position = base + *offset;
    *offset = file->position;
    return 0;
}

int closeMemory(void* cookie) {
    auto* file = static_cast<MemoryFile*>(cookie);
    for (MemoryFile** link = &openMemoryFiles; *link; link = &(*link)->next) {
        if (*link == file) {
            *link = file->next;
            break;
        }
    }
    std::free(file->bytes);
    delete file;
    return 0;
}

FILE* openInMemory(int fd, off64_t size) {
    char* bytes = static_cast<char*>(std::malloc(static_cast<size_t>(size)));
    if (!bytes) return nullptr;
    if (readHandle(fd, bytes, static_cast<size_t>(size)) != size) {
        std::free(bytes);
        return nullptr;
    }
    auto* file = new MemoryFile{bytes, size, 0, openMemoryFiles, {}};
    openMemoryFiles = file;
    FILE* stream = fopencookie(file, "rb", {readMemory, nullptr, seekMemory, closeMemory});
    if (!stream) {
        closeMemory(file);
        return nullptr;
    }
    // A buffer of one glyph: the seek to a glyph reads nothing ahead and its read is one
    // 32-byte copy. Unbuffered, glibc would fetch the 32 bytes one call a byte.
    std::setvbuf(stream, file->streamBuffer, _IOFBF, sizeof file->streamBuffer);
    return stream;
}

}  // namespace

FILE* openFontStream(const char* path) {
    int fd = openReadOnly(path);
    if (fd < 0) return nullptr;
    struct stat info;
    FILE* stream = nullptr;
    if (fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_size > 0 &&
        info.st_size <= fontInMemoryLimit)
        stream = openInMemory(fd, info.st_size);
    closeHandle(fd);
    return stream ? stream : std::fopen(path, "rb");
}
