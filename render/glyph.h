// Draws one 16x16 glyph bitmap at the text cursor in one of the 16 colours.
#pragma once
#include <cstdint>

void drawGlyph(const uint8_t* bitmap, int color);
