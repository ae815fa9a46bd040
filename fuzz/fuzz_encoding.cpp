// The encodings on arbitrary bytes: detection under auto, and every converter, checked for
// what the viewer relies on. The first byte picks PELM_ENCODING, the rest is the document.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/convert.h"
#include "core/detect.h"
#include "core/document.h"
#include "core/encoding.h"

namespace {

const char* const settings[] = {"auto", "gb2312", "utf-8",    "gbk",      "gb18030",
                                "big5", "utf-16", "utf-16le", "utf-16be", nullptr};

[[noreturn]] void fail(const char* what, int32_t at) {
    std::fprintf(stderr, "fuzz_encoding: %s at %d\n", what, at);
    std::abort();
}

// ASCII, two-byte codes, four-byte codes of the BMP, and nothing else before the end byte.
void checkConverted(const uint8_t* text, int32_t size) {
    if (text[size] != endByte) fail("no end byte", size);
    for (int32_t at = 0; at < size;) {
        uint8_t lead = text[at];
        if (lead < 0x80) {
            at++;
            continue;
        }
        if (lead == 0x80 || lead == 0xFF || size - at < 2) fail("a bad lead byte", at);
        uint8_t second = text[at + 1];
        if (second >= 0x40 && second != 0x7F && second != 0xFF) {
            at += 2;
            continue;
        }
        if (second < 0x30 || second > 0x39 || size - at < 4) fail("a bad trail byte", at);
        uint8_t third = text[at + 2], fourth = text[at + 3];
        if (third < 0x81 || third == 0xFF || fourth < 0x30 || fourth > 0x39)
            fail("a bad four-byte code", at);
        int32_t index =
            ((lead - 0x81) * 10 + (second - 0x30)) * 1260 + (third - 0x81) * 10 + (fourth - 0x30);
        if (index >= 39420) fail("a four-byte code beyond the BMP", at);
        at += 4;
    }
}

uint8_t* decode(const uint8_t* bytes, size_t size, const char* setting, int32_t* length) {
    if (setting)
        setenv("PELM_ENCODING", setting, 1);
    else
        unsetenv("PELM_ENCODING");
    auto* block = static_cast<uint8_t*>(std::malloc(size + 1));
    if (size) std::memcpy(block, bytes, size);
    block[size] = endByte;
    *length = int32_t(size);
    return decodeDocument(block, length);
}

struct Reading {
    uint8_t* text;
    int32_t length;
    bool converted;
    const char* name;
};

Reading readUnderAuto(const uint8_t* bytes, size_t size) {
    Reading r;
    r.text = decode(bytes, size, "auto", &r.length);
    r.converted = doc.converted;
    r.name = doc.encodingName;
    return r;
}

// Big5 taken by its start and checked as it is converted must end as the whole text checked
// first would: the start cut short, and room for two notes, put short inputs on every way of
// that trial.
void checkBig5Trial(const uint8_t* bytes, size_t size) {
    limitBig5Start(16);
    limitBig5Notes(2);
    Reading trial = readUnderAuto(bytes, size);
    checkBig5Whole(true);
    Reading whole = readUnderAuto(bytes, size);
    checkBig5Whole(false);
    limitBig5Notes(0);
    limitBig5Start(0);
    if (!trial.text || !whole.text) fail("no text", 0);
    if (trial.length != whole.length || trial.converted != whole.converted ||
        std::strcmp(trial.name, whole.name) ||
        std::memcmp(trial.text, whole.text, size_t(trial.length) + 1))
        fail("Big5 on trial reads otherwise than checked whole", 0);
    std::free(trial.text);
    std::free(whole.text);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    const char* setting = settings[data[0] % (sizeof settings / sizeof *settings)];
    int32_t length;
    uint8_t* text = decode(data + 1, size - 1, setting, &length);
    if (!text) fail("no text", 0);
    if (!doc.converted) {
        // Shown as it is: the very bytes of the file.
        if (length != int32_t(size - 1) || std::memcmp(text, data + 1, size - 1) ||
            text[length] != endByte)
            fail("raw text changed", 0);
    } else {
        checkConverted(text, length);
        // What was converted reads again, as GB18030, as exactly itself (but for a U+FEFF
        // at its start, which then is a byte order mark).
        int32_t again;
        uint8_t* twice = decode(text, size_t(length), "gb18030", &again);
        int32_t mark = length >= 4 && !std::memcmp(text, "\x84\x31\x95\x33", 4) ? 4 : 0;
        if (!twice || again != length - mark ||
            std::memcmp(twice, text + mark, size_t(length - mark)))
            fail("converted text does not read as itself", 0);
        std::free(twice);
    }
    std::free(text);
    if (!setting || !std::strcmp(setting, "auto")) checkBig5Trial(data + 1, size - 1);
    return 0;
}
