// Typed characters as getch gives them, shared by every display that takes text input.
#pragma once
#include <cstddef>
#include <cstdint>

// Bytes in a UTF-8 sequence led by `lead` (1 for a stray continuation byte).
size_t utf8Length(unsigned char lead);
// The GB2312 bytes of the one UTF-8 character in `utf8` (`length` bytes, at most 4) into
// `out`; their count, 0 when the character has no GB2312 code, as the old keyboard gave
// nothing then.
size_t gb2312Bytes(const char* utf8, size_t length, uint8_t out[2]);
