// What a document is taken to be under PELM_ENCODING=auto: a byte order mark; else plain
// GB2312 (shown as it always was); else UTF-8; else GB18030 or Big5; else whichever of them
// reads the most of the file.
#include "core/detect.h"

#include <strings.h>
#include <uchardet.h>

#include <algorithm>
#include <cstring>

#include "platform/avx2.h"
#include "render/charset.h"

namespace {

constexpr int64_t fullSample = 64 * 1024;  // what the detector is given of a long file
int64_t detectorSample = fullSample;
bool big5CheckedWhole = false;
constexpr int64_t noLimit = INT64_MAX - 1;

bool startsWith(const uint8_t* p, int64_t size, const char* mark) {
    int64_t length = int64_t(std::strlen(mark));
    return size >= length && !std::memcmp(p, mark, size_t(length));
}

#ifdef PELM_AVX2
typedef uint8_t Bytes32 __attribute__((vector_size(32)));
typedef int8_t Mask32 __attribute__((vector_size(32)));
typedef uint8_t Unaligned32 __attribute__((vector_size(32), aligned(1), may_alias));

using ::topBits;
__attribute__((target("avx2"))) inline unsigned topBits(const Bytes32& v) {
    return unsigned(_mm256_movemask_epi8(__m256i(v)));
}

__attribute__((target("avx2"))) inline void loadBlock(const uint8_t* p, Bytes32& v) {
    v = *reinterpret_cast<const Unaligned32*>(p);
}
#endif

// A type's alignment attribute does not pass as a template argument; these keep it.
inline void loadBlock(const uint8_t* p, Bytes16& v) {
    v = *reinterpret_cast<const Unaligned16*>(p);
}

// The leads among a block's bytes whose high ones are `high`, when the first byte starts a
// character: in each run of high bytes every other one, from the run's start. Adding a
// run's start bit clears the run, which picks out the runs that start at even places.
inline unsigned leadBytes(unsigned high) {
    unsigned starts = high & ~(high << 1);
    unsigned evenRuns = high & ~(high + (starts & 0x55555555));
    return (evenRuns & 0x55555555) | (high & ~evenRuns & 0xAAAAAAAA);
}

// A block of GB2312 (sixteen or thirty-two bytes), hanzi mixed with Latin words or not, with
// no branch on the bytes' class: such a branch is guessed wrong every few characters on mixed
// text. Each byte is seen beside the one after it, so a pair cut by the block's end is told
// like the rest, and only pairs of rows GB2312 fills in part are looked up. `cut` says the
// first byte is the trail of a pair told before; both ways of leads are worked out first, so
// that a block waits on the one before it only for a choice. The byte after the block must be
// readable. `unheld` is set where a pair lies in a row the font file has no glyphs of.
template <typename Bytes, typename Mask>
__attribute__((always_inline)) inline bool blockGb2312(const uint8_t* p, unsigned& cut,
                                                       bool& unheld) {
    Bytes v, next;
    loadBlock(p, v);
    loadBlock(p + 1, next);
    unsigned high = topBits(v);
    unsigned leadsWhole = leadBytes(high), leadsCut = leadBytes(high & ~1u);
    unsigned leads = (leadsCut & -cut) | (leadsWhole & (cut - 1));  // as a branch, guessed wrong
    cut = leads >> (sizeof(Bytes) - 1);
    Mask fullRow = (v == 0xA1) | (v == 0xA3) | ((v >= 0xB0) & (v <= 0xF7));
    Mask shown = fullRow & (next >= 0xA1) & (next <= 0xFE) & ~((v == 0xD7) & (next >= 0xFA));
    bool good = true;
    for (unsigned rest = leads & ~topBits(Bytes(shown)); rest; rest &= rest - 1) {
        int at = __builtin_ctz(rest);
        unsigned pair = unsigned(p[at]) << 8 | p[at + 1];
        good &= gb2312AssignedBits[pair >> 3] >> (pair & 7) & 1;
        unheld |= !rowInFontFile(p[at]);
    }
    return good;
}

// Whole blocks from p on while one more byte is readable after them; p is left at the first
// byte not checked, false at a bad pair.
template <typename Bytes, typename Mask>
__attribute__((always_inline)) inline bool gb2312Blocks(const uint8_t*& p, const uint8_t* end,
                                                        unsigned& cut, bool& unheld) {
    for (; end - p > int64_t(sizeof(Bytes)); p += sizeof(Bytes))
        if (!blockGb2312<Bytes, Mask>(p, cut, unheld)) return false;
    return true;
}

#ifdef PELM_AVX2
// Every document is checked whole before its first page: 32 MB cost 6 ms sixteen at a time.
__attribute__((target("avx2"))) bool gb2312BlocksAvx2(const uint8_t*& p, const uint8_t* end,
                                                      unsigned& cut, bool& unheld) {
    return gb2312Blocks<Bytes32, Mask32>(p, end, cut, unheld);
}
#endif

// Every byte from 0x80 up stands in a pair at a cell GB2312 fills. Pairs in GB2312's rows
// that it leaves empty are GBK characters (A2A1 is "ⅰ"), and only conversion shows them.
// `unheld` says whether some pair is pinyin, bopomofo or box drawing, which shown as bytes
// would take the glyphs of hanzi eight rows on.
bool isWellFormedGb2312(const uint8_t* p, const uint8_t* end, bool& unheld) {
    unsigned cut = 0;
    unheld = false;
#ifdef PELM_AVX2
    if (cpuHasAvx2() && !gb2312BlocksAvx2(p, end, cut, unheld)) return false;
#endif
    if (!gb2312Blocks<Bytes16, Mask16>(p, end, cut, unheld)) return false;
    p += cut;
    while (p < end) {
        if (*p < 0x80) {
            p++;
            continue;
        }
        if (end - p < 2 || !isAssignedGb2312(p[0], p[1])) return false;
        unheld |= !rowInFontFile(p[0]);
        p += 2;
    }
    return true;
}

// Sixteen bytes that are good in `encoding`: ASCII, or eight pairs that are characters.
template <TextEncoding encoding>
inline bool sixteenGood(const uint8_t* p, const uint8_t* end) {
    Bytes16 v;
    if (!load16(p, end, &v)) return false;
    if (allAscii(v)) return true;
    if constexpr (encoding == TextEncoding::gbk || encoding == TextEncoding::gb18030)
        return eightGbPairs(v);
    if constexpr (encoding == TextEncoding::big5) {
        if (!eightBig5Pairs(v)) return false;
        bool characters = true;
        for (int i = 0; i < 16; i += 2)  // from memory, not from the vector (see convert.cpp)
            characters &= charMaps.big5Pair[(p[i] - 0x81) * pairTrails + p[i + 1] - 0x40] != 0;
        return characters;
    }
    return false;
}

// The bad sequences of the text read as `encoding`; past `limit` it stops counting and
// gives limit + 1. A lone 0x80 is shown as the euro sign, but it is no GB18030, and counts
// against it: otherwise a Big5 text with one stray 0x80 would read best as GBK.
template <TextEncoding encoding>
int64_t countBad(const uint8_t* p, const uint8_t* end, int64_t limit) {
    int64_t bad = 0;
    uint32_t codePoint;
    while (p < end) {
        // UTF-8 text has no pairs: sixteen bytes of ASCII, or five hanzi in fifteen.
        if constexpr (encoding == TextEncoding::utf8) {
            Bytes16 v;
            if (*p >= 0xE1 && load16(p, end, &v) && fivePlainThreeByte(v)) {
                p += 15;
                continue;
            }
        }
        if ((encoding != TextEncoding::utf8 || *p < 0x80) && sixteenGood<encoding>(p, end)) {
            p += 16;
            continue;
        }
        // Where sixteen were not good, the next sixteen bytes one by one.
        const uint8_t* stop = end - p > 16 ? p + 16 : end;
        while (p < stop) {
            if (*p < 0x80) {
                p++;
                continue;
            }
            if constexpr (encoding == TextEncoding::utf8) {
                if (plainThreeByte(p, end, &codePoint)) {
                    p += 3;
                    continue;
                }
            }
            Step step = stepAt<encoding>(p, end);
            bool euro = encoding == TextEncoding::gb18030 && *p == 0x80;
            if ((step.code == badSequence || euro) && ++bad > limit) return bad;
            p += step.length;
        }
    }
    return bad;
}

// Where GB18030 text at p stops converting to itself: ASCII, pairs shown as they are and
// four-byte codes shown as they are. Such bytes are well-formed as well.
const uint8_t* gbUnchangedUntil(const uint8_t* p, const uint8_t* end, bool* fourByte) {
    Bytes16 v;
    while (p < end) {
        if (load16(p, end, &v) &&
            (allAscii(v) || (charMaps.gbCommonShown && eightCommonGbPairs(v)))) {
            p += 16;
            continue;
        }
        const uint8_t* stop = end - p > 16 ? p + 16 : end;
        while (p < stop) {
            if (*p < 0x80) {
                p++;
                continue;
            }
            // A single byte is a bad one or the euro sign: either is rewritten.
            Step step = gbStep(p, end, true);
            if (step.length == 1) return p;
            uint32_t bytes = step.length == 2 ? uint32_t(p[0] << 8 | p[1]) : fourByteCode(p);
            if (step.code != bytes) return p;
            *fourByte |= step.length == 4;
            p += step.length;
        }
    }
    return end;
}

enum class Verdict { none, gb, big5 };

Verdict askDetector(const uint8_t* p, int64_t size) {
    uchardet_t detector = uchardet_new();
    if (!detector) return Verdict::none;
    Verdict verdict = Verdict::none;
    if (uchardet_handle_data(detector, reinterpret_cast<const char*>(p), size_t(size)) == 0) {
        uchardet_data_end(detector);
        const char* name = uchardet_get_charset(detector);
        if (!strncasecmp(name, "BIG5", 4))
            verdict = Verdict::big5;
        else if (!strncasecmp(name, "GB", 2) || !strncasecmp(name, "HZ", 2) ||
                 !strncasecmp(name, "ISO-2022-CN", 11))
            verdict = Verdict::gb;
    }
    uchardet_delete(detector);
    return verdict;
}

// For texts too short for the detector. GBK's extra characters are rare, and every pair
// with a trail below A1 is one of them, while about 40 % of Big5's trails are below A1; the
// trail alone cannot part a short GBK name with one rare character from a short Big5 text,
// so each pair counts where it falls: GB2312's punctuation rows, pinyin, box drawing, its
// 3,755 common hanzi and GBK's leads below A1 against Big5's symbols and its 5,401 common hanzi.
bool commonerAsBig5(const uint8_t* p, const uint8_t* end) {
    int64_t gb = 0, big5 = 0;
    while (end - p >= 2) {
        if (*p < 0x80) {
            p++;
            continue;
        }
        uint8_t lead = p[0], trail = p[1];
        uint32_t pair = uint32_t(lead << 8 | trail);
        bool gbRow = (lead >= 0xA1 && lead <= 0xA3) || (lead >= 0xB0 && lead <= 0xD7);
        // Pinyin and box drawing too, and GBK's extra characters at leads 81-A0: in Big5 those
        // leads hold only Hong Kong's characters and its users' own, rarer still.
        bool gbSymbol = (lead == 0xA8 || lead == 0xA9) && isAssignedGb2312(lead, trail);
        bool gbkLead = lead >= 0x81 && lead <= 0xA0;
        if ((gbRow && trail >= 0xA1 && trail != 0xFF) || gbSymbol || gbkLead) gb++;
        bool big5Trail = (trail >= 0x40 && trail <= 0x7E) || (trail >= 0xA1 && trail != 0xFF);
        bool big5Range = (pair >= 0xA140 && pair <= 0xA3BF) || (pair >= 0xA440 && pair <= 0xC67E);
        if (big5Range && big5Trail) big5++;
        p += 2;
    }
    return big5 > gb;
}

bool looksLikeBig5(const uint8_t* p, int64_t size) {
    int64_t sample = std::min(size, detectorSample);
    Verdict verdict = askDetector(p, sample);
    return verdict == Verdict::big5 || (verdict == Verdict::none && commonerAsBig5(p, p + sample));
}

// Big5 bytes are nearly always well-formed GBK as well. Asked before GB18030 is checked,
// which then need not be: well-formed Big5 that is not well-formed GB18030 would read best
// as Big5 anyway. A start that is no Big5 (most GBK text) says so before the detector is
// asked; a pair cut at the start's end may be its one bad sequence. The rest of a long text
// is checked by its conversion.
bool startsAsBig5(const uint8_t* p, int64_t size) {
    const uint8_t* sampleEnd = p + std::min(size, detectorSample);
    int64_t cut = sampleEnd < p + size ? 1 : 0;
    return prepareBig5Map() && countBad<TextEncoding::big5>(p, sampleEnd, cut) <= cut &&
           looksLikeBig5(p, size);
}

// UTF-8 wins a tie, so ASCII with a stray byte stays ASCII and UTF-8.
TextEncoding leastBad(const uint8_t* p, int64_t size) {
    const uint8_t* end = p + size;
    int64_t utf8 = countBad<TextEncoding::utf8>(p, end, noLimit);
    int64_t gb = countBad<TextEncoding::gb18030>(p, end, utf8);
    int64_t big5 =
        prepareBig5Map() ? countBad<TextEncoding::big5>(p, end, std::min(utf8, gb)) : noLimit + 1;
    if (utf8 <= gb && utf8 <= big5) return TextEncoding::utf8;
    if (gb != big5) return big5 < gb ? TextEncoding::big5 : TextEncoding::gb18030;
    return looksLikeBig5(p, size) ? TextEncoding::big5 : TextEncoding::gb18030;
}

// How the units of UTF-16 text in one byte order read: its line ends, and whether anything
// in it could be no text (a zero unit, a control other than tab, CR and LF, a surrogate
// alone; one cut by the sample's end is none).
struct Utf16Reading {
    int64_t lineEnds = 0;
    bool text = true;
};

Utf16Reading readUtf16(const uint8_t* p, int64_t units, bool bigEndian) {
    Utf16Reading reading;
    bool highBefore = false;  // the unit before was a high surrogate
    for (int64_t i = 0; i < units && reading.text; i++) {
        unsigned unit = bigEndian ? unsigned(p[2 * i] << 8 | p[2 * i + 1])
                                  : unsigned(p[2 * i + 1] << 8 | p[2 * i]);
        bool low = unit >= 0xDC00 && unit <= 0xDFFF;
        reading.lineEnds += unit == 0x0A;
        bool shown = unit >= 0x20 || unit == 0x09 || unit == 0x0A || unit == 0x0D;
        reading.text = shown && highBefore == low;
        highBefore = unit >= 0xD800 && unit <= 0xDBFF;
    }
    return reading;
}

// UTF-16 without a byte order mark. Its line ends are a zero byte beside 0x0A, on one side of
// the pairs, where 8-bit text has no zero byte at all; read the other way they would be U+0A00,
// which no text holds. So the order whose reading has line ends and the other's has none,
// with nothing in the first 64 KB that could be no text. Two of them at least: 8-bit text
// written with a C string's end (a line, then 0x00) has one. (A file of one line without
// ASCII cannot be told.)
constexpr int64_t minLineEnds = 2;

bool unmarkedUtf16(const uint8_t* p, int64_t size, TextEncoding* order) {
    const int64_t sample = std::min(size, fullSample);
    if (!std::memchr(p, 0, size_t(sample))) return false;
    const int64_t units = sample / 2;
    Utf16Reading little = readUtf16(p, units, false), big = readUtf16(p, units, true);
    if (little.lineEnds >= minLineEnds && big.lineEnds == 0 && little.text) {
        *order = TextEncoding::utf16le;
        return true;
    }
    if (big.lineEnds >= minLineEnds && little.lineEnds == 0 && big.text) {
        *order = TextEncoding::utf16be;
        return true;
    }
    return false;
}

}  // namespace

