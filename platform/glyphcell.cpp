// Glyph cells: what putimage makes of a glyph's planar image, put straight from the glyph's
// 32 bytes. Every glyph of a page comes here, so a cell inside the clip area is written a row
// at a time without a test per dot.
#include <cstring>

#include "platform/avx2.h"
#include "platform/dotmask.h"
#include "platform/window.h"
#include "platform/drawtrace.h"
#include "platform/screenstate.h"
#include "platform/testhooks.h"

namespace {

constexpr int cellSide = 16;

void putRowsByTable(uint8_t* out, const uint8_t* bitmap, int value) {
    const uint64_t colour = eightOf(uint8_t(value));
    for (int r = 0; r < cellSide; ++r, out += screenWidth) {
        uint64_t left = dotMask.masks[bitmap[2 * r]] & colour;
        uint64_t right = dotMask.masks[bitmap[2 * r + 1]] & colour;
        std::memcpy(out, &left, 8);
        std::memcpy(out + 8, &right, 8);
    }
}

#ifdef PELM_AVX2
// The shuffle that spreads glyph bytes for GFNI brings a byte only under the colour's bits
// (see dotsAvx2).
template <bool gfni>
__attribute__((target("avx2"), always_inline)) inline __m256i spreadFor(__m256i spread, __m256i bit,
                                                                        __m256i colour) {
    if constexpr (gfni) {
        __m256i absent = _mm256_cmpeq_epi8(_mm256_and_si256(colour, bit), _mm256_setzero_si256());
        return _mm256_or_si256(spread, absent);
    }
    return spread;
}

// Each of the 32 spread bytes tested for its own dot's bit, and the colour kept where it is
// set. GFNI does both in one affine step over GF(2): each qword is a matrix whose rows are
// the glyph byte under the colour's bits and 0 elsewhere, and the dot's bit picks its bit out
// of every row. As asm, so that this path needs no target of its own.
template <bool gfni>
__attribute__((target("avx2"), always_inline)) inline __m256i dotsAvx2(__m256i spreadBytes,
                                                                       __m256i bit,
                                                                       __m256i colour) {
    if constexpr (gfni) {
        __m256i dots;
        asm("vgf2p8affineqb $0, %2, %1, %0" : "=x"(dots) : "x"(bit), "x"(spreadBytes));
        return dots;
    }
    return _mm256_and_si256(_mm256_cmpeq_epi8(_mm256_and_si256(spreadBytes, bit), bit), colour);
}

// Two cells side by side: a row of both is 32 bytes together on the screen, one store. Each
// lane holds eight rows of one cell, so one shuffle spreads the row of both.
template <bool gfni>
__attribute__((target("avx2"), always_inline)) inline void putPairAvx2(
    uint8_t* out, const uint8_t* left, const uint8_t* right, __m256i bit, __m256i colour) {
    const __m256i firstRow = _mm256_setr_epi8(0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 1, 1, 1, 1, 0, 0,
                                              0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 1, 1, 1, 1);
    for (int half = 0; half < 2; ++half) {
        __m256i rows = _mm256_inserti128_si256(
            _mm256_castsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(left) + half)),
            _mm_loadu_si128(reinterpret_cast<const __m128i*>(right) + half), 1);
        for (int r = 0; r < cellSide / 2; ++r, out += screenWidth) {
            __m256i spread = spreadFor<gfni>(
                _mm256_add_epi8(firstRow, _mm256_set1_epi8(char(2 * r))), bit, colour);
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(out),
                                dotsAvx2<gfni>(_mm256_shuffle_epi8(rows, spread), bit, colour));
        }
    }
}

// A run's cells all inside the clip area, its constants loaded once for all of them. Cells
// that meet go in pairs; the others two rows a step, their four glyph bytes spread one under
// each of its eight dots.
template <bool gfni>
__attribute__((target("avx2"))) void putRunAvx2(uint8_t* out, int step,
                                                const uint8_t* const* bitmaps, int count,
                                                int value) {
    const __m256i bit = dotBitsAvx2();
    const __m256i colour = _mm256_set1_epi8(char(value));
    const __m256i spread =
        spreadFor<gfni>(_mm256_setr_epi8(0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 1, 1, 1, 1, 2, 2, 2, 2,
                                         2, 2, 2, 2, 3, 3, 3, 3, 3, 3, 3, 3),
                        bit, colour);
    int i = 0;
    if (step == cellSide)
        for (; i + 1 < count; i += 2, out += 2 * cellSide)
            putPairAvx2<gfni>(out, bitmaps[i], bitmaps[i + 1], bit, colour);
    for (; i < count; ++i, out += step) {
        const uint8_t* bitmap = bitmaps[i];
        uint8_t* row = out;
        for (int r = 0; r < cellSide; r += 2, row += 2 * screenWidth) {
            int32_t fourBytes;
            std::memcpy(&fourBytes, bitmap + 2 * r, 4);
            __m256i dots = dotsAvx2<gfni>(_mm256_shuffle_epi8(_mm256_set1_epi32(fourBytes), spread),
                                          bit, colour);
            _mm_storeu_si128(reinterpret_cast<__m128i*>(row), _mm256_castsi256_si128(dots));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(row + screenWidth),
                             _mm256_extracti128_si256(dots, 1));
        }
    }
}
#endif

GlyphWay widestGlyphWay() {
#ifdef PELM_AVX2
    if (cpuHasAvx2()) return cpuHasGfni() ? GlyphWay::gfni : GlyphWay::avx2;
#endif
    return GlyphWay::table;
}

GlyphWay glyphWay = widestGlyphWay();

