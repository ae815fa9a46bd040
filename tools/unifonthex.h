// Reading a Unifont .hex file into 16x16 records, for the font generators.
#pragma once
#include <array>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>
#include <unordered_map>

// 16 rows of two bytes, top row first, leftmost dot in the top bit.
using Record = std::array<uint8_t, 32>;
using UnifontGlyphs = std::unordered_map<uint32_t, Record>;

inline int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

// An 8-wide row put in the middle of the 16-wide cell, as two bytes.
inline void centreRow(uint8_t row, uint8_t* out) {
    out[0] = row >> 4;
    out[1] = uint8_t(row << 4);
}

// Box drawing must join from cell to cell: its strokes that meet the 8-wide glyph's sides
// run on to the cell's sides, so lines stay one dot thin. The diagonals would bend.
inline void joinedBoxRow(uint8_t row, uint8_t* out) {
    centreRow(row, out);
    if (row & 0x80) out[0] |= 0xF0;
    if (row & 0x01) out[1] |= 0x0F;
}

// Block elements fill fractions of the cell: each dot twice as wide.
inline void stretchedRow(uint8_t row, uint8_t* out) {
    uint16_t wide = 0;
    for (int dot = 0; dot < 8; ++dot)
        if (row & (0x80 >> dot)) wide |= uint16_t(0xC000 >> (2 * dot));
    out[0] = uint8_t(wide >> 8);
    out[1] = uint8_t(wide);
}

inline void narrowRow(uint32_t codePoint, uint8_t row, uint8_t* out) {
    if (codePoint >= 0x2500 && codePoint <= 0x257F && (codePoint < 0x2571 || codePoint > 0x2573))
        joinedBoxRow(row, out);
    else if (codePoint >= 0x2580 && codePoint <= 0x259F)
        stretchedRow(row, out);
    else
        centreRow(row, out);
}

// Parses "XXXX:bitmap"; false for lines that are not a glyph of 16 rows.
inline bool parseLine(const std::string& line, uint32_t& codePoint, Record& record) {
    size_t colon = line.find(':');
    if (colon == std::string::npos || colon == 0) return false;
    char* end = nullptr;
    codePoint = uint32_t(std::strtoul(line.c_str(), &end, 16));
    if (end != line.c_str() + colon) return false;
    std::string bits = line.substr(colon + 1);
    while (!bits.empty() && (bits.back() == '\r' || bits.back() == ' ')) bits.pop_back();
    if (bits.size() != 32 && bits.size() != 64) return false;
    size_t bytes = bits.size() / 2;
    uint8_t raw[32];
    for (size_t i = 0; i < bytes; ++i) {
        int hi = hexDigit(bits[2 * i]), lo = hexDigit(bits[2 * i + 1]);
        if (hi < 0 || lo < 0) return false;
        raw[i] = uint8_t(hi << 4 | lo);
    }
    for (int row = 0; row < 16; ++row) {
        if (bytes == 32) {
            record[2 * row] = raw[2 * row];
            record[2 * row + 1] = raw[2 * row + 1];
        } else {
            narrowRow(codePoint, raw[row], &record[2 * row]);
        }
    }
    return true;
}

// Every glyph of the file; false when it cannot be read.
inline bool readUnifontHex(const char* path, UnifontGlyphs& glyphs) {
    std::ifstream hex(path);
    if (!hex) return false;
    std::string line;
    while (std::getline(hex, line)) {
        uint32_t cp;
        Record r;
        if (parseLine(line, cp, r)) glyphs[cp] = r;
    }
    return true;
}
