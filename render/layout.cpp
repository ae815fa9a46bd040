// The two character decoders (document and banner) and the line layout they share.
#include "render/layout.h"

#include <cctype>
#include <cstring>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

#include "core/document.h"
#include "core/output.h"
#include "core/settings.h"
#include "pager/keymap.h"
#include "pager/pageloop.h"
#include "platform/window.h"
#include "render/font.h"
#include "render/glyph.h"

TextCursor cursor;
CharEnd lastCharEnd;

constexpr int asciiCell = 8;
constexpr int asciiDrop = 4;  // centres the 8-pixel text in a 16-pixel line
constexpr int tabStep = 32;
constexpr int tabLimit = 608;
constexpr int lineWidth = 640;
constexpr int carriageReturn = 0x0D;
constexpr int lineFeed = 0x0A;
constexpr int tab = 0x09;

void resetCursor() {
    cursor.curX = settings.leftMargin;
    cursor.curY = settings.topMargin;
}

void newLine() {
    cursor.curX = settings.leftMargin;
    if (cursor.curY >= cursor.yLimit)
        pageCommandLoop();
    else
        cursor.curY = uint16_t(cursor.curY + settings.glyphSize + settings.lineGap);
}

// A glyph here or past it ends its line, as does a text cell at lastAsciiX.
static uint16_t lastGlyphX() {
    return uint16_t(lineWidth - settings.rightMargin - settings.glyphSize);
}

static uint16_t lastAsciiX() {
    return uint16_t(lineWidth - asciiCell - settings.rightMargin);
}

static void drawAscii(int c) {
    char oneCharText[2] = {char(c), 0};
    // Drawing coordinates are 16-bit signed, as they always were. On the quiet way to a
    // remembered page only the layout counts.
    if (!quietLayout.active)
        outtextxy(int16_t(cursor.curX), int16_t(uint16_t(cursor.curY + asciiDrop)), oneCharText);
    if (cursor.curX < lastAsciiX())
        cursor.curX = uint16_t(cursor.curX + asciiCell);
    else
        newLine();
}

static bool printable(int c) {
    return c >= 0x20 && c <= 0x7E;
}

// How many of the bytes from `p` on, at most `most`, are printable. Sixteen at a time where
// they lie before the end byte: a line of prose switches between letters and spaces too often
// for a test per byte to be guessed.
static int printableAhead(const uint8_t* p, int most) {
    int count = 0;
#ifdef __SSE2__
    const uint8_t* end = addOffset(doc.textBuf, doc.textSize);  // the end byte
    while (count < most && end - (p + count) >= 16) {
        __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + count));
        __m128i shown = _mm_and_si128(_mm_cmpgt_epi8(bytes, _mm_set1_epi8(0x1F)),
                                      _mm_cmplt_epi8(bytes, _mm_set1_epi8(0x7F)));
        unsigned notShown = ~unsigned(_mm_movemask_epi8(shown)) & 0xFFFF;
        if (notShown) {
            count += __builtin_ctz(notShown);
            return count < most ? count : most;
        }
        count += 16;
    }
    if (count >= most) return most;
#endif
    while (count < most && printable(p[count])) ++count;
    return count;
}

// How many of the printable bytes from `first` on go to outtextRun together, the first cell
// at firstX: the first, and each that starts short of the line's last cell. A run ends short
// of x 32768, where a lone cell's 16-bit coordinate would wrap and a run's would not.
static int asciiRunCount(const uint8_t* first, uint16_t firstX, uint16_t lastX) {
    constexpr int longestRun = 96;
    constexpr uint16_t wrapGuard = 0x8000 - 2 * asciiCell;
    const uint16_t stop = lastX < wrapGuard ? lastX : wrapGuard;
    // Each cell that starts short of the stop lets one more byte join.
    const unsigned room = firstX < stop ? (unsigned(stop - firstX) + asciiCell - 1) / asciiCell : 0;
    return 1 + printableAhead(first + 1, room < longestRun - 1 ? int(room) : longestRun - 1);
}

// `count` printable bytes from `text` on the cursor's line, the first cell at x. Drawing
// coordinates are 16-bit signed, as they always were.
static void drawTextRun(uint16_t x, const uint8_t* text, int count) {
    outtextLineRun(int16_t(x), int16_t(uint16_t(cursor.curY + asciiDrop)), int16_t(cursor.curY),
                   reinterpret_cast<const char*>(text), count);
}

