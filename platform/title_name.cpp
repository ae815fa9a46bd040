// File names for the window title, which is UTF-8: names from Chinese Windows archives are
// often GB18030, and a title must never carry bytes that are not UTF-8.
#include <cerrno>
#include <string>

#include <iconv.h>

#include "platform/display.h"

namespace {

// Length of the well-formed UTF-8 character at `s` (no overlong forms, no surrogates, nothing
// past U+10FFFF), or 0.
size_t utf8CharLength(const unsigned char* s, size_t left) {
    unsigned char c = s[0];
    if (c < 0x80) return 1;
    size_t length = c >= 0xC2 && c <= 0xDF   ? 2
                    : c >= 0xE0 && c <= 0xEF ? 3
                    : c >= 0xF0 && c <= 0xF4 ? 4
                                             : 0;
    if (length == 0 || length > left) return 0;
    for (size_t i = 1; i < length; ++i)
        if ((s[i] & 0xC0) != 0x80) return 0;
    if (c == 0xE0 && s[1] < 0xA0) return 0;  // overlong
    if (c == 0xED && s[1] > 0x9F) return 0;  // surrogates
    if (c == 0xF0 && s[1] < 0x90) return 0;  // overlong
    if (c == 0xF4 && s[1] > 0x8F) return 0;  // past U+10FFFF
    return length;
}

bool isUtf8(const std::string& text) {
    auto* s = reinterpret_cast<const unsigned char*>(text.data());
    for (size_t at = 0; at < text.size();) {
        size_t length = utf8CharLength(s + at, text.size() - at);
        if (length == 0) return false;
        at += length;
    }
    return true;
}

// GB18030 to UTF-8; a byte that starts no GB18030 character becomes "?".
std::string gb18030ToUtf8(const std::string& text) {
    iconv_t cd = iconv_open("UTF-8", "GB18030");
    if (cd == iconv_t(-1)) {
        std::string ascii = text;
        for (char& c : ascii)
            if (static_cast<unsigned char>(c) >= 0x80) c = '?';
        return ascii;
    }
    std::string result;
    char* in = const_cast<char*>(text.data());
    size_t inLeft = text.size();
    char buffer[256];
    while (inLeft > 0) {
        char* out = buffer;
        size_t outLeft = sizeof buffer;
        size_t done = iconv(cd, &in, &inLeft, &out, &outLeft);
        result.append(buffer, size_t(out - buffer));
        if (done == size_t(-1) && errno != E2BIG) {
            result += '?';
            ++in;
            --inLeft;
            iconv(cd, nullptr, nullptr, nullptr, nullptr);
        }
    }
    iconv_close(cd);
    return result;
}

}  // namespace

std::string nameForTitle(const std::string& name) {
    return isUtf8(name) ? name : gb18030ToUtf8(name);
}
