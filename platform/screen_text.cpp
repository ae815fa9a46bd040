// ASCII text in the 8x8 cell font: only the set dots are drawn, in the drawing colour. Every
// run of ASCII on a page comes here, so a run inside the clip area is merged four cells a row
// at a time from masks worked out once, spaces and all.
#include <cstring>
#include <string>

#include "platform/avx2.h"
#include "platform/dotmask.h"
#include "platform/drawtrace.h"
#include "platform/font8x8.h"
#include "platform/window.h"
#include "platform/screenstate.h"

namespace {

constexpr int cellSide = 8;
constexpr int fontChars = font8x8Last - font8x8First + 1;

struct CellMasks {
    uint64_t rows[fontChars][cellSide];
    bool blank[fontChars];  // no dot at all: a space
    uint64_t packed[256];   // by byte: its eight font rows, row 0 lowest; 0 outside the font
};

// The font table is constant-initialised, so it is complete before this runs.
const CellMasks cellMasks = [] {
    CellMasks t{};
    for (int c = 0; c < fontChars; ++c) {
        t.blank[c] = true;
        for (int r = 0; r < cellSide; ++r) {
            t.rows[c][r] = dotMask.masks[font8x8[c][r]];
            if (font8x8[c][r]) t.blank[c] = false;
            t.packed[c + font8x8First] |= uint64_t(font8x8[c][r]) << (8 * r);
        }
    }
    return t;
}();

// A cell wholly inside the clip area. Every row is merged, empty or not: a test per row costs
// more than the merge when its guesses go wrong.
void drawWholeCell(long long x, long long y, int c, int colour) {
    const uint64_t* masks = cellMasks.rows[c];
    const uint64_t colourBytes = eightOf(uint8_t(colour));
    uint8_t* out = screenState.pixels + y * screenWidth + x;
    markInk(y, y + cellSide - 1);
    for (int r = 0; r < cellSide; ++r, out += screenWidth) {
        uint64_t old;
        std::memcpy(&old, out, 8);
        old ^= (old ^ colourBytes) & masks[r];
        std::memcpy(out, &old, 8);
    }
}

// A cell cut by an edge of the clip area, dot by dot.
void drawCutCell(const ClipArea& clip, long long x, long long y, int c, int colour) {
    for (int r = 0; r < cellSide; ++r)
        for (int j = 0; j < cellSide; ++j)
            if (font8x8[c][r] & (0x80 >> j)) plotDot(clip, x + j, y + r, colour);
}

#ifdef PELM_AVX2
// Row r of four cells side by side, 0xFF on each dot. `fonts` holds the cells' packed rows.
__attribute__((target("avx2"), always_inline)) inline __m256i fourRowDots(__m256i fonts, int r) {
    const __m256i firstRow = _mm256_setr_epi8(0, 0, 0, 0, 0, 0, 0, 0, 8, 8, 8, 8, 8, 8, 8, 8, 0, 0,
                                              0, 0, 0, 0, 0, 0, 8, 8, 8, 8, 8, 8, 8, 8);
    const __m256i bit = dotBitsAvx2();
    __m256i spread =
        _mm256_shuffle_epi8(fonts, _mm256_add_epi8(firstRow, _mm256_set1_epi8(char(r))));
    return _mm256_cmpeq_epi8(_mm256_and_si256(spread, bit), bit);
}

// Four cells side by side are one 32-byte row: each row of them merged in one step, spaces
// and all, the old pixels kept under their clear dots.
__attribute__((target("avx2"), always_inline)) inline void mergeFour(uint8_t* at, __m256i fonts,
                                                                   int colour) {
    const __m256i ink = _mm256_set1_epi8(char(colour));
    for (int r = 0; r < cellSide; ++r, at += screenWidth) {
        __m256i old = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(at),
                            _mm256_blendv_epi8(old, ink, fourRowDots(fonts, r)));
    }
}

