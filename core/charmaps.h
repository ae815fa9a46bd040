// The lookup tables between the encodings pelm reads and the GB18030 form a converted
// document is held in, filled from iconv the first time a document needs them.
#pragma once
#include <cstdint>

// A character as converted text holds it: below 0x80 its ASCII byte, up to 0xFFFF a two-byte
// code, above that a four-byte code, most significant byte first.
constexpr uint32_t boxCode = 0xA1F5;   // "□": what cannot be shown, and every bad sequence
constexpr uint32_t euroCode = 0xA2E3;  // "€", for the lone 0x80 of Windows code page 936

// Set in the Big5 table on a pair whose code another pair gives as well, so that the code
// does not tell the pair back: conversion in place notes such a pair before writing over it.
// No code has this bit.
constexpr uint32_t big5SharedCode = 1u << 30;

constexpr int pairTrails = 0xFE - 0x40 + 1;  // trail bytes 0x40..0xFE, 0x7F included
constexpr int fourByteBmpCodes = 39420;      // GB18030 81308130..8431A439: the rest of the BMP
constexpr int fourByteAstralStart = 189000;  // linear index of 90308130, U+10000
constexpr int fourByteAstralEnd = fourByteAstralStart + 0x100000;

struct CharMaps {
    bool unicodeReady;                   // fromUnicode filled
    bool gbReady;                        // gbPairShown and gbFourShown filled
    bool big5Ready;                      // big5Pair filled
    uint32_t fromUnicode[0x10000];       // BMP code point -> code; boxCode where nothing can show
    bool gbCommonShown;                  // every pair eightCommonGbPairs takes is shown as it is
    uint64_t gbPairShown[0x10000 / 64];  // bit per lead << 8 | trail: shown as it is
    uint64_t gbFourShown[fourByteBmpCodes / 64 + 1];  // bit per BMP four-byte code: shown
    // (lead - 0x81, trail - 0x40) -> code, perhaps with big5SharedCode; 0: no character
    uint32_t big5Pair[126 * pairTrails];
};

extern CharMaps charMaps;

// Each false when iconv lacks the encoding (the tables then stay unfilled). The Big5 map
// needs the Unicode map.
bool prepareUnicodeMap();
bool prepareGbMaps();
bool prepareBig5Map();

inline bool bitIsSet(const uint64_t* bits, uint32_t index) {
    return bits[index >> 6] >> (index & 63) & 1;
}

inline bool isPrivateUse(uint32_t codePoint) {
    return codePoint >= 0xE000 && codePoint <= 0xF8FF;
}

inline uint32_t codeForCodePoint(uint32_t codePoint) {
    return codePoint < 0x10000 ? charMaps.fromUnicode[codePoint] : boxCode;
}
