// The floor of a whole-document run: the pixel stores no drawing of it can do without, recorded
// from pelm's own code paging the same document with the same keys, then replayed alone.
//   bench_floor trace DOCUMENT KEYS TRACE   pages DOCUMENT in process, writes the stores to TRACE
//   bench_floor replay TRACE                replays them once to warm up, then timed: prints
//                                           the time in microseconds
// The stores: a clear of the whole screen at each cleardevice, every dot of a glyph cell (its
// clear dots are written too), and of a text cell only its rows with set dots, each as one
// 8-byte store. Their values are a constant: what a store costs does not depend on it.
#include <bit>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

#include "core/startup.h"
#include "platform/drawtrace.h"
#include "platform/font8x8.h"
#include "platform/testhooks.h"
#include "platform/window.h"

namespace {

constexpr int glyphSide = 16;
constexpr int textSide = 8;
constexpr int screenBytes = screenWidth * screenHeight;

// One store a word: the kind in the top two bits, the screen offset in the low 19.
enum Kind : uint32_t {
    clearAll = 0,   // the whole screen
    glyphCell = 1,  // 16 rows of 16 bytes
    textCell = 2,   // bits 19-26: the rows of 8 bytes to store
    rowRun = 3,     // bits 19-22: a width of 1 to 16 bytes, less one
};
constexpr uint32_t offsetBits = 0x7FFFF;
static_assert(screenBytes <= offsetBits + 1);

uint32_t store(Kind kind, long long at, uint32_t extra = 0) {
    return uint32_t(kind) << 30 | extra << 19 | uint32_t(at);
}

struct Recording {
    std::vector<uint32_t> stores;
    std::vector<uint8_t> covered = std::vector<uint8_t>(screenBytes);  // stored since the clear
    long long clears = 0, glyphCells = 0, textCells = 0, textRows = 0, bytes = 0;
    long long uncovered = 0;  // set pixels that no recorded store wrote: the floor would be short
};

Recording recording;

void cover(long long at, int width) {
    std::memset(recording.covered.data() + at, 1, size_t(width));
    recording.bytes += width;
}

void addRun(long long at, int width) {
    recording.stores.push_back(store(rowRun, at, uint32_t(width - 1)));
    cover(at, width);
}

// Every set pixel of the page must lie under a recorded store.
void checkPage() {
    const uint8_t* pixels = screenPixels();
    for (int i = 0; i < screenBytes; ++i)
        recording.uncovered += (pixels[i] != 0) & (recording.covered[i] == 0);
}

void onClear() {
    checkPage();
    std::fill(recording.covered.begin(), recording.covered.end(), 0);
    recording.stores.push_back(store(clearAll, 0));
    recording.bytes += screenBytes;
    ++recording.clears;
}

void onGlyph(long long x, long long y, const ClipArea& clip) {
    ++recording.glyphCells;
    if (x >= clip.left && y >= clip.top && x + glyphSide - 1 <= clip.right &&
        y + glyphSide - 1 <= clip.bottom) {
        recording.stores.push_back(store(glyphCell, y * screenWidth + x));
        for (int r = 0; r < glyphSide; ++r) cover((y + r) * screenWidth + x, glyphSide);
        return;
    }
    long long left = std::max<long long>(x, clip.left);
    long long right = std::min<long long>(x + glyphSide - 1, clip.right);
    for (long long r = std::max<long long>(y, clip.top);
         r <= std::min<long long>(y + glyphSide - 1, clip.bottom) && left <= right; ++r)
        addRun(r * screenWidth + left, int(right - left + 1));
}

void onTextCell(long long x, long long y, unsigned char c, const ClipArea& clip) {
    if (c < font8x8First || c > font8x8Last) return;
    const uint8_t* rows = font8x8[c - font8x8First];
    if (x >= clip.left && y >= clip.top && x + textSide - 1 <= clip.right &&
        y + textSide - 1 <= clip.bottom) {
        uint32_t setRows = 0;
        for (int r = 0; r < textSide; ++r)
            if (rows[r]) {
                setRows |= 1u << r;
                cover((y + r) * screenWidth + x, textSide);
                ++recording.textRows;
            }
        if (setRows) {
            recording.stores.push_back(store(textCell, y * screenWidth + x, setRows));
            ++recording.textCells;
        }
        return;
    }
    // Cut by the clip area: one store a row, from its first visible set dot to its last.
    for (int r = 0; r < textSide; ++r) {
        if (y + r < clip.top || y + r > clip.bottom) continue;
        int first = -1, last = -1;
        for (int j = 0; j < textSide; ++j)
            if ((rows[r] & (0x80 >> j)) && x + j >= clip.left && x + j <= clip.right) {
                if (first < 0) first = j;
                last = j;
            }
        if (first >= 0) addRun((y + r) * screenWidth + x + first, last - first + 1);
    }
}

void onText(long long x, long long y, const char* text, const ClipArea& clip) {
    for (const char* p = text; *p && x <= clip.right; ++p, x += textSide)
        if (x + textSide - 1 >= clip.left) onTextCell(x, y, (unsigned char)*p, clip);
}

const DrawingTrace recorder = {onClear, onGlyph, onText};

struct ProgramEnd {};

[[noreturn]] void endByThrow(int) {
    throw ProgramEnd{};
}

bool readWhole(const char* path, std::string& bytes) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return true;
}