void putWholeRun(int x, int y, int step, const uint8_t* const* bitmaps, int count, int value) {
    uint8_t* out = screenState.pixels + y * screenWidth + x;
    switch (glyphWay) {
#ifdef PELM_AVX2
        case GlyphWay::gfni:
            putRunAvx2<true>(out, step, bitmaps, count, value);
            return;
        case GlyphWay::avx2:
            putRunAvx2<false>(out, step, bitmaps, count, value);
            return;
#endif
        default:
            for (int i = 0; i < count; ++i, out += step) putRowsByTable(out, bitmaps[i], value);
    }
}

// 1 to 16 bytes as two stores that may overlap: for so few, a call to memcpy costs more than
// the rest of a cut row.
void copyFew(uint8_t* to, const uint8_t* from, int count) {
    if (count >= 8) {
        uint64_t head, tail;
        std::memcpy(&head, from, 8);
        std::memcpy(&tail, from + count - 8, 8);
        std::memcpy(to, &head, 8);
        std::memcpy(to + count - 8, &tail, 8);
    } else if (count >= 4) {
        uint32_t head, tail;
        std::memcpy(&head, from, 4);
        std::memcpy(&tail, from + count - 4, 4);
        std::memcpy(to, &head, 4);
        std::memcpy(to + count - 4, &tail, 4);
    } else {
        for (int i = 0; i < count; ++i) to[i] = from[i];
    }
}

// A cell cut by the clip area, as on the right edge after a line of ASCII: each visible row is
// made whole, then its visible part copied.
void putCutCell(const ClipArea& clip, long long x, long long y, const uint8_t* bitmap, int value) {
    long long first = x < clip.left ? clip.left - x : 0;
    long long last = x + cellSide - 1 > clip.right ? clip.right - x : cellSide - 1;
    if (first > last) return;
    // Cut on the right of a line alone, as at the screen's edge, its rows are written whole.
    const bool wholeRows = y >= clip.top && y + cellSide - 1 <= clip.bottom;
    const bool covered = wholeRows && coverLine(int(y), int(x + first), int(x + last + 1));
    if (covered) noteInk(y, y + cellSide - 1);
    const uint64_t colour = eightOf(uint8_t(value));
    for (int r = 0; r < cellSide; ++r) {
        if (y + r < clip.top || y + r > clip.bottom) continue;
        uint64_t row[2] = {dotMask.masks[bitmap[2 * r]] & colour,
                           dotMask.masks[bitmap[2 * r + 1]] & colour};
        if (!covered) markInk(y + r, y + r);
        copyFew(screenState.pixels + (y + r) * screenWidth + x + first,
                reinterpret_cast<const uint8_t*>(row) + first, int(last - first + 1));
    }
}

// Whole cells over columns from..to - 1 of the rows from `top`: on the line being written
// where they can go on it, else in each waiting row's own span.
void coverCells(int top, int from, int to) {
    if (!coverLine(top, from, to)) coverRows(top, top + cellSide - 1, from, to);
}

// Cells all inside the clip area, put as one run.
void putInsideRun(long long x, long long y, int step, const uint8_t* const* bitmaps, int count,
                  int value) {
    long long lastX = x + (long long)(count - 1) * step;
    long long lowX = step < 0 ? lastX : x, highX = step < 0 ? x : lastX;
    // Cells that meet or overlap cover one span; wider steps leave gaps the cover must clear.
    if (step >= -cellSide && step <= cellSide)
        coverCells(int(y), int(lowX), int(highX) + cellSide);
    else
        for (int i = 0; i < count; ++i)
            coverCells(int(y), int(x) + i * step, int(x) + i * step + cellSide);
    putWholeRun(int(x), int(y), step, bitmaps, count, value);
    noteInk(y, y + cellSide - 1);
}

}  // namespace

void putGlyphCell(int left, int top, const uint8_t* bitmap, int value) {
    value &= 15;
    const viewporttype& v = screenState.viewport;
    ClipArea clip = clipArea();
    long long x = (long long)v.left + left, y = (long long)v.top + top;
    if (drawingTrace) drawingTrace->glyphCell(x, y, clip);
    if (x >= clip.left && y >= clip.top && x + cellSide - 1 <= clip.right &&
        y + cellSide - 1 <= clip.bottom)
        putInsideRun(x, y, 0, &bitmap, 1, value);
    else
        putCutCell(clip, x, y, bitmap, value);
}

// The cells inside the clip area go as one run, those it cuts one by one, as on the right
// edge after a line of ASCII. The inside ones follow each other, for the run goes one way, so
// drawing before them, them, and after them keeps the order of cells over each other.
void putGlyphCells(int left, int top, int step, const uint8_t* const* bitmaps, int count,
                   int value) {
    value &= 15;
    const viewporttype& v = screenState.viewport;
    ClipArea clip = clipArea();
    long long x = (long long)v.left + left, y = (long long)v.top + top;
    auto inside = [&](int i) {
        long long cellX = x + (long long)i * step;
        return cellX >= clip.left && cellX + cellSide - 1 <= clip.right;
    };
    int first = 0, end = 0;  // the cells inside: [first, end)
    if (!drawingTrace && y >= clip.top && y + cellSide - 1 <= clip.bottom) {
        while (first < count && !inside(first)) ++first;
        end = count;
        while (end > first && !inside(end - 1)) --end;
    }
    for (int i = 0; i < first; ++i) putGlyphCell(left + i * step, top, bitmaps[i], value);
    if (end > first)
        putInsideRun(x + (long long)first * step, y, step, bitmaps + first, end - first, value);
    for (int i = end; i < count; ++i) putGlyphCell(left + i * step, top, bitmaps[i], value);
}

GlyphWay useGlyphWay(GlyphWay way) {
    glyphWay = way < widestGlyphWay() ? way : widestGlyphWay();
    return glyphWay;
}