Detected detectEncoding(const uint8_t* p, int64_t size) {
    if (startsWith(p, size, "\xEF\xBB\xBF")) return {TextEncoding::utf8, false, false, false};
    if (startsWith(p, size, "\xFF\xFE")) return {TextEncoding::utf16le, false, false, false};
    if (startsWith(p, size, "\xFE\xFF")) return {TextEncoding::utf16be, false, false, false};
    TextEncoding order;
    if (unmarkedUtf16(p, size, &order)) return {order, false, false, false};
    const uint8_t* end = p + size;
    // GB2312 with pinyin, bopomofo or box drawing, which the font file has no glyphs of, is
    // shown converted, and never taken for Big5, which it may look like when short.
    bool unheld;
    if (isWellFormedGb2312(p, end, unheld))
        return unheld ? detectNotBig5(p, size) : Detected{TextEncoding::gb2312, false, false, false};
    if (countBad<TextEncoding::utf8>(p, end, 0) == 0)
        return {TextEncoding::utf8, false, false, false};
    if (startsAsBig5(p, size)) {
        if (!big5CheckedWhole) return {TextEncoding::big5, false, false, size > detectorSample};
        if (countBad<TextEncoding::big5>(p, end, 0) == 0)
            return {TextEncoding::big5, false, false, false};
    }
    return detectNotBig5(p, size);
}

