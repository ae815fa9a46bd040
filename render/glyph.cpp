// Draws one 16x16 glyph bitmap at the text cursor as a planar 16-colour image.
#include "render/glyph.h"

#include <cstring>

#include "platform/graphics.h"
#include "render/layout.h"

constexpr int imageHeader = 4;
constexpr int rowBytes = 8;  // four plane groups of two bytes
constexpr int glyphImageBytes = imageHeader + 16 * rowBytes;

// The colour bits each colour fills. 0, negative and above 15 fill bit 3 only, so a text
// colour of 0 shows glyphs in colour 8 instead of not at all.
static const uint8_t colourPlanes[16] = {8, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15};
constexpr uint8_t outOfTablePlanes = 8;

// Plane group g of a row holds colour bit 3 - g: bit 3 first. Fills, for every row, each
// group the colour's planes name with the row's two glyph bytes and the others with 0: the
// two bytes move as one 16-bit word, kept or masked out per group, which compilers turn into
// a few vector operations for the whole glyph.
static void copyPlanes(uint8_t* pixels, const uint8_t* bitmap, uint8_t planes) {
    uint16_t keep[4];
    for (int group = 0; group < 4; ++group) keep[group] = (planes & (8 >> group)) ? 0xFFFF : 0;
    uint16_t rows[16 * 4];
    for (int r = 0; r < 16; ++r) {
        uint16_t pair;
        std::memcpy(&pair, bitmap + 2 * r, 2);
        for (int group = 0; group < 4; ++group) rows[4 * r + group] = pair & keep[group];
    }
    std::memcpy(pixels, rows, sizeof rows);
}

void drawGlyph(const uint8_t* bitmap, int color) {
    uint8_t image[glyphImageBytes];
    image[0] = 15;
    image[1] = 0;
    image[2] = 15;
    image[3] = 0;
    uint8_t planes = (color >= 0 && color <= 15) ? colourPlanes[color] : outOfTablePlanes;
    copyPlanes(image + imageHeader, bitmap, planes);
    // Drawing coordinates are 16-bit signed, as they always were.
    putimage(int16_t(cursor.curX), int16_t(cursor.curY), image, COPY_PUT);
}
