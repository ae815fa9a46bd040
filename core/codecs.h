// The grammar of each encoding pelm reads: one step reads one character (or one bad
// sequence) and gives its GB18030 code. Detection counts with the same steps that
// conversion converts with, so the two can never disagree about what a bad byte is.
#pragma once
#include <cstdint>
#include <cstring>
#ifdef __SSE2__
#include <emmintrin.h>
#endif

#include "core/charmaps.h"
#include "render/charset.h"

enum class TextEncoding { gb2312, utf8, gbk, gb18030, big5, utf16le, utf16be };

struct Step {
    int length;     // bytes read, at least 1
    uint32_t code;  // its code (see charmaps.h), or badSequence
};

constexpr uint32_t badSequence = ~0u;  // bytes that are no character: shown as one "□"

// Sixteen bytes at once, for the runs that make up most of a text: all ASCII, or all pairs
// whose every byte is in 0x81..0xFE.
typedef uint8_t Bytes16 __attribute__((vector_size(16)));
typedef int8_t Mask16 __attribute__((vector_size(16)));

typedef uint8_t Unaligned16 __attribute__((vector_size(16), aligned(1), may_alias));

// One unaligned vector load: through memcpy, GCC put the sixteen bytes together one by one.
inline bool load16(const uint8_t* p, const uint8_t* end, Bytes16* v) {
    if (end - p < 16) return false;
    *v = *reinterpret_cast<const Unaligned16*>(p);
    return true;
}

// Which of sixteen bytes have their top bit set, one bit each, first byte lowest. One
// instruction with SSE2; the portable way gathers the bits with a multiply per half.
inline unsigned topBits(Bytes16 v) {
#ifdef __SSE2__
    return unsigned(_mm_movemask_epi8(__m128i(v)));
#else
    uint64_t half[2];
    std::memcpy(half, &v, 16);
    auto gather = [](uint64_t x) {
        return unsigned(((x & 0x8080808080808080ull) >> 7) * 0x0102040810204080ull >> 56);
    };
    return gather(half[0]) | gather(half[1]) << 8;
#endif
}

inline bool allOf(Mask16 mask) {
    return topBits(Bytes16(mask)) == 0xFFFF;
}

inline bool allAscii(Bytes16 v) {
    return allOf(v < 0x80);
}

constexpr Mask16 leadLanes = {-1, 0, -1, 0, -1, 0, -1, 0, -1, 0, -1, 0, -1, 0, -1, 0};

// Eight GBK or GB18030 pairs, by their bytes alone: every one of them is a character.
inline bool eightGbPairs(Bytes16 v) {
    Mask16 lead = (v >= 0x81) & (v <= 0xFE);
    Mask16 trail = (v >= 0x40) & (v <= 0xFE) & (v != 0x7F);
    return allOf((lead & leadLanes) | (trail & ~leadLanes));
}

// Bytes less 0x80: SSE2 compares bytes only as signed numbers, and these order as the bytes.
typedef int8_t Biased16 __attribute__((vector_size(16)));

inline Biased16 biased(Bytes16 v) {
    return Biased16(v ^ 0x80);
}

constexpr int8_t biased(int byte) {
    return int8_t(byte - 0x80);
}

// `lead` in the lanes of leads, `trail` in those of trails.
inline Biased16 byLane(int lead, int trail) {
    return (leadLanes & biased(lead)) | (~leadLanes & biased(trail));
}

// Of eight pairs, each trail's test moved onto its lead.
inline Mask16 onLeads(Mask16 trails) {
    typedef uint16_t Units8 __attribute__((vector_size(16)));
    return Mask16(Units8(trails) >> 8);
}

// Eight GBK pairs from the parts of GBK that hold no private use: the rows of its extra
// hanzi and of GB2312's hanzi (but for the end of D7), and GB2312's punctuation rows A1 and
// A3. Kept as they are only where the tables agree (CharMaps::gbCommonShown). Tested a byte
// at a time, with the few tests of a lead that need its trail moved across: in 16-bit lanes
// the same tests took a fifth longer.
inline bool eightCommonGbPairs(Bytes16 v) {
    Biased16 x = biased(v);
    Mask16 inRange = (x > byLane(0x80, 0x3F)) & (x < byLane(0xF8, 0xFF)) & (v != 0x7F);
    Mask16 rowsA = (x > biased(0xA0)) & (x < biased(0xB0)) & leadLanes;
    Mask16 punctuation = ((v == 0xA1) | (v == 0xA3)) & onLeads(x > biased(0xA0));
    Mask16 pastD7 = (v == 0xD7) & onLeads(x > biased(0xF9));
    return allOf(inRange & ~(rowsA & ~punctuation) & ~pastD7);
}