// The printable byte just read and those that follow it on the same line go to outtextRun
// together, straight from the text: the same cells as one call each, for a fraction of the
// calls.
static void drawAsciiRun() {
    const uint8_t* first = unreadText() - 1;
    const uint16_t lastX = lastAsciiX();
    const uint16_t firstX = cursor.curX;
    const int count = asciiRunCount(first, firstX, lastX);
    const uint16_t x = uint16_t(firstX + (count - 1) * asciiCell);
    skipBytes(count - 1);
    // On the quiet way to a remembered page only the layout counts.
    if (!quietLayout.active) drawTextRun(firstX, first, count);
    if (x < lastX)
        cursor.curX = uint16_t(x + asciiCell);
    else
        newLine();
}

// The glyph offset of the two-byte code at `ahead` if it may join a run of a converted
// document: both bytes before the end, and no four-byte code. Negative where the code must go
// one by one.
static int32_t convertedRunCode(const uint8_t* ahead) {
    constexpr int32_t alone = -1;
    uint8_t lead = ahead[0];
    if (lead < 0x80 || lead == endByte) return alone;
    uint8_t trail = ahead[1];  // the end byte, at the latest
    if (trail == endByte || (trail >= 0x30 && trail <= 0x39)) return alone;
    return convertedPairOffset(lead, trail);
}

// What each code with a lead from 0x80 up does in a run of a document shown as it is: its
// glyph number in the cache, or a mark. One load where glyphOffset's arithmetic and the tests
// around it took three times the instructions, for every glyph of a book.
constexpr int16_t runEnds = -1;        // goes one by one: a trail of 0xFF, or no glyph
constexpr int16_t streamedJoins = -2;  // joins with its glyph read from the font file

struct RunCodes {
    int16_t number[(endByte - 0x80) * 256];  // lead 0x80-0xFE by trail 0x00-0xFF
};

static RunCodes buildRunCodes() {
    RunCodes codes;
    for (int lead = 0x80; lead < endByte; ++lead)
        for (int trail = 0; trail <= 0xFF; ++trail) {
            int32_t offset = glyphOffset(lead, trail);
            int16_t& number = codes.number[(lead - 0x80) * 256 + trail];
            if (trail == endByte || offset < 0)
                number = runEnds;
            else
                number = cachedGlyph(offset) ? int16_t(offset / glyphBytes) : streamedJoins;
        }
    return codes;
}

// Constant data, the same for every run, so no reset puts it back.
static const RunCodes runCodes = buildRunCodes();

struct GlyphRun {
    static constexpr int longest = 64;
    const uint8_t* bitmaps[longest];
    GlyphBitmap streamed[longest];  // glyphs read into the font's one buffer, kept apart
};

// A glyph read into the font's one buffer is kept apart from the next one.
static const uint8_t* readRunGlyph(GlyphRun& run, int at, int32_t offset) {
    const uint8_t* bitmap = fetchGlyph(offset);
    if (bitmap != font.glyphBuffer) return bitmap;
    std::memcpy(run.streamed[at], bitmap, glyphBytes);
    return run.streamed[at];
}

// The glyph at `offset` for place `at` of the run: where it lies in memory, else read. Laid
// out unseen, a glyph is not looked for at all: only that it joins counts.
template <bool shown = true>
[[gnu::always_inline]] static inline const uint8_t* runGlyph(GlyphRun& run, int at,
                                                             int32_t offset) {
    if constexpr (!shown) return font.cache;
    const uint8_t* held = glyphInMemory(offset);
    return held ? held : readRunGlyph(run, at, offset);
}

// Where a run's glyphs may go: one more joins while the last one's x is short of lastX and
// the next x stays from 0 to 32767, which with x from `lowest` on and short of `highest`
// is a single test.
struct RunPlaces {
    int lowest;
    unsigned span;  // highest - lowest, 0 where none may join
};

static RunPlaces runPlaces(int step, uint16_t lastX) {
    const int lowest = step < 0 ? -step : 0;
    const int wrap = 0x8000 - (step > 0 ? step : 0);
    const int highest = lastX < wrap ? lastX : wrap;
    return {lowest, highest > lowest ? unsigned(highest - lowest) : 0};
}

static bool placeAfter(const RunPlaces& places, int x) {
    return unsigned(x - places.lowest) < places.span;
}

