// Draws one 16x16 glyph bitmap at the text cursor as a planar 16-colour image.
#include "render/glyph.h"

#include <cstring>

#include "platform/graphics.h"
#include "render/layout.h"

constexpr int imageHeader = 4;
constexpr int rowBytes = 8;  // four plane groups of two bytes
constexpr int glyphImageBytes = imageHeader + 16 * rowBytes;

// Plane group g of a row holds colour bit 3 - g: bit 3 first.
static void copyPlane(uint8_t* pixels, const uint8_t* bitmap, int group) {
    for (int r = 0; r < 16; ++r) {
        pixels[rowBytes * r + 2 * group] = bitmap[2 * r];
        pixels[rowBytes * r + 2 * group + 1] = bitmap[2 * r + 1];
    }
}

// The colour bits each colour fills. 0, negative and above 15 fill bit 3 only, so a text
// colour of 0 shows glyphs in colour 8 instead of not at all.
static const uint8_t colourPlanes[16] = {8, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15};
constexpr uint8_t outOfTablePlanes = 8;

void drawGlyph(const uint8_t* bitmap, int color) {
    uint8_t image[glyphImageBytes];
    image[0] = 15;
    image[1] = 0;
    image[2] = 15;
    image[3] = 0;
    uint8_t* pixels = image + imageHeader;
    std::memset(pixels, 0, glyphImageBytes - imageHeader);
    uint8_t planes = (color >= 0 && color <= 15) ? colourPlanes[color] : outOfTablePlanes;
    for (int group = 0; group < 4; ++group)
        if (planes & (8 >> group)) copyPlane(pixels, bitmap, group);
    // Drawing coordinates are 16-bit signed, as they always were.
    putimage(int16_t(cursor.curX), int16_t(cursor.curY), image, COPY_PUT);
}
