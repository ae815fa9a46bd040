// What a document is taken to be (PELM_ENCODING) and its conversion to GB2312 on load.
#pragma once
#include <cstdint>

// Given a loaded block (size bytes and the end byte), returns the block the viewer reads:
// the same one for GB2312 text, else a new GB2312 block (the old one freed) with *size set.
// nullptr when the converted text cannot be held.
uint8_t* decodeDocument(uint8_t* block, int32_t* size);
