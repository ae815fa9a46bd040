// mkziku: builds the glyph font "ziku" from a Unifont .hex file. One 32-byte 16x16 record
// for every code of GB2312 rows 0xA1-0xA7 and 0xB0-0xF7, 94 cells a row, in code order;
// each code reaches its Unifont glyph through iconv. A code without a mapping or a glyph
// gets an all-zero record; an 8-pixel-wide glyph is centred in the 16-pixel cell.
//
//   mkziku /usr/share/unifont/unifont.hex ziku
#include <iconv.h>

#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <unordered_map>

namespace {

using Record = std::array<uint8_t, 32>;

int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

// Parses "XXXX:bitmap"; false for lines that are not a glyph of 16 rows.
bool parseLine(const std::string& line, uint32_t& codePoint, Record& record) {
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
        } else {  // 8 wide: shift right by 4 so it sits in the middle of the cell
            record[2 * row] = raw[row] >> 4;
            record[2 * row + 1] = uint8_t(raw[row] << 4);
        }
    }
    return true;
}

// The Unicode code point of one GB2312 code, or 0 when iconv knows none.
uint32_t unicodeOf(iconv_t cd, uint8_t lead, uint8_t trail) {
    char in[2] = {char(lead), char(trail)};
    uint32_t out = 0;
    char* inp = in;
    char* outp = reinterpret_cast<char*>(&out);
    size_t inLeft = 2, outLeft = sizeof out;
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    if (iconv(cd, &inp, &inLeft, &outp, &outLeft) == size_t(-1) || outLeft != 0) return 0;
    return out;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: mkziku UNIFONT.hex OUTPUT\n");
        return 2;
    }
    std::ifstream hex(argv[1]);
    if (!hex) {
        std::fprintf(stderr, "mkziku: cannot read %s (install the unifont package)\n", argv[1]);
        return 1;
    }
    std::unordered_map<uint32_t, Record> glyphs;
    std::string line;
    while (std::getline(hex, line)) {
        uint32_t cp;
        Record r;
        if (parseLine(line, cp, r)) glyphs[cp] = r;
    }
    if (glyphs.empty()) {
        std::fprintf(stderr, "mkziku: %s holds no glyphs\n", argv[1]);
        return 1;
    }
    iconv_t cd = iconv_open("UTF-32LE", "GB2312");
    if (cd == iconv_t(-1)) {
        std::fprintf(stderr, "mkziku: iconv has no GB2312 conversion\n");
        return 1;
    }
    FILE* out = std::fopen(argv[2], "wb");
    if (!out) {
        std::fprintf(stderr, "mkziku: cannot write %s\n", argv[2]);
        return 1;
    }
    for (int lead = 0xA1; lead <= 0xF7; ++lead) {
        if (lead >= 0xA8 && lead <= 0xAF) continue;  // rows the font file leaves out
        for (int trail = 0xA1; trail <= 0xFE; ++trail) {
            Record r{};
            auto it = glyphs.find(unicodeOf(cd, uint8_t(lead), uint8_t(trail)));
            if (it != glyphs.end() && it->first != 0) r = it->second;
            std::fwrite(r.data(), 1, r.size(), out);
        }
    }
    iconv_close(cd);
    if (std::fclose(out) != 0) {
        std::fprintf(stderr, "mkziku: cannot write %s\n", argv[2]);
        return 1;
    }
    return 0;
}
