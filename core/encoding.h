// What a document is taken to be (PELM_ENCODING) and its conversion on load.
#pragma once
#include <cstdint>

// Given a loaded block (malloc'd: *size bytes and the end byte), returns the block the viewer
// reads, ending in the end byte, with *size set to the length before it, and sets
// doc.encodingName and doc.converted: `block` itself, untouched, for text shown as it is;
// for other text its conversion to GB18030, in `block` or in a new block. nullptr when the
// converted text cannot be held. `block` is freed whenever the result is not `block`,
// nullptr included.
uint8_t* decodeDocument(uint8_t* block, int32_t* size);

// Forgets which warnings about encodings were given (each is given once a run).
void resetEncodingNotices();
