// Runs the built pelm headless in a scratch folder and collects what it produced.
#pragma once
#include <cstdint>
#include <map>
#include <string>
#include <vector>

struct Frame {
    std::vector<uint8_t> pixels;  // 640 x 480 colour values, row-major
    uint32_t palette[16];         // 0xRRGGBB
    int at(int x, int y) const { return pixels[y * 640 + x]; }
};

struct PelmRun {
    int status = -1;            // exit status, or -1 when killed by a signal
    std::string out;            // standard output, byte for byte
    std::string err;            // standard error
    std::vector<Frame> frames;  // one per key wait, in order
};

// A scratch folder, removed when the object goes.
class ScratchDir {
public:
    ScratchDir();
    ~ScratchDir();
    ScratchDir(const ScratchDir&) = delete;
    ScratchDir& operator=(const ScratchDir&) = delete;
    const std::string& path() const { return path_; }
    void write(const std::string& name, const std::string& bytes) const;
    bool exists(const std::string& name) const;
    std::vector<std::string> names() const;  // sorted
private:
    std::string path_;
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
};

// Runs pelm with its current folder at `dir`. Standard input is the key file too, so a run
// with PELM_KEYS removed reads the same keys from standard input. PELM_ settings of the
// calling environment are not passed on. A run that hangs is killed after 60 seconds.
PelmRun runPelm(const ScratchDir& dir, const PelmOptions& options);

// Reads an indexed PNG as pelm writes it.
Frame readFrame(const std::string& path);

// GB2312 bytes of a UTF-8 string (through iconv), for writing test documents.
std::string gb(const std::string& utf8);
