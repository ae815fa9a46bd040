// One full default page of glyphs along the main loop's path (nextChar, drawGlyphRun,
// advanceGlyph), cached and through the font stream, and one full page of ASCII
// text, each against writing the same cells' pixels with memset; and a page of converted
// traditional text, which takes many of its glyphs from the second font, against a page of
// GB2312 text.
#include <benchmark/benchmark.h>
#include <iconv.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "core/document.h"
#include "core/settings.h"
#include "core/startup.h"
#include "core/state.h"
#include "pager/pageloop.h"
#include "platform/window.h"
#include "platform/testhooks.h"
#include "ratios.h"
#include "render/font.h"
#include "render/glyph.h"
#include "render/layout.h"

namespace {

// Default settings: 40 glyphs a line (x = 0 to 624), 28 lines (y = 2 to 461).
constexpr int glyphsPerLine = 40;
constexpr int linesPerPage = 28;
constexpr int pageGlyphs = glyphsPerLine * linesPerPage;

// A page and a little more of two-byte codes from rows first..last, then the end byte.
std::vector<uint8_t> codesFromRows(int first, int last) {
    std::vector<uint8_t> text;
    int lead = first, trail = 0xA1;
    while (text.size() < 2 * (pageGlyphs + 40)) {
        text.push_back(static_cast<uint8_t>(lead));
        text.push_back(static_cast<uint8_t>(trail));
        if (++trail == 0xFF) {
            trail = 0xA1;
            lead = lead == last ? first : lead + 1;
        }
    }
    text.push_back(endByte);
    return text;
}

// A page and a little more of every GBK code outside GB2312's rows (leads 0x81-0xA0): all of
// them drawn from the second font.
std::vector<uint8_t> codesOutsideGb2312() {
    std::vector<uint8_t> text;
    int lead = 0x81, trail = 0x40;
    while (text.size() < 2 * (pageGlyphs + 40)) {
        text.push_back(static_cast<uint8_t>(lead));
        text.push_back(static_cast<uint8_t>(trail));
        if (++trail == 0x7F) ++trail;
        if (trail == 0xFF) {
            trail = 0x40;
            lead = lead == 0xA0 ? 0x81 : lead + 1;
        }
    }
    text.push_back(endByte);
    return text;
}

// Traditional prose as conversion holds it: GB18030, where about a third of the characters
// lie outside GB2312. Repeated to a page and a little more.
std::vector<uint8_t> traditionalText() {
    static const char prose[] =
        "繁體中文是臺灣、香港與澳門通行的書寫系統。這段文字用來測量翻頁時繪製傳統漢字的速度，"
        "其中許多字在簡體字集裡沒有對應的編碼，必須從第二套字型讀取。讀者打開一本長篇小說，"
        "希望每一頁都能立刻顯示，不會因為字型不同而變慢。";
    iconv_t cd = iconv_open("GB18030", "UTF-8");
    std::vector<uint8_t> one(sizeof prose * 2);
    char* in = const_cast<char*>(prose);
    char* out = reinterpret_cast<char*>(one.data());
    size_t inLeft = sizeof prose - 1, outLeft = one.size();
    iconv(cd, &in, &inLeft, &out, &outLeft);
    iconv_close(cd);
    one.resize(one.size() - outLeft);
    std::vector<uint8_t> text;
    while (text.size() < 2 * (pageGlyphs + 40)) text.insert(text.end(), one.begin(), one.end());
    text.push_back(endByte);
    return text;
}

bool setUp() {
    static bool ready = [] {
        resetViewerState();
        forceHeadless(true);
        if (initgraph() < 0) return false;
        settings.fontPath = PELM_SHARE_DIR "/ziku";
        if (!loadFontCache() || !openFontStream()) return false;
        setbkcolor(settings.bkColor);
        setcolor(settings.fgColor);
        cleardevice();
        return true;
    }();
    return ready;
}

// The main loop's pass over every glyph of one page, from the page's first byte, a line's
// run of glyphs at a time. No line break may end the page here, so the page command loop is
// never entered.
void drawPage() {
    resetCursor();
    doc.textPos = 0;
    while (doc.textPos < 2 * pageGlyphs) {
        int32_t offset = nextChar();
        drawGlyphRun(offset, settings.fgColor);
        advanceGlyph();
    }
}

// `text` is two-byte codes only, so a page is 2 * pageGlyphs bytes.
void pageOfText(benchmark::State& state, std::vector<uint8_t> text, bool converted) {
    if (!setUp()) {
        state.SkipWithError("cannot start graphics or open the font");
        return;
    }
    doc.textBuf = text.data();
    doc.textSize = static_cast<int32_t>(text.size() - 1);
    doc.converted = converted;
    cursor.yLimit = 0xFFFF;
    drawPage();
    if (doc.textPos != 2 * pageGlyphs || cursor.curX != settings.leftMargin ||
        cursor.curY !=
            settings.topMargin + linesPerPage * (settings.glyphSize + settings.lineGap)) {
        state.SkipWithError("the page is not 40 x 28 glyphs");
        return;
    }
    for (auto _ : state) {
        drawPage();
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * pageGlyphs);
    doc.textBuf = nullptr;
    doc.converted = false;
}

void BM_PageCached(benchmark::State& state) {
    pageOfText(state, codesFromRows(0xB0, 0xD7), false);
}

void BM_PageUncached(benchmark::State& state) {
    pageOfText(state, codesFromRows(0xD9, 0xF7), false);
}

// The same GB2312 page as BM_PageCached, read by the decoder of converted documents.
void BM_PageConvertedGb2312(benchmark::State& state) {
    pageOfText(state, codesFromRows(0xB0, 0xD7), true);
}

void BM_PageTraditional(benchmark::State& state) {
    pageOfText(state, traditionalText(), true);
}

void BM_PageSecondFontOnly(benchmark::State& state) {
    pageOfText(state, codesOutsideGb2312(), true);
}

// The pixels alone: `perLine` cells of side x side dots on each of the page's lines, each
// cell row one memset of a size known when compiled, as the drawing's own stores are.
template <int side>
void memsetCells(benchmark::State& state, int perLine, int rowOffset) {
    if (!setUp()) {
        state.SkipWithError("cannot start graphics");
        return;
    }
    uint8_t* screen = const_cast<uint8_t*>(screenPixels());
    int colour = settings.fgColor;
    for (auto _ : state) {
        for (int line = 0; line < linesPerPage; ++line) {
            int y = settings.topMargin + line * (settings.glyphSize + settings.lineGap) + rowOffset;
            for (int column = 0; column < perLine; ++column)
                for (int row = 0; row < side; ++row)
                    std::memset(screen + (y + row) * screenWidth + column * side, colour, side);
        }
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * int64_t(perLine) * linesPerPage);
}

void BM_PageMemset(benchmark::State& state) {
    memsetCells<16>(state, glyphsPerLine, 0);
}

// ASCII: 80 cells a line (x = 0 to 632), the same 28 lines.
constexpr int asciiPerLine = 80;
constexpr int pageAscii = asciiPerLine * linesPerPage;

// English prose, a sixth of it spaces, as a page of it would be.
std::vector<uint8_t> asciiPage() {
    static const char prose[] =
        "The quick brown fox jumps over the lazy dog; pack my box with five dozen liquor jugs! "
        "Sphinx of black quartz, judge my vow (1234567890), said \"Mr. Jock\" at TV quiz. ";
    std::vector<uint8_t> text;
    for (int i = 0; i < pageAscii; ++i) text.push_back(uint8_t(prose[i % (sizeof prose - 1)]));
    text.push_back(endByte);
    return text;
}

// The decoder draws every ASCII byte itself: one nextChar draws the page up to the end byte.
void BM_AsciiPage(benchmark::State& state) {
    if (!setUp()) {
        state.SkipWithError("cannot start graphics or open the font");
        return;
    }
    std::vector<uint8_t> text = asciiPage();
    doc.textBuf = text.data();
    doc.textSize = static_cast<int32_t>(text.size() - 1);
    cursor.yLimit = 0xFFFF;
    for (auto _ : state) {
        resetCursor();
        doc.textPos = 0;
        nextChar();
        benchmark::ClobberMemory();
    }
    if (doc.textPos != pageAscii || cursor.curX != settings.leftMargin ||
        cursor.curY != settings.topMargin + linesPerPage * (settings.glyphSize + settings.lineGap))
        state.SkipWithError("the page is not 80 x 28 cells");
    state.SetItemsProcessed(state.iterations() * pageAscii);
    doc.textBuf = nullptr;
}

// The ASCII cells sit 4 rows down in their 16-row line.
void BM_AsciiMemset(benchmark::State& state) {
    memsetCells<8>(state, asciiPerLine, 4);
}

struct ProgramEnd {};

[[noreturn]] void endByThrow(int) {
    throw ProgramEnd{};
}

// A page turn as the user sees it: from a forward key at a full page, through the page
// command loop, the page's 1,120 glyphs and the next key wait. Runs of pageTurns keys over a
// document one page longer; the time is given per turn.
void BM_PageTurn(benchmark::State& state) {
    constexpr int pageTurns = 100;
    if (!setUp()) {
        state.SkipWithError("cannot start graphics or open the font");
        return;
    }
    std::vector<uint8_t> text;
    for (int page = 0; page <= pageTurns; ++page) {
        std::vector<uint8_t> one = codesFromRows(0xB0, 0xD7);
        text.insert(text.end(), one.begin(), one.begin() + 2 * pageGlyphs);
    }
    text.push_back(endByte);
    doc.textBuf = text.data();
    doc.textSize = static_cast<int32_t>(text.size() - 1);
    setExitHandler(endByThrow);
    const std::string keys(pageTurns, '\r');
    for (auto _ : state) {
        initgraph();
        useHeadlessKeys(keys);
        setUpDocumentScreen();
        doc.textPos = 0;
        auto start = std::chrono::steady_clock::now();
        try {
            runMainLoop();
        } catch (const ProgramEnd&) {
        }
        std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
        state.SetIterationTime(took.count() / pageTurns);
    }
    // The last wait ends the run before it records its page.
    if (pages.maxPage != pageTurns) state.SkipWithError("the document did not turn page by page");
    setExitHandler(nullptr);
    doc.textBuf = nullptr;
}

BENCHMARK(BM_PageMemset);
BENCHMARK(BM_PageCached);
BENCHMARK(BM_PageUncached);
BENCHMARK(BM_PageConvertedGb2312);
BENCHMARK(BM_PageTraditional);
BENCHMARK(BM_PageSecondFontOnly);
BENCHMARK(BM_AsciiMemset);
BENCHMARK(BM_AsciiPage);
// Each iteration turns 100 pages: a few dozen of them give a steady figure.
BENCHMARK(BM_PageTurn)->UseManualTime()->Iterations(30);

}  // namespace

int main(int argc, char** argv) {
    return runFigures(
        argc, argv,
        {{"page draw, cached / memset", "BM_PageCached", "BM_PageMemset", 4.0},
         {"page draw, font stream / cached", "BM_PageUncached", "BM_PageCached", 2.0},
         {"page draw, converted GB2312 / GB2312", "BM_PageConvertedGb2312", "BM_PageCached", 1.3},
         {"page draw, traditional / GB2312", "BM_PageTraditional", "BM_PageCached", 1.3},
         {"page draw, second font only / GB2312", "BM_PageSecondFontOnly", "BM_PageCached", 1.3},
         {"page turn / page draw, cached", "BM_PageTurn/iterations:30/manual_time", "BM_PageCached",
          1.3},
         {"ASCII page / memset", "BM_AsciiPage", "BM_AsciiMemset", 3.0}});
}
