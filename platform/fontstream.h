// The font file as the viewer reads it past the cache: one seek and one read a glyph. A file
// of ordinary size is held in memory, so neither costs a system call.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstring>

struct FontStream {
    uint8_t* bytes;      // the whole file; null when it is read from `handle` as asked
    long long size;      // its length
    long long position;  // may lie past the end, as a file's may
    int handle;          // a file too large (or not regular) to hold; -1 otherwise
};

// nullptr when the file cannot be opened.
FontStream* openFontStream(const char* path);
void closeFontStream(FontStream* stream);
size_t readFontFromDisk(void* buffer, size_t count, FontStream* stream);

// As fseek from the file's start.
inline int seekFontStream(FontStream* stream, long long offset) {
    if (offset < 0) return -1;
    stream->position = offset;
    return 0;
}

// The `count` bytes at `offset` when the file is held in memory and has them all, else null:
// a reader may then use them where they lie.
inline const uint8_t* heldFontBytes(const FontStream* stream, long long offset, size_t count) {
    if (!stream->bytes || offset < 0 || offset > stream->size - static_cast<long long>(count))
        return nullptr;
    return stream->bytes + offset;
}

// As fread: what the file holds there, less at its end.
inline size_t readFontStream(void* buffer, size_t count, FontStream* stream) {
    if (!stream->bytes) return readFontFromDisk(buffer, count, stream);
    if (stream->position >= stream->size) return 0;
    long long left = stream->size - stream->position;
    size_t n = static_cast<long long>(count) < left ? count : static_cast<size_t>(left);
    std::memcpy(buffer, stream->bytes + stream->position, n);
    stream->position += static_cast<long long>(n);
    return n;
}
