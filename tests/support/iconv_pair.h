// What glibc's iconv makes of one two-byte code, for checking pelm's tables against it.
#pragma once
#include <iconv.h>

#include <string>

// The bytes `cd` gives for the pair alone; empty when it reads none.
inline std::string iconvPair(iconv_t cd, int lead, int trail) {
    char pair[2] = {char(lead), char(trail)};
    char out[8];
    char* in = pair;
    char* outPtr = out;
    size_t inLeft = 2, outLeft = sizeof out;
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    if (iconv(cd, &in, &inLeft, &outPtr, &outLeft) == size_t(-1) || inLeft != 0) return {};
    return std::string(out, outPtr);
}
