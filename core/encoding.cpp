// PELM_ENCODING, and the document as the viewer gets it: raw GB2312, or converted.
#include "core/encoding.h"

#include <strings.h>

#include <cstdio>
#include <cstdlib>

#include "core/charmaps.h"
#include "core/convert.h"
#include "core/detect.h"
#include "core/document.h"

namespace {

// What was said on standard error, so that each is said once a run.
struct EncodingNotices {
    bool unknownSetting;  // the PELM_ENCODING value was not one pelm knows
};

EncodingNotices notices;

enum class Setting { automatic, fixed, utf16 };

struct SettingName {
    const char* name;
    Setting setting;
    TextEncoding encoding;  // for fixed
};

constexpr SettingName settingNames[] = {
    {"auto", Setting::automatic, TextEncoding::gb2312},
    {"gb2312", Setting::fixed, TextEncoding::gb2312},
    {"utf-8", Setting::fixed, TextEncoding::utf8},
    {"utf8", Setting::fixed, TextEncoding::utf8},
    {"gbk", Setting::fixed, TextEncoding::gbk},
    {"gb18030", Setting::fixed, TextEncoding::gb18030},
    {"big5", Setting::fixed, TextEncoding::big5},
    {"utf-16", Setting::utf16, TextEncoding::utf16le},
    {"utf16", Setting::utf16, TextEncoding::utf16le},
    {"utf-16le", Setting::fixed, TextEncoding::utf16le},
    {"utf-16be", Setting::fixed, TextEncoding::utf16be},
};

// The encoding PELM_ENCODING names for this text; auto detects it.
Detected chosenEncoding(const uint8_t* text, int64_t size) {
    const char* value = std::getenv("PELM_ENCODING");
    const SettingName* chosen = &settingNames[0];
    if (value && *value) {
        const SettingName* found = nullptr;
        for (const SettingName& entry : settingNames)
            if (!strcasecmp(value, entry.name)) found = &entry;
        // A typing slip should not stop the reader; say once what was made of it.
        if (!found && !notices.unknownSetting) {
            std::fprintf(stderr, "pelm: PELM_ENCODING=%s is unknown, using auto\n", value);
            notices.unknownSetting = true;
        }
        if (found) chosen = found;
    }
    switch (chosen->setting) {
        case Setting::automatic:
            return detectEncoding(text, size);
        case Setting::utf16:  // the byte order mark decides; little-endian without one
            return {size >= 2 && text[0] == 0xFE && text[1] == 0xFF ? TextEncoding::utf16be
                                                                    : TextEncoding::utf16le,
                    false, false, false};
        default:
            return {chosen->encoding, false, false, false};
    }
}

bool prepareMaps(TextEncoding encoding) {
    switch (encoding) {
        case TextEncoding::gbk:
        case TextEncoding::gb18030:
            return prepareGbMaps();
        case TextEncoding::big5:
            return prepareUnicodeMap() && prepareBig5Map();
        default:
            return prepareUnicodeMap();
    }
}

// GB18030 text without a four-byte sequence is GBK text, and is named so.
const char* encodingName(TextEncoding encoding, bool fourByte) {
    switch (encoding) {
        case TextEncoding::utf8:
            return "UTF-8";
        case TextEncoding::gbk:
            return "GBK";
        case TextEncoding::gb18030:
            return fourByte ? "GB18030" : "GBK";
        case TextEncoding::big5:
            return "Big5";
        case TextEncoding::utf16le:
            return "UTF-16LE";
        case TextEncoding::utf16be:
            return "UTF-16BE";
        default:
            return "GB2312";
    }
}

// The text `block` gives read as `detected`. nullptr with *refused set: Big5 on trial that
// proved to be none, with `block` as it was loaded.
uint8_t* decodeAs(Detected detected, uint8_t* block, int32_t* size, bool* refused) {
    TextEncoding encoding = detected.encoding;
    doc.encodingName = "GB2312";
    doc.converted = false;
    if (encoding == TextEncoding::gb2312 || !prepareMaps(encoding)) return block;
    int mark = byteOrderMarkLength(encoding, block, *size);
    if (detected.unchanged && mark == 0) {
        doc.encodingName = encodingName(encoding, detected.fourByte);
        doc.converted = true;
        return block;
    }
    ConvertedText converted = convertText(encoding, block, *size, mark, detected.onTrial);
    *refused = converted.refused;
    if (!converted.text || converted.refused) return nullptr;
    // GB18030's byte order mark is a four-byte sequence itself.
    bool fourByte = converted.fourByte || (encoding == TextEncoding::gb18030 && mark > 0);
    doc.encodingName = encodingName(encoding, fourByte);
    doc.converted = true;
    *size = converted.size;
    return converted.text;
}

}  // namespace

uint8_t* decodeDocument(uint8_t* block, int32_t* size) {
    bool refused = false;
    uint8_t* text = decodeAs(chosenEncoding(block, *size), block, size, &refused);
    if (refused) text = decodeAs(detectNotBig5(block, *size), block, size, &refused);
    return text;
}

void resetEncodingNotices() {
    notices = EncodingNotices{};
}
