// The font files: the rule from a GB2312 code to its glyph, the in-memory cache and the stream
// of the configured font, and the second font for what GB2312 lacks.
#pragma once
#include <cstdint>

#include "platform/fontstream.h"

constexpr int32_t glyphBytes = 32;
constexpr int32_t fontCacheSize = 143360;  // 35 chunks of 4096: codes up to 0xD8DE
// Glyph offsets at or above this lie in the second font, at the offset less this. No offset
// into the configured font comes near it, so raw documents never reach the second font.
constexpr int32_t secondFontTag = 1 << 30;
constexpr char secondFontName[] = "ziku-gb18030";

// One 16x16 glyph: 16 rows of two bytes, top row first, leftmost dot in the top bit.
using GlyphBitmap = uint8_t[glyphBytes];
// The first bytes of the font file, held for the whole run.
using FontCache = uint8_t[fontCacheSize];

struct FontState {
    FontCache cache;           // zero past the font file's end
    FontStream* fontStream;    // the configured font file, for glyphs past the cache
    GlyphBitmap glyphBuffer;   // the last glyph read from either stream
    FontStream* secondStream;  // the second font, opened at the first glyph that needs it
    bool secondLookedFor;      // it was looked for (and the warning given if it is missing)
};

extern FontState font;

int32_t glyphOffset(int lead, int trail);
// Glyph offsets of the codes of a converted (GB18030) document: an assigned GB2312 cell that
// the font file holds keeps its glyph in the configured font, any other code has one in the
// second font, and bytes that are no code get the box A1F5.
int32_t convertedPairOffset(int lead, int trail);
int32_t convertedQuadOffset(int b1, int b2, int b3, int b4);
// Fills the cache from settings.fontPath; false when the file cannot be opened.
bool loadFontCache();
// Opens font.fontStream at settings.fontPath; false when it cannot be opened.
bool openFontStream();
// The glyph at `offset` where the cache holds it, else nullptr: the way most glyphs take.
inline const uint8_t* cachedGlyph(int32_t offset) {
    return offset >= 0 && offset <= fontCacheSize - glyphBytes ? font.cache + offset : nullptr;
}
// The glyph at `offset` where it lies in memory already, in the cache or in a font file held
// whole, else nullptr: what fetchGlyph gives for it then, without the call.
inline const uint8_t* glyphInMemory(int32_t offset) {
    if (const uint8_t* cached = cachedGlyph(offset)) return cached;
    if (offset < secondFontTag)
        return font.fontStream ? heldFontBytes(font.fontStream, offset, glyphBytes) : nullptr;
    if (!font.secondStream) return nullptr;
    return heldFontBytes(font.secondStream, offset - secondFontTag, glyphBytes);
}
const uint8_t* fetchGlyph(int32_t offset);
// Banner glyphs come from the cache only.
const uint8_t* bannerGlyph(int32_t offset);
void resetFont();
