// Draws one 16x16 glyph bitmap at the text cursor in one of the 16 colours: the colour's
// planes hold the bitmap and the others nothing, as in the planar image putimage takes.
#include "render/glyph.h"

#include "platform/window.h"
#include "render/layout.h"

// The colour bits each colour fills. 0, negative and above 15 fill bit 3 only, so a text
// colour of 0 shows glyphs in colour 8 instead of not at all.
static const uint8_t colourPlanes[16] = {8, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15};
constexpr uint8_t outOfTablePlanes = 8;

static uint8_t planesOf(int color) {
    return (color >= 0 && color <= 15) ? colourPlanes[color] : outOfTablePlanes;
}

void drawGlyph(const uint8_t* bitmap, int color) {
    uint8_t planes = planesOf(color);
    // putGlyphCell puts what putimage makes of that image without the image being built and
    // read back, a round trip that cost more than the rest of a glyph's path together.
    // Drawing coordinates are 16-bit signed, as they always were.
    putGlyphCell(int16_t(cursor.curX), int16_t(cursor.curY), bitmap, planes);
}

void drawGlyphs(const uint8_t* const* bitmaps, int count, int step, int color) {
    putGlyphCells(int16_t(cursor.curX), int16_t(cursor.curY), step, bitmaps, count,
                  planesOf(color));
}
