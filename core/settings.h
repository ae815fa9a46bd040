// The ten display settings, their defaults and the configuration file that overrides them.
#pragma once
#include <cstdint>
#include <cstdio>

struct ViewerSettings {
    const char* fontPath;   // font file for glyphs past the cache
    uint16_t glyphSize;     // x advance after a glyph and the line pitch
    uint16_t leftMargin;    // x of the first column of every line
    uint16_t topMargin;     // y of the first line of every page
    uint16_t rightMargin;   // pixels kept free at the right edge
    uint16_t bottomMargin;  // pixels kept free at the bottom (only in yLimit)
    uint16_t charGap;       // extra pixels after each glyph
    uint16_t lineGap;       // extra pixels between lines
    uint16_t bkColor;       // background colour 0-15
    uint16_t fgColor;       // text colour 0-15
};

extern ViewerSettings settings;
extern char fontPathBuffer[80];  // 79 characters and a NUL; fontPath points here after a config

void resetSettings();
// Overwrites the fields in order from an open configuration stream.
void readConfig(FILE* fpConfig);