// Eight pairs of Big5's shape; whether each is a character its table says.
inline bool eightBig5Pairs(Bytes16 v) {
    Mask16 lead = (v >= 0x81) & (v <= 0xFE);
    Mask16 trail = ((v >= 0x40) & (v <= 0x7E)) | ((v >= 0xA1) & (v <= 0xFE));
    return allOf((lead & leadLanes) | (trail & ~leadLanes));
}

// --- UTF-8 ---------------------------------------------------------------------------------

// The common case of Chinese text, by bit pattern alone: a three-byte sequence whose lead is
// neither E0 nor ED (the two whose second byte has a narrower range).
inline bool plainThreeByte(const uint8_t* p, const uint8_t* end, uint32_t* codePoint) {
    if (end - p < 3) return false;
    uint32_t bytes = p[0] | p[1] << 8 | p[2] << 16;
    uint32_t leadLow = bytes & 0x0F;
    if ((bytes & 0xC0C0F0) != 0x8080E0 || leadLow == 0 || leadLow == 0xD) return false;
    *codePoint = leadLow << 12 | (bytes & 0x3F00) >> 2 | (bytes & 0x3F0000) >> 16;
    return true;
}

// Five such sequences in the first fifteen of sixteen bytes, as most of Chinese UTF-8 is.
inline bool fivePlainThreeByte(Bytes16 v) {
    const Mask16 leads = {-1, 0, 0, -1, 0, 0, -1, 0, 0, -1, 0, 0, -1, 0, 0, 0};
    const Mask16 continuations = {0, -1, -1, 0, -1, -1, 0, -1, -1, 0, -1, -1, 0, -1, -1, 0};
    Mask16 lead = (v >= 0xE1) & (v <= 0xEF) & (v != 0xED);
    Mask16 continuation = (v >= 0x80) & (v <= 0xBF);
    return allOf((lead | ~leads) & (continuation | ~continuations));
}

inline uint32_t threeByteCodePoint(const uint8_t* p) {
    return (p[0] & 0x0Fu) << 12 | (p[1] & 0x3Fu) << 6 | (p[2] & 0x3Fu);
}

// The UTF-8 sequence at p (p[0] not ASCII): its length with *codePoint set, or, when it is
// ill-formed, the length of its maximal ill-formed subsequence with *codePoint = ~0u. The
// second byte's range depends on the lead (no overlong forms, surrogates or code points past
// U+10FFFF); the rest are 80..BF.
inline int utf8Sequence(const uint8_t* p, const uint8_t* end, uint32_t* codePoint) {
    uint8_t c = p[0];
    int length;
    uint8_t low = 0x80, high = 0xBF;
    uint32_t value;
    if (c >= 0xC2 && c <= 0xDF) {
        length = 2;
        value = c & 0x1Fu;
    } else if (c >= 0xE0 && c <= 0xEF) {
        length = 3;
        value = c & 0x0Fu;
        if (c == 0xE0) low = 0xA0;
        if (c == 0xED) high = 0x9F;
    } else if (c >= 0xF0 && c <= 0xF4) {
        length = 4;
        value = c & 0x07u;
        if (c == 0xF0) low = 0x90;
        if (c == 0xF4) high = 0x8F;
    } else {
        *codePoint = ~0u;
        return 1;
    }
    for (int i = 1; i < length; i++) {
        if (end - p <= i || p[i] < low || p[i] > high) {
            *codePoint = ~0u;
            return i;
        }
        value = value << 6 | (p[i] & 0x3Fu);
        low = 0x80;
        high = 0xBF;
    }
    *codePoint = value;
    return length;
}

inline Step utf8Step(const uint8_t* p, const uint8_t* end) {
    uint32_t codePoint;
    int length = utf8Sequence(p, end, &codePoint);
    return {length, codePoint == ~0u ? badSequence : codeForCodePoint(codePoint)};
}

// --- GBK and GB18030 -----------------------------------------------------------------------

inline bool isGbTrail(uint8_t c) {
    return c >= 0x40 && c <= 0xFE && c != 0x7F;
}

inline bool isDigitByte(uint8_t c) {
    return c >= 0x30 && c <= 0x39;
}

