// What a document is taken to be (PELM_ENCODING) and its conversion to GB2312 on load.
#pragma once
#include <cstdint>

// Given a loaded block (malloc'd: *size bytes and the end byte), returns the block the viewer
// reads, ending in the end byte, with *size set to the length before it: `block` itself,
// untouched, for GB2312 text; for other text the converted text, in `block` or in a new block.
// nullptr when the converted text cannot be held. `block` is freed whenever the result is
// not `block`, nullptr included.
uint8_t* decodeDocument(uint8_t* block, int32_t* size);
