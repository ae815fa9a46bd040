// The font files: from a GB2312 code to its glyph, the in-memory cache and the stream behind
// it, and the second font that converted documents need for what GB2312 lacks.
#include "render/font.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "core/settings.h"
#include "platform/files.h"
#include "render/charset.h"

FontState font;

static const char defaultFontPath[] = "ziku";
static const uint8_t emptyGlyph[glyphBytes] = {};

// Rows 0xA8-0xAF are not in the file, and the truncating division keeps the old program's
// numbers for trail bytes below 0xA1, negative ones included.
int32_t glyphOffset(int lead, int trail) {
    uint16_t code = uint16_t((lead & 0xFF) * 256 + trail);
    int32_t d = int32_t(code) - 0xA1A1;
    // d / 256 truncated toward zero, as shifts: a build that takes this path for cold may
    // otherwise divide, and it is on the way of every run of glyphs.
    int32_t q = (d + (d < 0 ? 255 : 0)) >> 8;
    d -= 162 * q;
    if ((lead & 0xFF) >= 0xB0) d -= 752;
    return d * 32;
}

constexpr int32_t boxOffset = 84 * glyphBytes;  // A1F5 "□", in the cache

// The font file has no rows 0xA8-0xAF: there glyphOffset lands on hanzi, which a raw document
// shows as it always did, but a converted one takes pinyin, bopomofo and box drawing from the
// second font.
static int32_t pairOffset(int lead, int trail) {
    if (isAssignedGb2312(lead, trail) && rowInFontFile(lead)) return glyphOffset(lead, trail);
    int32_t number = pairGlyphNumber(lead, trail);
    return number < 0 ? boxOffset : secondFontTag + number * glyphBytes;
}

// Every pair's offset worked out once: which font a character needs changes from one to the
// next in traditional text, and a lookup costs less than the tests and the mispredictions.
struct PairOffsets {
    int32_t offset[126 * 256];  // lead 0x81-0xFE by trail 0x00-0xFF
};

static PairOffsets buildPairOffsets() {
    PairOffsets table;
    for (int lead = 0x81; lead <= 0xFE; ++lead)
        for (int trail = 0; trail <= 0xFF; ++trail)
            table.offset[(lead - 0x81) * 256 + trail] = pairOffset(lead, trail);
    return table;
}

// Constant data, the same for every run, so no reset puts it back.
static const PairOffsets pairOffsets = buildPairOffsets();

int32_t convertedPairOffset(int lead, int trail) {
    unsigned row = unsigned(lead - 0x81);
    if (row > 0xFE - 0x81 || unsigned(trail) > 0xFF) return boxOffset;
    return pairOffsets.offset[row * 256 + unsigned(trail)];
}

int32_t convertedQuadOffset(int b1, int b2, int b3, int b4) {
    int32_t number = quadGlyphNumber(b1, b2, b3, b4);
    return number < 0 ? boxOffset : secondFontTag + number * glyphBytes;
}

// The default font lives in the package data when the current folder has none.
static std::string fontFilePath(const char* path) {
    return std::strcmp(path, defaultFontPath) == 0 ? packageFilePath(path) : path;
}

bool loadFontCache() {
    FILE* fpz = openReadStream(fontFilePath(settings.fontPath).c_str(), "rb");
    if (!fpz) return false;
    // Chunk by chunk, so a short file leaves the rest of the cache zero.
    constexpr int32_t chunk = 4096;
    for (int32_t at = 0; at < fontCacheSize; at += chunk) {
        std::memset(font.cache + at, 0, chunk);
        std::fread(font.cache + at, 1, chunk, fpz);
    }
    std::fclose(fpz);
    return true;
}

bool openFontStream() {
    font.fontStream = ::openFontStream(fontFilePath(settings.fontPath).c_str());
    return font.fontStream != nullptr;
}

// Looked for once, at the first glyph that needs it, so documents that need none never read
// it and a missing file is reported once.
// One cut short, as by a failed copy, would show blank cells where text is: boxes and a word.
static bool openSecondFont() {
    if (font.secondLookedFor) return false;
    font.secondLookedFor = true;
    font.secondStream = ::openFontStream(packageFilePath(secondFontName).c_str());
    const char* fault = nullptr;
    if (!font.secondStream) {
        fault = "missing";
    } else if (font.secondStream->size < (long long)secondFontGlyphCount * glyphBytes) {
        fault = "cut short";
        closeFontStream(font.secondStream);
        font.secondStream = nullptr;
    }
    if (fault)
        std::fprintf(stderr,
                     "pelm: the font %s is %s; characters outside GB2312 are shown as boxes\n",
                     secondFontName, fault);
    return font.secondStream != nullptr;
}

static const uint8_t* streamGlyph(FontStream* stream, int32_t offset) {
    seekFontStream(stream, offset);
    size_t got = readFontStream(font.glyphBuffer, glyphBytes, stream);
    // Past the file's end the old program showed whatever the buffer held; an empty cell here.
    std::memset(font.glyphBuffer + got, 0, glyphBytes - got);
    return font.glyphBuffer;
}

// A font file held whole in memory is its own cache; only one too large to hold is read.
const uint8_t* fetchGlyph(int32_t offset) {
    if (offset < 0) return emptyGlyph;
    const bool second = offset >= secondFontTag;
    if (second && !font.secondStream && !openSecondFont()) return font.cache + boxOffset;
    if (const uint8_t* held = glyphInMemory(offset)) return held;
    if (second) return streamGlyph(font.secondStream, offset - secondFontTag);
    return font.fontStream ? streamGlyph(font.fontStream, offset) : emptyGlyph;
}

const uint8_t* bannerGlyph(int32_t offset) {
    const uint8_t* cached = cachedGlyph(offset);
    return cached ? cached : emptyGlyph;
}

void resetFont() {
    closeFontStream(font.fontStream);
    font.fontStream = nullptr;
    closeFontStream(font.secondStream);
    font.secondStream = nullptr;
    font.secondLookedFor = false;
    std::memset(font.cache, 0, sizeof font.cache);
    std::memset(font.glyphBuffer, 0, sizeof font.glyphBuffer);
}