void limitBig5Start(int64_t bytes) {
    detectorSample = bytes > 0 ? bytes : fullSample;
}

void checkBig5Whole(bool on) {
    big5CheckedWhole = on;
}

Detected detectNotBig5(const uint8_t* p, int64_t size) {
    const uint8_t* end = p + size;
    // Most GBK text converts to itself: found out in the pass that checks it, it needs no
    // conversion pass after.
    Detected gb = {TextEncoding::gb18030, false, false, false};
    const uint8_t* checked = prepareGbMaps() ? gbUnchangedUntil(p, end, &gb.fourByte) : p;
    gb.unchanged = checked == end;
    if (countBad<TextEncoding::gb18030>(checked, end, 0) == 0) return gb;
    return {leastBad(p, size), false, false, false};
}

int byteOrderMarkLength(TextEncoding encoding, const uint8_t* p, int64_t size) {
    switch (encoding) {
        case TextEncoding::utf8:
            return startsWith(p, size, "\xEF\xBB\xBF") ? 3 : 0;
        case TextEncoding::utf16le:
            return startsWith(p, size, "\xFF\xFE") ? 2 : 0;
        case TextEncoding::utf16be:
            return startsWith(p, size, "\xFE\xFF") ? 2 : 0;
        case TextEncoding::gb18030:
            return startsWith(p, size, "\x84\x31\x95\x33") ? 4 : 0;
        default:
            return 0;
    }
}
