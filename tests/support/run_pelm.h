// Runs the built pelm headless in a scratch folder and collects what it produced.
#pragma once
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "support/scratch.h"

struct Frame {
    std::vector<uint8_t> pixels;  // 640 x 480 colour values, row-major
    uint32_t palette[16];         // 0xRRGGBB
    int at(int x, int y) const { return pixels[y * 640 + x]; }
};

// The colours a frame's values 1-15 show, and value 0 before the background changes it.
inline constexpr uint32_t defaultPalette[16] = {
    0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA, 0xAA5500, 0xAAAAAA,
    0x555555, 0x5555FF, 0x55FF55, 0x55FFFF, 0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF,
};

// The same dots in the same colours.
inline bool samePicture(const Frame& a, const Frame& b) {
    return a.pixels == b.pixels && std::equal(a.palette, a.palette + 16, b.palette);
}

struct PelmRun {
    int status = -1;            // exit status, or -1 when killed by a signal
    std::string out;            // standard output, byte for byte
    std::string err;            // standard error
    std::vector<Frame> frames;  // one per key wait, in order
};

struct PelmOptions {
    std::vector<std::string> args;           // after the program name
    std::string keys;                        // the key file's bytes
    std::map<std::string, std::string> env;  // extra environment (PELM_VIDEO=headless is set,
                                             // XDG_STATE_HOME a folder of the run's own);
                                             // an empty value removes the variable
    bool frames = true;                      // write and read PELM_FRAMES
    bool packageData = true;                 // PELM_HOME at the built package data
    bool closeStdout = false;                // standard output a pipe nobody reads
    std::string shellPrefix;       // sh commands run in the folder first ("cd x", "exec 1>&-");
                                   // pelm starts only if they succeed
    size_t addressSpaceLimit = 0;  // bytes of address space for pelm (ulimit -v); 0: no limit
};

// Runs pelm with its current folder at `dir`. Standard input is the key file too, so a run
// with PELM_KEYS removed reads the same keys from standard input. PELM_ settings of the
// calling environment are not passed on. A run that hangs is killed after 60 seconds.
PelmRun runPelm(const ScratchDir& dir, const PelmOptions& options);

// Reads an indexed PNG as pelm writes it.
Frame readFrame(const std::string& path);

// GB2312 bytes of a UTF-8 string (through iconv), for writing test documents.
std::string gb(const std::string& utf8);
