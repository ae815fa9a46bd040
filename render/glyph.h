// Draws one 16x16 glyph bitmap at the text cursor in one of the 16 colours.
#pragma once
#include <cstdint>

void drawGlyph(const uint8_t* bitmap, int color);
// `count` glyphs from the text cursor on, each `step` dots right of the one before; the
// caller keeps their x coordinates from wrapping.
void drawGlyphs(const uint8_t* const* bitmaps, int count, int step, int color);
