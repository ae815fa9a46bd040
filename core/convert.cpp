// The conversion to GB18030, in place where it can be.
//
// It starts in the loaded block itself: most characters are no longer in GB18030 than they
// were (Chinese UTF-8 shrinks by a third, GBK stays as it is), so writing seldom overtakes
// reading, and a long file needs no second block. Where it would (a bad byte becomes a
// two-byte "□", UTF-16 "ß" a four-byte code), the rest goes to a block of its own.
//
// Big5 taken on trial, by its start alone, is converted in place only as far as the bytes
// can be read back from their codes, and given up at its first bad sequence: the file was
// no Big5 then, and what it is must be found from the bytes as loaded. Checking the whole
// file before converting it cost a second table lookup per pair. A pair whose code other
// pairs give too (private use, all of it the box) is noted before it is written over.
#include "core/convert.h"

#include <cstdlib>
#include <cstring>
#include <vector>

#include "core/document.h"

namespace {

constexpr int32_t chunkSize = 1 << 20;  // input converted between two capacity checks
constexpr int worstGrowth = 2;          // no input byte gives more than two output bytes
constexpr int32_t mostNotes = 1 << 19;  // 4 MB of pairs written over, at most
int32_t maxNotes = mostNotes;

// A Big5 pair written over in place whose code does not tell it.
struct WrittenOver {
    uint32_t at;  // from the block's start
    uint16_t pair;
};

struct Conversion {
    TextEncoding encoding;
    uint8_t* block;  // where the text was loaded
    const uint8_t* in;
    const uint8_t* end;
    uint8_t* out;
    bool inPlace;                  // out writes into the block that in still reads
    bool fourByte = false;         // see ConvertedText
    bool onTrial;                  // Big5 that a bad sequence proves to be none
    bool refused = false;          // on trial, a bad sequence was met; it stopped there
    WrittenOver* notes = nullptr;  // on trial, in place: malloc'd when first needed, maxNotes long
    int32_t noteCount = 0;
};

// Eight two-byte codes written with one store.
inline void putEightCodes(uint8_t*& out, const uint32_t* codes) {
    uint16_t bytes[8];
    for (int i = 0; i < 8; i++) bytes[i] = uint16_t(codes[i] >> 8 | codes[i] << 8);
    std::memcpy(out, bytes, 16);
    out += 16;
}

// Sixteen bytes at once where they are ASCII, or eight GBK pairs shown as they are, or
// eight Big5 pairs with two-byte codes (`big5Mask` keeps big5SharedCode where the pairs must
// read back). In place and not yet moved, kept bytes need no writing.
template <TextEncoding encoding>
inline bool convertSixteen(const uint8_t*& in, const uint8_t* end, uint8_t*& out,
                           uint32_t big5Mask) {
    Bytes16 v;
    if (!load16(in, end, &v)) return false;
    bool kept = allAscii(v);
    if constexpr (encoding == TextEncoding::gbk || encoding == TextEncoding::gb18030) {
        if (!kept && charMaps.gbCommonShown && eightCommonGbPairs(v)) {
            kept = true;
        } else if (!kept && eightGbPairs(v)) {
            kept = true;
            for (int i = 0; i < 16; i += 2)
                kept &= bitIsSet(charMaps.gbPairShown, uint32_t(v[i] << 8 | v[i + 1]));
        }
    }
    if constexpr (encoding == TextEncoding::big5) {
        if (!kept && eightBig5Pairs(v)) {
            uint32_t codes[8];
            bool twoByte = true;
            // The bytes read again from memory: taken out of the vector, each one is spilt.
            for (int i = 0; i < 8; i++) {
                codes[i] =
                    charMaps.big5Pair[(in[2 * i] - 0x81) * pairTrails + in[2 * i + 1] - 0x40];
                twoByte &= (codes[i] & big5Mask) - 0x100 < 0xFF00;  // neither none nor four bytes
            }
            if (!twoByte) return false;
            putEightCodes(out, codes);
            in += 16;
            return true;
        }
    }
    if (!kept) return false;
    if (out != in) std::memcpy(out, &v, 16);
    in += 16;
    out += 16;
    return true;
}

// Eight UTF-16 units at once where they are all ASCII, or all characters with two-byte
// codes.
template <TextEncoding encoding>
inline bool convertEightUnits(const uint8_t*& in, const uint8_t* end, uint8_t*& out) {
    Bytes16 v;
    if (!load16(in, end, &v)) return false;
    constexpr int high = encoding == TextEncoding::utf16be ? 0 : 1;
    uint32_t codes[8];
    bool ascii = true, twoByte = true;
    for (int i = 0; i < 8; i++) {
        uint32_t unit = uint32_t(v[2 * i + high] << 8 | v[2 * i + 1 - high]);
        codes[i] = charMaps.fromUnicode[unit];
        ascii &= unit < 0x80;
        twoByte &= unit >= 0x80 && unit - 0xD800 >= 0x800 && codes[i] - 0x100 < 0xFF00;
    }
    if (ascii) {
        for (int i = 0; i < 8; i++) out[i] = v[2 * i + 1 - high];
        out += 8;
    } else if (twoByte) {
        putEightCodes(out, codes);
    } else {
        return false;
    }
    in += 16;
    return true;
}

// Five UTF-8 hanzi from sixteen bytes, where all five have two-byte codes. Ten bytes out
// for fifteen in, so in place the writing stays behind the reading.
inline bool convertFiveHanzi(const uint8_t*& in, const uint8_t* end, uint8_t*& out) {
    Bytes16 v;
    if (!load16(in, end, &v) || !fivePlainThreeByte(v)) return false;
    uint32_t codes[5];
    bool twoByte = true;
    for (int i = 0; i < 5; i++) {
        codes[i] = charMaps.fromUnicode[threeByteCodePoint(in + 3 * i)];
        twoByte &= codes[i] - 0x100 < 0xFF00;
    }
    if (!twoByte) return false;
    for (int i = 0; i < 5; i++) putCode(out, codes[i], 2);
    in += 15;
    return true;
}

// Notes the Big5 pair at `in`, about to be written over in place, where its code does not
// tell it; false when that cannot be noted.
template <TextEncoding encoding>
bool noteIfShared(Conversion& c, const uint8_t* in, Step step) {
    if constexpr (encoding != TextEncoding::big5) return true;
    if (step.length != 2 ||
        !(charMaps.big5Pair[(in[0] - 0x81) * pairTrails + in[1] - 0x40] & big5SharedCode))
        return true;
    if (!c.notes) c.notes = static_cast<WrittenOver*>(std::malloc(maxNotes * sizeof *c.notes));
    if (!c.notes || c.noteCount == maxNotes) return false;
    c.notes[c.noteCount++] = {uint32_t(in - c.block), uint16_t(in[0] << 8 | in[1])};
    return true;
}

// Converts up to `stop` (a character may run past it, never past the end). False when, in
// place, a character's code would overwrite what is still to be read or, on trial, what
// could not be read back; and on trial at a bad sequence.
template <TextEncoding encoding>
bool convertRun(Conversion& c, const uint8_t* stop) {
    constexpr bool pairs = encoding == TextEncoding::gbk || encoding == TextEncoding::gb18030 ||
                           encoding == TextEncoding::big5;
    const uint8_t* in = c.in;
    const uint8_t* end = c.end;
    uint8_t* out = c.out;
    bool inPlace = c.inPlace;
    bool fourByte = c.fourByte;
    bool mustReadBack = c.onTrial && inPlace;
    uint32_t big5Mask = mustReadBack ? ~0u : ~big5SharedCode;
    bool blocked = false;
    while (in < stop && !blocked) {
        if constexpr (encoding == TextEncoding::utf16le || encoding == TextEncoding::utf16be) {
            if (convertEightUnits<encoding>(in, end, out)) continue;
        } else {
            if (encoding == TextEncoding::utf8 && *in >= 0xE1 && convertFiveHanzi(in, end, out))
                continue;
            if ((pairs || *in < 0x80) && convertSixteen<encoding>(in, end, out, big5Mask)) continue;
        }
        // Where sixteen did not go at once, the next sixteen bytes one character at a time.
        const uint8_t* chunkEnd = stop - in > 16 ? in + 16 : stop;
        while (in < chunkEnd) {
            if (*in < 0x80 && encoding != TextEncoding::utf16le &&
                encoding != TextEncoding::utf16be) {
                *out++ = *in++;
                continue;
            }
            uint32_t codePoint;
            Step step;
            if (encoding == TextEncoding::utf8 && plainThreeByte(in, end, &codePoint))
                step = {3, charMaps.fromUnicode[codePoint]};
            else
                step = stepAt<encoding>(in, end);
            if (c.onTrial && step.code == badSequence) {
                c.refused = blocked = true;
                break;
            }
            uint32_t code = step.code == badSequence ? boxCode : step.code;
            int length = codeLength(code);
            if (inPlace && (out + length > in + step.length ||
                            (mustReadBack && !noteIfShared<encoding>(c, in, step)))) {
                blocked = true;
                break;
            }
            fourByte |= encoding == TextEncoding::gb18030 && step.length == 4;
            putCode(out, code, length);
            in += step.length;
        }
    }
    c.in = in;
    c.out = out;
    c.fourByte = fourByte;
    return !blocked;
}

bool convertSome(Conversion& c, const uint8_t* stop) {
    switch (c.encoding) {
        case TextEncoding::utf8:
            return convertRun<TextEncoding::utf8>(c, stop);
        case TextEncoding::gbk:
            return convertRun<TextEncoding::gbk>(c, stop);
        case TextEncoding::gb18030:
            return convertRun<TextEncoding::gb18030>(c, stop);
        case TextEncoding::big5:
            return convertRun<TextEncoding::big5>(c, stop);
        case TextEncoding::utf16le:
            return convertRun<TextEncoding::utf16le>(c, stop);
        case TextEncoding::utf16be:
            return convertRun<TextEncoding::utf16be>(c, stop);
        default:
            return true;
    }
}

// The output block grows as the text is converted.
struct OutputBlock {
    uint8_t* data;
    int64_t used;
    int64_t capacity;
};

// Room for the next `inputBytes` of input and for a character or a run read at once (up to
// sixteen bytes) that starts before their end and runs past it.
bool reserveOutput(OutputBlock* block, int64_t inputBytes) {
    int64_t needed = block->used + worstGrowth * inputBytes + 32;
    if (needed <= block->capacity) return true;
    int64_t capacity = block->capacity + block->capacity / 2;
    if (capacity < needed) capacity = needed;
    void* data = std::realloc(block->data, size_t(capacity));
    if (!data) return false;
    block->data = static_cast<uint8_t*>(data);
    block->capacity = capacity;
    return true;
}

// The rest of a conversion that could not stay in place, in a block of its own; nullptr
// when the result cannot be held, or on trial when it was refused.
uint8_t* convertIntoNewBlock(Conversion& c, const uint8_t* text, int64_t* used) {
    OutputBlock block = {nullptr, c.out - text, 0};
    bool fits = reserveOutput(&block, 0);
    if (fits) std::memcpy(block.data, text, size_t(block.used));
    c.inPlace = false;
    while (fits && c.in < c.end) {
        const uint8_t* stop = c.end - c.in > chunkSize ? c.in + chunkSize : c.end;
        fits = reserveOutput(&block, stop - c.in);
        if (!fits) break;
        c.out = block.data + block.used;
        convertSome(c, stop);
        block.used = c.out - block.data;
        fits = block.used <= maxTextSize && !c.refused;
    }
    if (!fits) {
        std::free(block.data);
        return nullptr;
    }
    *used = block.used;
    return block.data;
}

// The Big5 bytes of `length` bytes of text converted in place on trial: ASCII and two-byte
// codes, each as long as its pair; where a code does not tell its pair, a note does.
void readBig5Back(const Conversion& c, int64_t length) {
    uint8_t* text = c.block;
    std::vector<uint16_t> pairOf(0x10000);
    for (int i = 0; i < 126 * pairTrails; i++) {
        uint32_t code = charMaps.big5Pair[i];  // a marked one is above 0xFFFF
        if (code != 0 && code <= 0xFFFF)
            pairOf[code] = uint16_t((0x81 + i / pairTrails) << 8 | (0x40 + i % pairTrails));
    }
    for (uint8_t* p = text; p < text + length;) {
        if (*p < 0x80) {
            p++;
            continue;
        }
        uint16_t pair = pairOf[p[0] << 8 | p[1]];
        p[0] = uint8_t(pair >> 8);
        p[1] = uint8_t(pair);
        p += 2;
    }
    for (int32_t i = 0; i < c.noteCount; i++) {
        text[c.notes[i].at] = uint8_t(c.notes[i].pair >> 8);
        text[c.notes[i].at + 1] = uint8_t(c.notes[i].pair);
    }
}

}  // namespace

void limitBig5Notes(int32_t count) {
    maxNotes = count > 0 ? count : mostNotes;
}

ConvertedText convertText(TextEncoding encoding, uint8_t* block, int32_t size, int skip,
                          bool onTrial) {
    Conversion c = {.encoding = encoding,
                    .block = block,
                    .in = block + skip,
                    .end = block + size,
                    .out = block,
                    .inPlace = true,
                    .onTrial = onTrial};
    uint8_t* result = block;
    bool whole = convertSome(c, c.end);
    int64_t used = c.out - block;
    int64_t inPlace = used;
    if (!whole && !c.refused) {
        result = convertIntoNewBlock(c, block, &used);
        if (!c.refused) std::free(block);
    }
    if (c.refused) readBig5Back(c, inPlace);
    std::free(c.notes);
    if (c.refused) return {block, size, false, true};
    if (!result) return {nullptr, 0, false, false};
    result[used] = endByte;
    // Chinese UTF-8 shrinks by a third; give the difference back.
    void* trimmed = std::realloc(result, size_t(used + 1));
    return {trimmed ? static_cast<uint8_t*>(trimmed) : result, int32_t(used), c.fourByte, false};
}
