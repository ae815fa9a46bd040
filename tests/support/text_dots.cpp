// The text font's cells compared with a picture's dots.
#include "support/text_dots.h"

#include "platform/font8x8.h"

// Walks the text byte by byte, looks up each glyph and compares its dots with the picture,
// stopping at the first byte without a glyph or the first wrong dot. The caller must keep the
// cells inside the picture, as coordinates are not checked.
testing::AssertionResult showsText(const uint8_t* pixels, int x, int y, const std::string& text,
                                   int color, int fill, int rows) {
    for (size_t i = 0; i < text.size(); ++i) {
        unsigned char c = text[i];
        if (c < font8x8First || c > font8x8Last)
            return testing::AssertionFailure() << "byte " << int(c) << " has no cell in the font";
        const uint8_t* cell = font8x8[c - font8x8First];
        for (int row = 0; row < rows; ++row)
            for (int col = 0; col < 8; ++col) {
                int px = x + 8 * static_cast<int>(i) + col;
                // The top bit is the leftmost dot: a row byte of 0x18 expects `color` at columns 3
                // and 4.
                int want = cell[row] & (0x80 >> col) ? color : fill;
                int got = pixels[(y + row) * 640 + px];
                if (got != want)
                    return testing::AssertionFailure()
                           << "'" << text << "' byte " << i << " at " << px << "," << y + row
                           << ": colour " << got << ", expected " << want;
            }
    }
    return testing::AssertionSuccess();
}
