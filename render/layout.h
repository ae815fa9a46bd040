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

int32_t nextChar();
int32_t streamNextChar(FILE* fpDef);
void advanceGlyph();
void streamAdvanceGlyph(FILE* fpDef);
void newLine();
void resetCursor();
