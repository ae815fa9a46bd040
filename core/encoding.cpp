// What a document is taken to be (PELM_ENCODING) and its conversion to GB2312 on load.
//
// iconv supplies every mapping, but only to fill lookup tables the first time they are
// needed: iconv itself converts at about 130 MB/s, far too slow to keep a long novel's load
// within twice the plain read, while a table lookup per character runs at memory speed.
#include "core/encoding.h"

#include <iconv.h>
#include <strings.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/document.h"

namespace {

// validUtf8: UTF-8 already scanned and found valid, so its conversion need not check it.
enum class Encoding { gb2312, utf8, validUtf8, gbk, gb18030, detect };

constexpr uint16_t missingCode = 0xA1F5;     // "□", for what GB2312 cannot say
constexpr int pairLeads = 0xFE - 0x81 + 1;   // GBK lead bytes 0x81..0xFE
constexpr int pairTrails = 0xFE - 0x40 + 1;  // GBK trail bytes 0x40..0xFE
constexpr int32_t chunkSize = 1 << 20;       // input converted between two capacity checks

struct PairTable {
    bool ready;
    uint16_t code[pairLeads * pairTrails];  // GB2312 code or missingCode; 0: not a character
};

struct EncodingTables {
    bool unicodeReady;
    uint16_t fromUnicode[0x10000];  // BMP code point -> GB2312 code, 0 when it has none
    PairTable gbk;
    PairTable gb18030;
    bool warnedUnknown;  // the unknown PELM_ENCODING value was reported
};

EncodingTables tables;

// The output block grows as the text is converted; invalid bytes may double in size.
struct OutputBlock {
    uint8_t* data;
    int64_t used;
    int64_t capacity;
};

Encoding encodingFromEnvironment() {
    const char* name = std::getenv("PELM_ENCODING");
    if (!name || !*name || !strcasecmp(name, "auto")) return Encoding::detect;
    if (!strcasecmp(name, "gb2312")) return Encoding::gb2312;
    if (!strcasecmp(name, "utf-8") || !strcasecmp(name, "utf8")) return Encoding::utf8;
    if (!strcasecmp(name, "gbk")) return Encoding::gbk;
    if (!strcasecmp(name, "gb18030")) return Encoding::gb18030;
    // A typing slip should not stop the reader; say once what was made of it.
    if (!tables.warnedUnknown) {
        std::fprintf(stderr, "pelm: PELM_ENCODING=%s is unknown, using auto\n", name);
        tables.warnedUnknown = true;
    }
    return Encoding::detect;
}

bool isContinuation(uint8_t c) {
    return (c & 0xC0) == 0x80;
}

// The strict UTF-8 sequence at p: its length (2 to 4) with *codePoint set, or 0 when p
// starts none (overlong forms, surrogates and code points past U+10FFFF are not UTF-8).
// p[0] is not ASCII.
inline int decodeUtf8(const uint8_t* p, const uint8_t* end, uint32_t* codePoint) {
    uint8_t c = p[0];
    if (c >= 0xE0 && c <= 0xEF) {  // Chinese text is almost all three-byte sequences
        if (end - p < 3 || !isContinuation(p[1]) || !isContinuation(p[2])) return 0;
        uint32_t v = (c & 0x0Fu) << 12 | (p[1] & 0x3Fu) << 6 | (p[2] & 0x3Fu);
        if (v < 0x800 || (v >= 0xD800 && v <= 0xDFFF)) return 0;
        *codePoint = v;
        return 3;
    }
    if (c >= 0xC2 && c <= 0xDF) {
        if (end - p < 2 || !isContinuation(p[1])) return 0;
        *codePoint = (c & 0x1Fu) << 6 | (p[1] & 0x3Fu);
        return 2;
    }
    if (c >= 0xF0 && c <= 0xF4) {
        if (end - p < 4 || !isContinuation(p[1]) || !isContinuation(p[2]) || !isContinuation(p[3]))
            return 0;
        uint32_t v =
            (c & 0x07u) << 18 | (p[1] & 0x3Fu) << 12 | (p[2] & 0x3Fu) << 6 | (p[3] & 0x3Fu);
        if (v < 0x10000 || v > 0x10FFFF) return 0;
        *codePoint = v;
        return 4;
    }
    return 0;
}

bool eightAscii(const uint8_t* p, const uint8_t* end, uint64_t* word) {
    if (end - p < 8) return false;
    std::memcpy(word, p, 8);
    return !(*word & 0x8080808080808080ull);
}

// The common case of Chinese text, tested by bit pattern alone: a three-byte sequence whose
// lead is neither E0 nor ED (the two that need a range check). Sets *codePoint.
inline bool plainThreeByte(const uint8_t* p, const uint8_t* end, uint32_t* codePoint) {
    if (end - p < 3) return false;
    uint32_t bytes = p[0] | p[1] << 8 | p[2] << 16;
    uint32_t leadLow = bytes & 0x0F;
    if ((bytes & 0xC0C0F0) != 0x8080E0 || leadLow == 0 || leadLow == 0xD) return false;
    *codePoint = leadLow << 12 | (bytes & 0x3F00) >> 2 | (bytes & 0x3F0000) >> 16;
    return true;
}

// Valid UTF-8 holding a character of three bytes or more, as every Chinese character is.
// GB2312 text fails within a few characters; ASCII runs are passed over eight bytes at a time.
bool isUtf8WithWideCharacters(const uint8_t* p, int64_t size) {
    const uint8_t* end = p + size;
    bool wide = false;
    uint64_t word;
    uint32_t codePoint;
    while (p < end) {
        if (plainThreeByte(p, end, &codePoint)) {
            wide = true;
            p += 3;
            continue;
        }
        if (*p < 0x80) {
            p += eightAscii(p, end, &word) ? 8 : 1;
            continue;
        }
        int length = decodeUtf8(p, end, &codePoint);
        if (!length) return false;
        wide = wide || length >= 3;
        p += length;
    }
    return wide;
}

// One character through iconv into a code point; false when iconv cannot read it.
bool iconvCodePoint(iconv_t cd, const uint8_t* bytes, size_t length, uint32_t* codePoint) {
    char* in = const_cast<char*>(reinterpret_cast<const char*>(bytes));
    uint8_t out[8];
    char* outPtr = reinterpret_cast<char*>(out);
    size_t inLeft = length, outLeft = sizeof out;
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    if (iconv(cd, &in, &inLeft, &outPtr, &outLeft) == static_cast<size_t>(-1) || inLeft != 0 ||
        sizeof out - outLeft != 4)
        return false;
    *codePoint = out[0] | out[1] << 8 | out[2] << 16 | static_cast<uint32_t>(out[3]) << 24;
    return true;
}

iconv_t openDecoder(const char* from) {
    iconv_t cd = iconv_open("UTF-32LE", from);
    if (cd == reinterpret_cast<iconv_t>(-1))
        std::fprintf(stderr, "pelm: iconv cannot read %s; the text is shown as it is\n", from);
    return cd;
}

// glibc's GB2312 reads A1A4 and A1AA as U+30FB and U+2015, where GBK, GB18030 and most
// UTF-8 text have U+00B7 and U+2014 ("·" and "——"); both forms find the same code.
void addUnicodeAliases() {
    if (!tables.fromUnicode[0x00B7]) tables.fromUnicode[0x00B7] = 0xA1A4;
    if (!tables.fromUnicode[0x2014]) tables.fromUnicode[0x2014] = 0xA1AA;
}

bool prepareUnicodeTable() {
    if (tables.unicodeReady) return true;
    iconv_t cd = openDecoder("GB2312");  // glibc's GB2312 is EUC-CN: codes 0xA1A1..0xF7FE
    if (cd == reinterpret_cast<iconv_t>(-1)) return false;
    for (int lead = 0xA1; lead <= 0xF7; lead++) {
        for (int trail = 0xA1; trail <= 0xFE; trail++) {
            uint8_t code[2] = {static_cast<uint8_t>(lead), static_cast<uint8_t>(trail)};
            uint32_t cp;
            if (iconvCodePoint(cd, code, 2, &cp) && cp < 0x10000 && !tables.fromUnicode[cp])
                tables.fromUnicode[cp] = static_cast<uint16_t>(lead << 8 | trail);
        }
    }
    iconv_close(cd);
    addUnicodeAliases();
    tables.unicodeReady = true;
    return true;
}

uint16_t gbCodeFor(uint32_t codePoint) {
    uint16_t code = codePoint < 0x10000 ? tables.fromUnicode[codePoint] : 0;
    return code ? code : missingCode;
}

bool preparePairTable(PairTable* table, const char* from) {
    if (table->ready) return true;
    if (!prepareUnicodeTable()) return false;
    iconv_t cd = openDecoder(from);
    if (cd == reinterpret_cast<iconv_t>(-1)) return false;
    for (int lead = 0x81; lead <= 0xFE; lead++) {
        for (int trail = 0x40; trail <= 0xFE; trail++) {
            uint8_t pair[2] = {static_cast<uint8_t>(lead), static_cast<uint8_t>(trail)};
            uint32_t cp;
            if (iconvCodePoint(cd, pair, 2, &cp))
                table->code[(lead - 0x81) * pairTrails + trail - 0x40] = gbCodeFor(cp);
        }
    }
    iconv_close(cd);
    table->ready = true;
    return true;
}

void putCode(uint8_t*& out, uint16_t code) {
    out[0] = static_cast<uint8_t>(code >> 8);
    out[1] = static_cast<uint8_t>(code);
    out += 2;
}

// ASCII passes unchanged, eight bytes at once where eight follow.
inline void copyAscii(const uint8_t*& in, const uint8_t* end, uint8_t*& out) {
    uint64_t word;
    if (eightAscii(in, end, &word)) {
        std::memcpy(out, &word, 8);
        in += 8;
        out += 8;
    } else {
        *out++ = *in++;
    }
}

// Where a conversion stands. It starts in the loaded block itself: every character but an
// undecodable byte (one byte in, two out) is at most as long in GB2312 as it was, so
// writing never overtakes reading, and a long file needs no second block of memory.
struct Conversion {
    Encoding encoding;
    const PairTable* table;  // GBK and GB18030 pairs
    iconv_t fourByte;        // GB18030's four-byte reader, opened when first needed
    const uint8_t* in;
    const uint8_t* end;
    uint8_t* out;
    bool inPlace;
};

// Converts up to `stop` (a character may run past it, never past the end). False when, in
// place, an undecodable byte would overwrite what is still to be read.
bool convertUtf8Run(Conversion& c, const uint8_t* stop) {
    const uint8_t* in = c.in;
    const uint8_t* end = c.end;
    uint8_t* out = c.out;
    bool blocked = false;
    uint32_t codePoint;
    while (in < stop) {
        if (plainThreeByte(in, end, &codePoint)) {
            putCode(out, gbCodeFor(codePoint));
            in += 3;
            continue;
        }
        if (*in < 0x80) {
            copyAscii(in, end, out);
            continue;
        }
        int length = decodeUtf8(in, end, &codePoint);
        if (length) {
            putCode(out, gbCodeFor(codePoint));
            in += length;
            continue;
        }
        if (c.inPlace && out == in) {
            blocked = true;
            break;
        }
        putCode(out, missingCode);  // each undecodable byte stands for one "□"
        in++;
    }
    c.in = in;
    c.out = out;
    return !blocked;
}

// The trusting twin of convertUtf8Run, for text already found valid: every lead byte is
// followed by its continuation bytes.
void convertValidUtf8Run(Conversion& c, const uint8_t* stop) {
    const uint8_t* in = c.in;
    const uint8_t* end = c.end;
    uint8_t* out = c.out;
    uint64_t word;
    while (in < stop) {
        uint8_t lead = *in;
        if (lead < 0x80) {
            if (eightAscii(in, end, &word)) {
                std::memcpy(out, &word, 8);
                in += 8;
                out += 8;
            } else {
                *out++ = *in++;
            }
        } else if (lead >= 0xE0 && lead < 0xF0) {
            putCode(out, gbCodeFor((lead & 0x0Fu) << 12 | (in[1] & 0x3Fu) << 6 | (in[2] & 0x3Fu)));
            in += 3;
        } else if (lead < 0xE0) {
            putCode(out, gbCodeFor((lead & 0x1Fu) << 6 | (in[1] & 0x3Fu)));
            in += 2;
        } else {
            putCode(out, missingCode);  // beyond U+FFFF: nothing there is in GB2312
            in += 4;
        }
    }
    c.in = in;
    c.out = out;
}

// A GB18030 four-byte character: rare, and never a GB2312 one, so iconv reads it directly.
uint16_t gb18030FourByteCode(Conversion& c, const uint8_t* p) {
    if (!c.fourByte) c.fourByte = iconv_open("UTF-32LE", "GB18030");
    uint32_t cp;
    if (c.fourByte == reinterpret_cast<iconv_t>(-1) || !iconvCodePoint(c.fourByte, p, 4, &cp))
        return 0;
    return gbCodeFor(cp);
}

bool isFourByteStart(const uint8_t* p, const uint8_t* end) {
    return end - p >= 4 && p[1] >= 0x30 && p[1] <= 0x39 && p[2] >= 0x81 && p[2] <= 0xFE &&
           p[3] >= 0x30 && p[3] <= 0x39;
}

// The GBK or GB18030 character at p (lead byte not ASCII): its GB2312 code and length, or
// code 0 when the lead byte is undecodable.
uint16_t pairCode(Conversion& c, const uint8_t* p, int* length) {
    uint8_t lead = p[0];
    *length = 2;
    if (lead < 0x81 || lead > 0xFE || c.end - p < 2) return 0;
    if (p[1] >= 0x40 && p[1] != 0xFF)
        return c.table->code[(lead - 0x81) * pairTrails + p[1] - 0x40];
    if (c.encoding != Encoding::gb18030 || !isFourByteStart(p, c.end)) return 0;
    *length = 4;
    return gb18030FourByteCode(c, p);
}

bool convertPairRun(Conversion& c, const uint8_t* stop) {
    const uint8_t* in = c.in;
    const uint8_t* end = c.end;
    uint8_t* out = c.out;
    bool blocked = false;
    while (in < stop) {
        if (*in < 0x80) {
            copyAscii(in, end, out);
            continue;
        }
        int length;
        uint16_t code = pairCode(c, in, &length);
        if (code) {
            putCode(out, code);
            in += length;
            continue;
        }
        if (c.inPlace && out == in) {
            blocked = true;
            break;
        }
        putCode(out, missingCode);  // an undecodable lead byte; what follows is read afresh
        in++;
    }
    c.in = in;
    c.out = out;
    return !blocked;
}

bool convertRun(Conversion& c, const uint8_t* stop) {
    switch (c.encoding) {
        case Encoding::validUtf8:
            convertValidUtf8Run(c, stop);
            return true;
        case Encoding::utf8:
            return convertUtf8Run(c, stop);
        default:
            return convertPairRun(c, stop);
    }
}

// Room for the next `inputBytes` of input: no input byte gives more than two output bytes.
bool reserveOutput(OutputBlock* block, int64_t inputBytes) {
    int64_t needed = block->used + 2 * inputBytes + 8;
    if (needed <= block->capacity) return true;
    int64_t capacity = block->capacity + block->capacity / 2;
    if (capacity < needed) capacity = needed;
    void* data = std::realloc(block->data, static_cast<size_t>(capacity));
    if (!data) return false;
    block->data = static_cast<uint8_t*>(data);
    block->capacity = capacity;
    return true;
}

// The rest of a conversion that could not stay in place, in a block of its own that grows
// as it goes. Frees `text`; nullptr when the result cannot be held.
uint8_t* convertIntoNewBlock(Conversion& c, uint8_t* text, int64_t* used) {
    OutputBlock block = {nullptr, c.out - text, 0};
    bool fits = reserveOutput(&block, 0);
    if (fits) std::memcpy(block.data, text, static_cast<size_t>(block.used));
    c.inPlace = false;
    while (fits && c.in < c.end) {
        const uint8_t* stop = c.end - c.in > chunkSize ? c.in + chunkSize : c.end;
        fits = reserveOutput(&block, stop - c.in + 4);
        if (!fits) break;
        c.out = block.data + block.used;
        convertRun(c, stop);
        block.used = c.out - block.data;
        fits = block.used <= maxTextSize;
    }
    std::free(text);
    if (!fits) {
        std::free(block.data);
        return nullptr;
    }
    *used = block.used;
    return block.data;
}

int byteOrderMarkLength(Encoding encoding, const uint8_t* p, int64_t size) {
    bool utf8 = encoding == Encoding::utf8 || encoding == Encoding::validUtf8;
    if (utf8 && size >= 3 && !std::memcmp(p, "\xEF\xBB\xBF", 3)) return 3;
    if (encoding == Encoding::gb18030 && size >= 4 && !std::memcmp(p, "\x84\x31\x95\x33", 4))
        return 4;
    return 0;
}

// The text converted to GB2312 and ended by the end byte, in `text` itself when it could
// be done in place. Frees `text` when it returns another block or nullptr.
uint8_t* convertText(Encoding encoding, uint8_t* text, int32_t* size) {
    Conversion c = {encoding,     encoding == Encoding::gbk ? &tables.gbk : &tables.gb18030,
                    nullptr,      text + byteOrderMarkLength(encoding, text, *size),
                    text + *size, text,
                    true};
    uint8_t* result = text;
    int64_t used = 0;
    if (convertRun(c, c.end))
        used = c.out - text;
    else
        result = convertIntoNewBlock(c, text, &used);
    if (c.fourByte && c.fourByte != reinterpret_cast<iconv_t>(-1)) iconv_close(c.fourByte);
    if (!result) return nullptr;
    result[used] = endByte;
    *size = static_cast<int32_t>(used);
    // Chinese UTF-8 shrinks by a third; give the difference back.
    void* trimmed = std::realloc(result, static_cast<size_t>(used + 1));
    return trimmed ? static_cast<uint8_t*>(trimmed) : result;
}

bool prepareTables(Encoding encoding) {
    switch (encoding) {
        case Encoding::utf8:
        case Encoding::validUtf8:
            return prepareUnicodeTable();
        case Encoding::gbk:
            return preparePairTable(&tables.gbk, "GBK");
        case Encoding::gb18030:
            return preparePairTable(&tables.gb18030, "GB18030");
        default:
            return false;
    }
}

// Every byte from 0x80 up stands in a pair of 0xA1-0xFE bytes, as in GB2312 text.
bool isWellFormedGb2312(const uint8_t* p, int64_t size) {
    const uint8_t* end = p + size;
    uint64_t word;
    while (p < end) {
        if (*p < 0x80) {
            p += eightAscii(p, end, &word) ? 8 : 1;
            continue;
        }
        if (end - p < 2 || p[0] < 0xA1 || p[0] == 0xFF || p[1] < 0xA1 || p[1] == 0xFF) return false;
        p += 2;
    }
    return true;
}

// A short GB2312 text can be valid UTF-8 too (D2 BB is both), and so can a few odd bytes
// (C8 90); both stay GB2312, so what pelm always showed for them does not change.
bool looksLikeUtf8(const uint8_t* p, int64_t size) {
    return isUtf8WithWideCharacters(p, size) && !isWellFormedGb2312(p, size);
}

}  // namespace

uint8_t* decodeDocument(uint8_t* block, int32_t* size) {
    Encoding encoding = encodingFromEnvironment();
    if (encoding == Encoding::detect)
        encoding = looksLikeUtf8(block, *size) ? Encoding::validUtf8 : Encoding::gb2312;
    doc.encodingName = "GB2312";
    doc.converted = false;
    if (encoding == Encoding::gb2312 || !prepareTables(encoding)) return block;
    doc.encodingName = encoding == Encoding::gbk       ? "GBK"
                       : encoding == Encoding::gb18030 ? "GB18030"
                                                       : "UTF-8";
    doc.converted = true;
    return convertText(encoding, block, size);
}
