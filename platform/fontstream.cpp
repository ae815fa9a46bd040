// Opening and closing the font stream; bigger font files are read from disk as asked.
#include "platform/fontstream.h"

#include <cstdlib>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/files.h"

namespace {

// Opens a font either as one block in memory or, when it is over this limit or cannot be loaded,
// as an open handle read piece by piece. The stream holds one or the other, and closing releases
// whichever it has.
constexpr long long fontInMemoryLimit = 64LL << 20;

bool holdInMemory(FontStream* stream, int handle, long long size) {
    // One byte more, so an empty file has a block too.
    stream->bytes = static_cast<uint8_t*>(std::malloc(static_cast<size_t>(size) + 1));
    if (!stream->bytes) return false;
    // A short read counts as failure, and `bytes` goes back to null so the caller can fall back to
    // the handle.
    if (readHandle(handle, stream->bytes, static_cast<size_t>(size)) != size) {
        std::free(stream->bytes);
        stream->bytes = nullptr;
        return false;
    }
    stream->size = size;
    return true;
}

}  // namespace

FontStream* openFontStream(const char* path) {
    int handle = openReadOnly(path);
    if (handle < 0) return nullptr;
    auto* stream = new FontStream{nullptr, 0, 0, -1};
    struct stat info;
    // When loading fails midway the handle's offset has moved, which does no harm: disk reads go
    // by the stream's own position.
    if (fstat(handle, &info) == 0 && S_ISREG(info.st_mode) && info.st_size <= fontInMemoryLimit &&
        holdInMemory(stream, handle, info.st_size)) {
        closeHandle(handle);
    } else {
        stream->handle = handle;
    }
    return stream;
}

void closeFontStream(FontStream* stream) {
    if (!stream) return;
    std::free(stream->bytes);
    if (stream->handle >= 0) closeHandle(stream->handle);
    delete stream;
}

size_t readFontFromDisk(void* buffer, size_t count, FontStream* stream) {
    size_t got = 0;
    while (got < count) {
        // pread may give less than asked, so it is repeated until `count` bytes, the end or an
        // error.
        ssize_t n = pread(stream->handle, static_cast<uint8_t*>(buffer) + got, count - got,
                          static_cast<off_t>(stream->position));
        if (n <= 0) break;
        got += static_cast<size_t>(n);
        stream->position += n;
    }
    return got;
}