// The linear index of a four-byte sequence at p, or -1 when p starts none.
inline int32_t fourByteIndex(const uint8_t* p, const uint8_t* end) {
    if (end - p < 4 || !isDigitByte(p[1]) || p[2] < 0x81 || p[2] == 0xFF || !isDigitByte(p[3]))
        return -1;
    return fourByteLinear(p[0], p[1], p[2], p[3]);
}

inline uint32_t fourByteCode(const uint8_t* p) {
    return uint32_t(p[0]) << 24 | p[1] << 16 | p[2] << 8 | p[3];
}

// A GBK or GB18030 character at p (p[0] not ASCII). `fourByte`: GB18030's four-byte
// sequences count. A bad lead byte is one bad byte: what follows is read afresh.
inline Step gbStep(const uint8_t* p, const uint8_t* end, bool fourByte) {
    uint8_t lead = p[0];
    if (lead == 0x80) return {1, euroCode};
    if (lead == 0xFF || end - p < 2) return {1, badSequence};
    uint32_t pair = uint32_t(lead) << 8 | p[1];
    if (isGbTrail(p[1])) return {2, bitIsSet(charMaps.gbPairShown, pair) ? pair : boxCode};
    int32_t index = fourByte ? fourByteIndex(p, end) : -1;
    if (index < 0) return {1, badSequence};
    if (index < fourByteBmpCodes)
        return {4, bitIsSet(charMaps.gbFourShown, uint32_t(index)) ? fourByteCode(p) : boxCode};
    return {4, index >= fourByteAstralStart && index < fourByteAstralEnd ? boxCode : badSequence};
}

// --- Big5 ----------------------------------------------------------------------------------

inline Step big5Step(const uint8_t* p, const uint8_t* end) {
    uint8_t lead = p[0];
    if (lead < 0x81 || lead == 0xFF || end - p < 2 || p[1] < 0x40 || p[1] == 0xFF)
        return {1, badSequence};
    uint32_t code = charMaps.big5Pair[(lead - 0x81) * pairTrails + p[1] - 0x40];
    return code ? Step{2, code & ~big5SharedCode} : Step{1, badSequence};
}

// --- UTF-16 --------------------------------------------------------------------------------

inline uint32_t utf16Unit(const uint8_t* p, bool bigEndian) {
    return bigEndian ? uint32_t(p[0] << 8 | p[1]) : uint32_t(p[1] << 8 | p[0]);
}

// A pair of surrogates is a character beyond the BMP, which nothing can show; a lone
// surrogate, or an odd byte at the end, is a bad sequence.
inline Step utf16Step(const uint8_t* p, const uint8_t* end, bool bigEndian) {
    if (end - p < 2) return {1, badSequence};
    uint32_t unit = utf16Unit(p, bigEndian);
    if (unit < 0x80) return {2, unit};
    if (unit < 0xD800 || unit > 0xDFFF) return {2, charMaps.fromUnicode[unit]};
    if (unit >= 0xDC00 || end - p < 4) return {2, badSequence};
    uint32_t low = utf16Unit(p + 2, bigEndian);
    if (low < 0xDC00 || low > 0xDFFF) return {2, badSequence};
    return {4, boxCode};
}

// --- The converted text --------------------------------------------------------------------

inline int codeLength(uint32_t code) {
    return code > 0xFFFF ? 4 : code > 0x7F ? 2 : 1;
}

inline void putCode(uint8_t*& out, uint32_t code, int length) {
    if (length == 4) {
        out[0] = uint8_t(code >> 24);
        out[1] = uint8_t(code >> 16);
        out[2] = uint8_t(code >> 8);
        out[3] = uint8_t(code);
    } else if (length == 2) {
        out[0] = uint8_t(code >> 8);
        out[1] = uint8_t(code);
    } else {
        out[0] = uint8_t(code);
    }
    out += length;
}

// The step of `encoding`, chosen when the caller is compiled.
template <TextEncoding encoding>
inline Step stepAt(const uint8_t* p, const uint8_t* end) {
    if constexpr (encoding == TextEncoding::utf8) return utf8Step(p, end);
    if constexpr (encoding == TextEncoding::gbk) return gbStep(p, end, false);
    if constexpr (encoding == TextEncoding::gb18030) return gbStep(p, end, true);
    if constexpr (encoding == TextEncoding::big5) return big5Step(p, end);
    if constexpr (encoding == TextEncoding::utf16le) return utf16Step(p, end, false);
    if constexpr (encoding == TextEncoding::utf16be) return utf16Step(p, end, true);
    return {1, badSequence};
}
