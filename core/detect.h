// What a document is taken to be under PELM_ENCODING=auto.
#pragma once
#include <cstdint>

#include "core/codecs.h"

// The encoding `size` bytes at p are read as. gb2312 means the bytes as they are.
TextEncoding detectEncoding(const uint8_t* p, int64_t size);

// The length of the byte order mark that starts the text in `encoding`, dropped on reading.
int byteOrderMarkLength(TextEncoding encoding, const uint8_t* p, int64_t size);
