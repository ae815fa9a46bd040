// Placeholder until other encodings land: every document is GB2312.
#include "core/encoding.h"

uint8_t* decodeDocument(uint8_t* block, int32_t*) { return block; }