// The same cells written whole over their line from `at`, the text centred in it and the
// line's rows without text 0.
constexpr int centredDrop = (cellRows - cellSide) / 2;
__attribute__((target("avx2"), always_inline)) inline void writeFour(uint8_t* at, __m256i fonts,
                                                                   int colour) {
    const __m256i ink = _mm256_set1_epi8(char(colour));
    const __m256i zero = _mm256_setzero_si256();
    for (int r = 0; r < cellRows; ++r, at += screenWidth) {
        const int textRow = r - centredDrop;
        const bool dots = textRow >= 0 && textRow < cellSide;  // known when compiled
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(at),
                            dots ? _mm256_and_si256(fourRowDots(fonts, textRow), ink) : zero);
    }
}

enum class FourWay { merge, write };

// Gives the cells done: all of them, or a multiple of four where the last ones, taken as
// four, would pass `room` bytes from `out`. The missing ones of the last four have no dots:
// merged, the pixels past the run are written back as they were read; written whole, they
// are 0, as the line is past its cells.
template <FourWay way>
__attribute__((target("avx2"))) int byFoursAvx2(uint8_t* out, long long room, const char* text,
                                                int count, int colour) {
    const unsigned char* p = reinterpret_cast<const unsigned char*>(text);
    const uint64_t* packed = cellMasks.packed;
    auto put = [colour](uint8_t* at, __m256i fonts) __attribute__((target("avx2"), always_inline)) {
        if constexpr (way == FourWay::merge)
            mergeFour(at, fonts, colour);
        else
            writeFour(at, fonts, colour);
    };
    int done = 0;
    for (; done + 4 <= count; done += 4, p += 4, out += 4 * cellSide)
        put(out, _mm256_setr_epi64x((long long)packed[p[0]], (long long)packed[p[1]],
                                    (long long)packed[p[2]], (long long)packed[p[3]]));
    // The tail's length is a guess the branches would lose on every other run: a missing cell
    // reads the first byte again and is masked out.
    int left = count - done;
    if (left && (done + 4) * cellSide <= room) {
        const uint64_t second = packed[p[left > 1]] & -uint64_t(left > 1);
        const uint64_t third = packed[p[2 * (left > 2)]] & -uint64_t(left > 2);
        put(out, _mm256_setr_epi64x((long long)packed[p[0]], (long long)second,
                                    (long long)third, 0));
        done = count;
    }
    return done;
}
#endif

// A run of cells wholly inside the clip area, as one call; gives the cells it has drawn.
int mergeWholeRun(long long x, long long y, const char* text, int count, int colour) {
#ifdef PELM_AVX2
    if (cpuHasAvx2()) {
        markInk(y, y + cellSide - 1);
        // Up to the row whose last cell row ends the screen.
        const long long room = (screenHeight - cellSide + 1) * screenWidth - (y * screenWidth + x);
        return byFoursAvx2<FourWay::merge>(screenState.pixels + y * screenWidth + x, room, text,
                                           count, colour);
    }
#endif
    return 0;
}

bool inFont(int c) {
    return c >= 0 && c < fontChars;
}

// Any number of cells, any of them cut by the clip area, or the last few of a run that
// outtextRun could not merge as four. Out of line, so that the path of a whole run stays short.
[[gnu::noinline]] void drawCells(long long cellX, long long cellY, const char* text,
                                 long long length) {
    ClipArea clip = clipArea();
    if (cellY + cellSide - 1 < clip.top || cellY > clip.bottom) return;
    const bool wholeRows = cellY >= clip.top && cellY + cellSide - 1 <= clip.bottom;
    const int colour = screenState.drawColor;
    const char* const end = text + length;
    for (const char* p = text; p < end && cellX <= clip.right; ++p, cellX += cellSide) {
        int c = (unsigned char)*p - font8x8First;
        if (!inFont(c) || cellMasks.blank[c] || cellX + cellSide - 1 < clip.left) continue;
        if (wholeRows && cellX >= clip.left && cellX + cellSide - 1 <= clip.right)
            drawWholeCell(cellX, cellY, c, colour);
        else
            drawCutCell(clip, cellX, cellY, c, colour);
    }
}

}  // namespace