// The glyph of the code at `ahead` where it may join a run as its next character, read
// into place `at` of the run where it comes from a font file; else nullptr: the code then
// goes the one-by-one way.
template <bool converted, bool shown>
static const uint8_t* joiningGlyph(GlyphRun& run, int at, const uint8_t* ahead) {
    if constexpr (converted) {
        int32_t offset = convertedRunCode(ahead);
        return offset < 0 ? nullptr : runGlyph<shown>(run, at, offset);
    }
    unsigned row = ahead[0] - 0x80u;
    if (row >= endByte - 0x80u) return nullptr;  // ASCII or the end byte; the trail is readable
    int number = runCodes.number[row * 256 + ahead[1]];
    if (number >= 0) return font.cache + number * glyphBytes;
    return number == runEnds ? nullptr : runGlyph<shown>(run, at, glyphOffset(ahead[0], ahead[1]));
}

// The codes that follow the glyph just read on its line, drawn with it in one call. A code
// joins only where one by one it would be drawn next on the same line with nothing in
// between, and its x stays short of 32768 so that no 16-bit coordinate wraps. `ahead` is the
// text after the first one. Gives how many glyphs there are in all, the last one's x in `x`.
template <bool converted, bool shown>
static int collectRun(GlyphRun& run, int step, int& x, const RunPlaces& places,
                      const uint8_t* ahead) {
    int count = 1;
    for (; count < GlyphRun::longest && placeAfter(places, x); ++count, x += step, ahead += 2) {
        const uint8_t* glyph = joiningGlyph<converted, shown>(run, count, ahead);
        if (!glyph) break;
        run.bitmaps[count] = glyph;
    }
    return count;
}

// What a line's runs are laid out by, from the settings, which no run can change.
struct LineLimits {
    int step;             // from one glyph to the next, modulo 65536 as the cursor moves
    RunPlaces places;     // where a run's glyphs may go
    uint16_t lastGlyphX;  // a glyph here or past it ends its line
    uint16_t lastAsciiX;  // and a text cell
};

static LineLimits lineLimits() {
    // A gap of 65534 is two dots back.
    const int step = int16_t(uint16_t(settings.glyphSize + settings.charGap));
    return {step, runPlaces(step, lastGlyphX()), lastGlyphX(), lastAsciiX()};
}

// After each run of glyphs, the printable run and the glyph that follow it on the same line,
// where one by one they would be drawn next: between short runs of glyphs and of text, a turn
// of the main loop for each run cost more than drawing it. The place in the text and the
// cursor stay in registers until the line's runs are drawn: read back from memory, each run
// waited for the last one's stores of them.
template <bool shown>
static void lineRuns(int32_t offset, int color) {
    GlyphRun run;
    const LineLimits limits = lineLimits();
    const uint8_t* ahead = unreadText();
    const uint8_t* first = runGlyph<shown>(run, 0, offset);
    int x = cursor.curX;
    for (;;) {
        run.bitmaps[0] = first;
        cursor.curX = uint16_t(x);
        const int count = doc.converted
                              ? collectRun<true, shown>(run, limits.step, x, limits.places, ahead)
                              : collectRun<false, shown>(run, limits.step, x, limits.places, ahead);
        ahead += 2 * (count - 1);
        if constexpr (shown) {
            if (count == 1)
                drawGlyph(first, color);
            else
                drawGlyphs(run.bitmaps, count, limits.step, color);
        }
        // The end byte at the latest, which is not printable.
        if (uint16_t(x) >= limits.lastGlyphX || !printable(ahead[0])) break;
        const uint16_t firstX = uint16_t(x + limits.step);
        const int cells = asciiRunCount(ahead, firstX, limits.lastAsciiX);
        const uint16_t lastX = uint16_t(firstX + (cells - 1) * asciiCell);
        if (lastX >= limits.lastAsciiX) break;
        first = doc.converted ? joiningGlyph<true, shown>(run, 0, ahead + cells)
                              : joiningGlyph<false, shown>(run, 0, ahead + cells);
        if (!first) break;
        if constexpr (shown) drawTextRun(firstX, ahead, cells);
        ahead += cells + 2;
        x = uint16_t(lastX + asciiCell);
    }
    skipBytes(int32_t(ahead - unreadText()));
    cursor.curX = uint16_t(x);
}

