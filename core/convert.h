// The conversion of a loaded text to the GB18030 form the viewer reads.
#pragma once
#include <cstdint>

#include "core/codecs.h"

struct ConvertedText {
    uint8_t* text;  // ends in the end byte; nullptr when it cannot be held
    int32_t size;   // before the end byte
    bool fourByte;  // a GB18030 four-byte sequence was read (the text is more than GBK)
    bool refused;   // on trial, the text was no well-formed Big5: `text` is the block as loaded
};

// Converts `block` (malloc'd: `size` bytes, then the end byte) read as `encoding`, from
// byte `skip` on, into ASCII, two-byte codes, four-byte codes of the BMP and "□" for
// everything else; never a 0xFF before the end byte. The result is `block` itself where it
// could be done in place; `block` is freed whenever it is not. The tables for `encoding`
// must be ready. `onTrial` (Big5 only): the text is taken for Big5 only if it is well-formed
// Big5 throughout; at its first bad sequence the conversion is refused.
ConvertedText convertText(TextEncoding encoding, uint8_t* block, int32_t size, int skip,
                          bool onTrial);

// For tests and the fuzzer, 0 restoring it: how many Big5 pairs on trial may be noted.
void limitBig5Notes(int32_t count);