void outtextxy(int x, int y, const char* text) {
    if (text) outtextRun(x, y, text, int(std::strlen(text)));
}

// A run wholly inside the clip area, as nearly every run of a page is, goes straight to the
// merge; a lone character there, most often a space, to its own cell.
void outtextRun(int x, int y, const char* text, int length) {
    if (length <= 0) return;
    const viewporttype& v = screenState.viewport;
    long long cellX = (long long)v.left + x, cellY = (long long)v.top + y;
    if (drawingTrace) drawingTrace->text(cellX, cellY, std::string(text, size_t(length)).c_str(),
                                         clipArea());
    const ClipArea clip = clipArea();
    if (cellX >= clip.left && cellX + (long long)length * cellSide - 1 <= clip.right &&
        cellY >= clip.top && cellY + cellSide - 1 <= clip.bottom) {
        if (length == 1) {
            int c = (unsigned char)*text - font8x8First;
            if (inFont(c) && !cellMasks.blank[c])
                drawWholeCell(cellX, cellY, c, screenState.drawColor);
            return;
        }
        int done = mergeWholeRun(cellX, cellY, text, length, screenState.drawColor);
        if (done == length) return;
        cellX += (long long)done * cellSide;
        text += done;
        length -= done;
    }
    drawCells(cellX, cellY, text, length);
}

namespace {

// Cells written whole, one at a time, over the line's rows from `out`.
void writeCells(uint8_t* out, int drop, const char* text, int count, int colour) {
    const uint64_t colourBytes = eightOf(uint8_t(colour));
    for (int i = 0; i < count; ++i, out += cellSide) {
        const uint64_t rows = cellMasks.packed[(unsigned char)text[i]];
        uint8_t* at = out;
        for (int r = 0; r < cellRows; ++r, at += screenWidth) {
            const unsigned textRow = unsigned(r - drop);
            const uint64_t dots = textRow < unsigned(cellSide)
                                      ? dotMask.masks[(rows >> (8 * textRow)) & 0xFF] & colourBytes
                                      : 0;
            std::memcpy(at, &dots, 8);
        }
    }
}

}  // namespace

// Where the run's cells lie whole on waiting rows of its line that nothing covers yet, as a
// page's lines do, they are written whole, their line's rows above and below them too, and
// the clear of those rows need not be done.
void outtextLineRun(int x, int y, int lineTop, const char* text, int length) {
    const viewporttype& v = screenState.viewport;
    const long long cellX = (long long)v.left + x, cellY = (long long)v.top + y;
    const long long top = (long long)v.top + lineTop, width = (long long)length * cellSide;
    const ClipArea clip = clipArea();
    const bool whole = length > 0 && !drawingTrace && cellX >= clip.left &&
                       cellX + width - 1 <= clip.right && top >= clip.top &&
                       top + cellRows - 1 <= clip.bottom && cellY >= top &&
                       cellY + cellSide <= top + cellRows;
    if (!whole || !coverLine(int(top), int(cellX), int(cellX + width))) {
        outtextRun(x, y, text, length);
        return;
    }
    noteInk(top, top + cellRows - 1);
    uint8_t* out = screenState.pixels + top * screenWidth + cellX;
    const int drop = int(cellY - top), colour = screenState.drawColor;
    // Cells written as four may pass the run up to the row's end where nothing lies past it
    // on the line; to the left of the line's cells, not beyond its own.
    const long long room = screenState.line.to == cellX + width ? screenWidth - cellX : width;
    int done = 0;
#ifdef PELM_AVX2
    if (drop == centredDrop && cpuHasAvx2())
        done = byFoursAvx2<FourWay::write>(out, room, text, length, colour);
#endif
    writeCells(out + done * cellSide, drop, text + done, length - done, colour);
}
