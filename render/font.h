// The font file: the rule from a GB2312 code to its glyph, the in-memory cache and the stream.
#pragma once
#include <cstdint>

#include "platform/fontstream.h"

constexpr int32_t glyphBytes = 32;
constexpr int32_t fontCacheSize = 143360;  // 35 chunks of 4096: codes up to 0xD8DE

// One 16x16 glyph: 16 rows of two bytes, top row first, leftmost dot in the top bit.
using GlyphBitmap = uint8_t[glyphBytes];
// The first bytes of the font file, held for the whole run.
using FontCache = uint8_t[fontCacheSize];

struct FontState {
    FontCache cache;          // zero past the font file's end
    FontStream* fontStream;   // the configured font file, for glyphs past the cache
    GlyphBitmap glyphBuffer;  // the last glyph read from the stream
};

extern FontState font;

int32_t glyphOffset(int lead, int trail);
// Fills the cache from settings.fontPath; false when the file cannot be opened.
bool loadFontCache();
// Opens font.fontStream at settings.fontPath; false when it cannot be opened.
bool openFontStream();
const uint8_t* fetchGlyph(int32_t offset);
// Banner glyphs come from the cache only.
const uint8_t* bannerGlyph(int32_t offset);
void resetFont();