// pelm's own start-up, decoding, layout and page loop, headless, its output thrown away.
int trace(const char* document, const char* keysPath, const char* tracePath) {
    std::string keys;
    if (!readWhole(keysPath, keys)) {
        std::fprintf(stderr, "bench_floor: cannot read the keys %s\n", keysPath);
        return 1;
    }
    forceHeadless(true);
    useHeadlessKeys(keys);
    setExitHandler(endByThrow);
    traceDrawing(&recorder);
    std::fflush(stdout);
    int savedOut = dup(STDOUT_FILENO), nowhere = open("/dev/null", O_WRONLY);
    dup2(nowhere, STDOUT_FILENO);
    std::string program = "pelm", file = document;
    char* argv[] = {program.data(), file.data(), nullptr};
    try {
        pelmMain(2, argv);
    } catch (const ProgramEnd&) {
    }
    std::fflush(stdout);
    dup2(savedOut, STDOUT_FILENO);
    close(nowhere);
    close(savedOut);
    traceDrawing(nullptr);
    checkPage();

    std::printf(
        "floor: %lld clears, %lld glyph cells, %lld text cells with %lld rows of dots, "
        "%.1f MB stored\n",
        recording.clears, recording.glyphCells, recording.textCells, recording.textRows,
        recording.bytes / 1048576.0);
    if (recording.glyphCells + recording.textCells == 0) {
        std::fprintf(stderr, "bench_floor: pelm drew no text from %s\n", document);
        return 1;
    }
    if (recording.uncovered) {
        std::fprintf(stderr, "bench_floor: %lld set pixels were drawn by nothing recorded\n",
                     recording.uncovered);
        return 1;
    }
    FILE* out = std::fopen(tracePath, "wb");
    if (!out || std::fwrite(recording.stores.data(), sizeof(uint32_t), recording.stores.size(),
                            out) != recording.stores.size()) {
        std::fprintf(stderr, "bench_floor: cannot write %s\n", tracePath);
        return 1;
    }
    std::fclose(out);
    return 0;
}

// The screen the replay writes, as big as pelm's.
alignas(64) uint8_t screen[screenBytes];

void replay(const std::vector<uint32_t>& stores) {
    static const uint8_t ink[glyphSide] = {15, 15, 15, 15, 15, 15, 15, 15,
                                           15, 15, 15, 15, 15, 15, 15, 15};
    for (uint32_t word : stores) {
        uint8_t* at = screen + (word & offsetBits);
        uint32_t extra = (word >> 19) & 0xFF;
        switch (Kind(word >> 30)) {
            case clearAll:
                // What was stored before the clear must have been stored.
                asm volatile("" : : "r"(screen) : "memory");
                std::memset(screen, 0, sizeof screen);
                break;
            case glyphCell:
                for (int r = 0; r < glyphSide; ++r) std::memcpy(at + r * screenWidth, ink, 16);
                break;
            case textCell:
                for (uint32_t rows = extra; rows; rows &= rows - 1)
                    std::memcpy(at + std::countr_zero(rows) * screenWidth, ink, 8);
                break;
            case rowRun:
                std::memcpy(at, ink, (extra & 15) + 1);
                break;
        }
    }
    asm volatile("" : : "r"(screen) : "memory");
}

int replayTimed(const char* tracePath) {
    std::string bytes;
    if (!readWhole(tracePath, bytes) || bytes.size() % sizeof(uint32_t)) {
        std::fprintf(stderr, "bench_floor: cannot read the trace %s\n", tracePath);
        return 1;
    }
    std::vector<uint32_t> stores(bytes.size() / sizeof(uint32_t));
    std::memcpy(stores.data(), bytes.data(), bytes.size());
    replay(stores);
    auto start = std::chrono::steady_clock::now();
    replay(stores);
    std::chrono::duration<double, std::micro> took = std::chrono::steady_clock::now() - start;
    std::printf("%.0f\n", took.count());
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 5 && std::strcmp(argv[1], "trace") == 0) return trace(argv[2], argv[3], argv[4]);
    if (argc == 3 && std::strcmp(argv[1], "replay") == 0) return replayTimed(argv[2]);
    std::fprintf(stderr,
                 "usage: bench_floor trace DOCUMENT KEYS TRACE\n"
                 "       bench_floor replay TRACE\n");
    return 2;
}
