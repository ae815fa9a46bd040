// The document held whole in memory and the three ways the viewer reads it.
#include "core/document.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "core/output.h"
#include "platform/files.h"
#include "render/layout.h"

DocumentBuffer doc;

// DOS read 4 KB at a time; here that is 65,536 system calls for a 256 MB file, a third more
// than the file's one read. A large chunk keeps the rule (a short read leaves its chunk's
// rest zero) at the cost of a few calls.
constexpr int64_t loadChunk = 1 << 20;

// maxTextSize, unless a test lowered it to spare the memory.
static int64_t textSizeLimit = maxTextSize;

void limitTextSize(int64_t bytes) {
    textSizeLimit = bytes > 0 && bytes < maxTextSize ? bytes : maxTextSize;
}

// A pipe has no length to ask: its bytes are read to its end, the block growing with them.
static uint8_t* loadPipe(int handle) {
    int64_t size = 0, room = loadChunk;
    auto* block = static_cast<uint8_t*>(std::malloc(size_t(room) + 1));
    while (block) {
        long long got = readHandle(handle, block + size, size_t(room - size));
        size += got > 0 ? got : 0;
        if (size < room || size > textSizeLimit) break;  // its end, or more than may be held
        room = std::min<int64_t>(room * 2, textSizeLimit + 1);
        auto* grown = static_cast<uint8_t*>(std::realloc(block, size_t(room) + 1));
        if (!grown) std::free(block);
        block = grown;
    }
    closeHandle(handle);
    if (!block || size > textSizeLimit) {
        std::free(block);
        return nullptr;
    }
    block[size] = endByte;
    doc.textSize = int32_t(size);
    return block;
}

uint8_t* loadText(int handle) {
    if (isPipe(handle)) return loadPipe(handle);
    long long length = fileLength(handle);
    if (length < 0) length = 0;
    if (length > textSizeLimit) {
        closeHandle(handle);
        return nullptr;
    }
    // 64 bits throughout: near the limit, a position plus a chunk passes 2^31.
    int64_t size = length;
    auto* block = static_cast<uint8_t*>(std::malloc(size_t(size) + 1));
    if (!block) {
        closeHandle(handle);
        return nullptr;
    }
    // What a chunk's read does not fill is zeroed, so a short read leaves NUL bytes, never
    // garbage, as when every chunk was zeroed before its read.
    for (int64_t at = 0; at < size; at += loadChunk) {
        int64_t count = size - at < loadChunk ? size - at : loadChunk;
        long long got = readHandle(handle, block + at, size_t(count));
        if (got < 0) got = 0;
        if (got < count) std::memset(block + at + got, 0, size_t(count - got));
    }
    block[size] = endByte;
    doc.textSize = int32_t(size);
    closeHandle(handle);
    return block;
}

void freeText() {
    std::free(doc.textBuf);
    doc.textBuf = nullptr;
}

void resetDocument() {
    freeText();
    doc.textSize = 0;
    doc.textPos = 0;
    doc.fileName.clear();
    doc.encodingName = "GB2312";
    doc.converted = false;
    limitTextSize(0);
}

// At the end byte the position stays, and the end is handled as after a glyph: a beep here,
// then advanceGlyph beeps again and waits for a command.
int nextByte() {
    uint8_t c = *addOffset(doc.textBuf, doc.textPos);
    if (c != endByte) {
        ++doc.textPos;
        return c;
    }
    beep();
    advanceGlyph();
    return endOfText;
}

// The end is the first 0xFF, not textSize: a 0xFF inside the file hides everything after it.
bool atEnd() {
    return *addOffset(doc.textBuf, doc.textPos) == endByte;
}

const uint8_t* unreadText() {
    return addOffset(doc.textBuf, doc.textPos);
}

void skipBytes(int32_t count) {
    doc.textPos += count;
}

const uint8_t* addOffset(const uint8_t* base, int32_t count) {
    return base + count;
}
