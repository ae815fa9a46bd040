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

static void drawAscii(int c) {
    char oneCharText[2] = {char(c), 0};
    // Drawing coordinates are 16-bit signed, as they always were. On the quiet way to a
    // remembered page only the layout counts.
    if (!quietLayout.active)
        outtextxy(int16_t(cursor.curX), int16_t(uint16_t(cursor.curY + asciiDrop)), oneCharText);
    if (cursor.curX < uint16_t(lineWidth - asciiCell - settings.rightMargin))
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

// The printable byte just read and those that follow it on the same line go to outtextRun
// together, straight from the text: the same cells as one call each, for a fraction of the
// calls. A run ends short of x 32768, where a lone cell's 16-bit coordinate would wrap and a
// run's would not.
static void drawAsciiRun() {
    constexpr int longestRun = 96;
    constexpr uint16_t wrapGuard = 0x8000 - 2 * asciiCell;
    const uint8_t* ahead = unreadText();
    const uint16_t lastX = uint16_t(lineWidth - asciiCell - settings.rightMargin);
    const uint16_t stop = lastX < wrapGuard ? lastX : wrapGuard;
    const uint16_t firstX = cursor.curX;
    // Each cell that starts short of the stop lets one more byte join.
    const int room = firstX < stop ? (stop - firstX + asciiCell - 1) / asciiCell : 0;
    const int count = 1 + printableAhead(ahead, room < longestRun - 1 ? room : longestRun - 1);
    const uint16_t x = uint16_t(firstX + (count - 1) * asciiCell);
    skipBytes(count - 1);
    // On the quiet way to a remembered page only the layout counts.
    if (!quietLayout.active)
        outtextRun(int16_t(firstX), int16_t(uint16_t(cursor.curY + asciiDrop)),
                   reinterpret_cast<const char*>(ahead - 1), count);
    if (x < lastX)
        cursor.curX = uint16_t(x + asciiCell);
    else
        newLine();
}

// The glyph offset of the two-byte code at `ahead` if it may join a run: both bytes before
// the end, and no four-byte code. Negative where the code must go one by one.
template <bool converted>
static int32_t runCode(const uint8_t* ahead) {
    constexpr int32_t alone = -1;
    uint8_t lead = ahead[0];
    if (lead < 0x80 || lead == endByte) return alone;
    uint8_t trail = ahead[1];  // the end byte, at the latest
    if (trail == endByte) return alone;
    if constexpr (converted) {
        if (trail >= 0x30 && trail <= 0x39) return alone;
        return convertedPairOffset(lead, trail);
    } else {
        int32_t offset = glyphOffset(lead, trail);
        return offset < 0 ? alone : offset;  // fetchGlyph's empty cell; rare
    }
}

struct GlyphRun {
    static constexpr int longest = 64;
    const uint8_t* bitmaps[longest];
    GlyphBitmap streamed[longest];  // glyphs read into the font's one buffer, kept apart
};

// A streamed glyph leaves the font's buffer for the next one.
static const uint8_t* keptGlyph(GlyphRun& run, int at, const uint8_t* bitmap) {
    if (bitmap != font.glyphBuffer) return bitmap;
    std::memcpy(run.streamed[at], bitmap, glyphBytes);
    return run.streamed[at];
}

// The codes that follow the glyph just read on its line, drawn with it in one call. A code
// joins only where one by one it would be drawn next on the same line with nothing in
// between, and its x stays short of 32768 so that no 16-bit coordinate wraps. Gives the
// glyphs, the last one's x in `x`.
template <bool converted>
static int collectRun(GlyphRun& run, int step, uint16_t& x) {
    const uint16_t lastX = uint16_t(lineWidth - settings.rightMargin - settings.glyphSize);
    const uint8_t* ahead = unreadText();
    int count = 1;
    if (x >= 0x8000) return count;
    while (count < GlyphRun::longest && x < lastX) {
        int32_t offset = runCode<converted>(ahead);
        int nextX = x + step;
        if (offset < 0 || nextX < 0 || nextX >= 0x8000) break;
        const uint8_t* cached = cachedGlyph(offset);
        run.bitmaps[count] = cached ? cached : keptGlyph(run, count, fetchGlyph(offset));
        ++count;
        x = uint16_t(nextX);
        ahead += 2;
    }
    return count;
}

void drawGlyphRun(int32_t offset, int color) {
    GlyphRun run;
    run.bitmaps[0] = keptGlyph(run, 0, fetchGlyph(offset));
    // Modulo 65536 as the cursor moves: a gap of 65534 is two dots back.
    const int step = int16_t(uint16_t(settings.glyphSize + settings.charGap));
    uint16_t x = cursor.curX;
    int count = doc.converted ? collectRun<true>(run, step, x) : collectRun<false>(run, step, x);
    if (count == 1) {
        drawGlyph(run.bitmaps[0], color);
        return;
    }
    skipBytes(2 * (count - 1));
    drawGlyphs(run.bitmaps, count, step, color);
    cursor.curX = x;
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
    if (cursor.curX < uint16_t(lineWidth - settings.rightMargin - settings.glyphSize))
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
