// Typed characters outside ASCII turned into the GB2312 bytes the viewer reads, through
// glibc's iconv.
#include "platform/typedtext.h"

#include <cstring>

#include <iconv.h>

namespace {

struct TextConverter {
    iconv_t toGb2312 = reinterpret_cast<iconv_t>(-1);
    bool tried = false;  // iconv_open was called, whatever came of it
};

TextConverter converter;

}  // namespace

size_t utf8Length(unsigned char lead) {
    return lead < 0x80 ? 1 : lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
}

size_t gb2312Bytes(const char* utf8, size_t length, uint8_t out[2]) {
    if (!converter.tried) {
        converter.tried = true;
        converter.toGb2312 = iconv_open("GB2312", "UTF-8");
    }
    if (converter.toGb2312 == reinterpret_cast<iconv_t>(-1) || length > 4) return 0;
    char in[4], converted[8];
    std::memcpy(in, utf8, length);
    char* inAt = in;
    char* outAt = converted;
    size_t inLeft = length, outLeft = sizeof converted;
    size_t result = iconv(converter.toGb2312, &inAt, &inLeft, &outAt, &outLeft);
    iconv(converter.toGb2312, nullptr, nullptr, nullptr, nullptr);
    size_t count = static_cast<size_t>(outAt - converted);
    // GB2312 characters are one byte (ASCII) or two; anything else is no code.
    if (result == static_cast<size_t>(-1) || inLeft != 0 || count == 0 || count > 2) return 0;
    std::memcpy(out, converted, count);
    return count;
}
