// What a document is taken to be under PELM_ENCODING=auto.
#pragma once
#include <cstdint>

#include "core/codecs.h"

struct Detected {
    TextEncoding encoding;  // gb2312 means the bytes as they are
    // GB18030 that its conversion would give back byte for byte, so none is needed; then
    // fourByte tells whether it holds a four-byte sequence.
    bool unchanged;
    bool fourByte;
    // Big5 by its start: the rest is checked as it is converted (convertText's onTrial).
    bool onTrial;
};

// What `size` bytes at p are read as.
Detected detectEncoding(const uint8_t* p, int64_t size);
// What they are read as when, taken for Big5 on trial, they prove to be no Big5.
Detected detectNotBig5(const uint8_t* p, int64_t size);

// For tests and the fuzzer, 0 restoring each: the start that decides Big5 and that the
// detector is given, shorter so that short texts go on trial; and the trial off, the whole
// text checked as Big5 before it is converted, the slower way it must agree with.
void limitBig5Start(int64_t bytes);
void checkBig5Whole(bool on);

// The length of the byte order mark that starts the text in `encoding`, dropped on reading.
int byteOrderMarkLength(TextEncoding encoding, const uint8_t* p, int64_t size);