void drawGlyphRun(int32_t offset, int color) {
    lineRuns<true>(offset, color);
}

// On the quiet way to a remembered page, only where the line's runs end counts.
void layOutGlyphRun(int32_t offset) {
    lineRuns<false>(offset, 0);
}

// CR, LF and TAB move the cursor; every other control byte is dropped.
static void controlChar(int c) {
    if (c == lineFeed || c == carriageReturn) {
        newLine();
    } else if (c == tab) {
        if (cursor.curX > tabLimit)
            newLine();
        else
            cursor.curX = uint16_t(cursor.curX + tabStep);
    }
}

// The bytes after a lead byte of a converted document: a two-byte or a four-byte code.
static int32_t convertedCode(int lead) {
    int second = nextByte();
    lastCharEnd = CharEnd::cutCode;
    if (second == endOfText) return 0;
    if (second < 0x30 || second > 0x39) {
        lastCharEnd = CharEnd::glyph;
        return convertedPairOffset(lead, second);
    }
    int third = nextByte();
    if (third == endOfText) return 0;
    int fourth = nextByte();
    if (fourth == endOfText) return 0;
    lastCharEnd = CharEnd::glyph;
    return convertedQuadOffset(lead, second, third, fourth);
}

static bool nextIsLeadByte() {
    uint8_t next = *addOffset(doc.textBuf, doc.textPos);
    return next >= 0x80 && next != endByte;
}

// Converted text holds whole codes only, and a CR must not eat the lead byte of one: that
// would turn the rest of the code into other characters.
static int32_t nextConvertedChar() {
    lastCharEnd = CharEnd::textEnd;
    while (!atEnd()) {
        int c = nextByte();
        if (c == carriageReturn && !nextIsLeadByte()) nextByte();
        if (c >= 0x80) return convertedCode(c);
        if (printable(c))
            drawAsciiRun();
        else
            controlChar(c);
    }
    return 0;
}

int32_t nextChar() {
    if (doc.converted) return nextConvertedChar();
    int lead = 0, trail = 0;
    bool found = false;
    lastCharEnd = CharEnd::textEnd;
    while (!found && !atEnd()) {
        int c = nextByte();
        // CR eats the byte after it, whatever it is: CR LF is one break, CR x loses the x.
        if (c == carriageReturn) nextByte();
        if (c >= 0x80) {
            lead = c;
            trail = nextByte();  // no test of any kind: a lead swallows CR, LF and ASCII
            found = true;
            lastCharEnd = trail == endOfText ? CharEnd::cutCode : CharEnd::glyph;
        } else if (printable(c)) {
            drawAsciiRun();
        } else {
            controlChar(c);
        }
    }
    return glyphOffset(lead, trail);
}

// A read error ends the banner as its end does; the error indicator alone would never stop it.
bool bannerEnded(FILE* fpDef) {
    return std::feof(fpDef) || std::ferror(fpDef);
}

// The banner's twin: fgetc's bytes taken as signed chars, so 0xFF and end of file are the same
// -1, which is neither printable nor a control byte and stands for the code 0xA1A1.
int32_t streamNextChar(FILE* fpDef) {
    int lead = 0, trail = 0;
    bool found = false;
    while (!found && !bannerEnded(fpDef)) {
        int c = static_cast<signed char>(std::fgetc(fpDef));
        if (c == carriageReturn) std::fgetc(fpDef);
        if (c < -1) {
            lead = c;
            trail = std::fgetc(fpDef);
            found = true;
        } else if (c >= 0x20 && c <= 0x7E) {
            drawAscii(c);
        } else if (c >= 0 && std::iscntrl(c)) {
            controlChar(c);
        } else {
            lead = 0xA1;
            trail = 0xA1;
        }
    }
    return glyphOffset(lead, trail);
}

// The right limit is tested at the cell just drawn, so the last glyph of a line may reach
// past the margin.
static void stepPastGlyph() {
    if (cursor.curX < lastGlyphX())
        cursor.curX = uint16_t(cursor.curX + settings.glyphSize + settings.charGap);
    else
        newLine();
}

void advanceGlyph() {
    stepPastGlyph();
    if (atEnd()) {
        beep();
        pageCommandLoop();
    }
}

void streamAdvanceGlyph(FILE* fpDef) {
    stepPastGlyph();
    if (bannerEnded(fpDef)) {
        beep();
        waitForKey();
    }
}
