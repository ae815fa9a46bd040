// The character decoders and the line layout that moves the text cursor and ends pages.
#pragma once
#include <cstdint>
#include <cstdio>

struct TextCursor {
    uint16_t curX;    // left edge of the next character cell
    uint16_t curY;    // top of the current line
    uint16_t yLimit;  // a line break starting at or below this ends the page
};

extern TextCursor cursor;

// How the last nextChar call ended. The main loop draws every complete code, even the last
// byte pair of the text; a lead byte cut off by the end of the text gets no cell at all.
enum class CharEnd {
    glyph,    // a complete two-byte code: its offset is the result
    textEnd,  // the text ended between characters
    cutCode,  // a lead byte was the last byte of the text
};

extern CharEnd lastCharEnd;

int32_t nextChar();
// End of file or a read error: either ends the banner.
bool bannerEnded(FILE* fpDef);
int32_t streamNextChar(FILE* fpDef);
// Draws the glyph at `offset` and the glyphs that follow it on its line (the caller has read
// the first one's code): the cursor is left at the last one drawn.
void drawGlyphRun(int32_t offset, int color);
// The same glyphs and the text between them laid out, none drawn.
void layOutGlyphRun(int32_t offset);
void advanceGlyph();
void streamAdvanceGlyph(FILE* fpDef);
void newLine();
// The cursor to (leftMargin, topMargin); yLimit stays.
void resetCursor();
