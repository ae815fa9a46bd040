// Reopening a book at page 1,000: the quiet layout from the start up to the remembered page
// and that page drawn, against paging there by hand with 999 forward keys. The book is named
// by PELM_BENCH_BOOK_FILE (a few MB of novel-like text); bench/run-all writes it.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <string>

#include "core/document.h"
#include "core/settings.h"
#include "core/startup.h"
#include "core/state.h"
#include "pager/pageloop.h"
#include "platform/files.h"
#include "platform/testhooks.h"
#include "platform/window.h"
#include "ratios.h"
#include "render/font.h"

namespace {

constexpr int32_t targetPage = 1000;

struct ProgramEnd {};

[[noreturn]] void endByThrow(int) {
    throw ProgramEnd{};
}

// The book in memory with the font and the default settings; false when it cannot be had.
bool setUp(benchmark::State& state) {
    static const char* problem = []() -> const char* {
        const char* path = std::getenv("PELM_BENCH_BOOK_FILE");
        if (!path) return "PELM_BENCH_BOOK_FILE names no file";
        resetViewerState();
        forceHeadless(true);
        setenv("PELM_RESUME", "off", 1);
        int handle = openReadOnly(path);
        if (handle < 0 || !(doc.textBuf = loadText(handle))) return "cannot load the book";
        settings.fontPath = PELM_SHARE_DIR "/ziku";
        if (initgraph() < 0 || !loadFontCache() || !openFontStream())
            return "cannot start graphics or open the font";
        setExitHandler(endByThrow);
        return nullptr;
    }();
    if (problem) state.SkipWithError(problem);
    return !problem;
}

// The main loop over the book from its start, `keys` typed at its waits, until the keys run
// out at a wait. Seconds taken.
double pageFromStart(const std::string& keys, int32_t resumeAt) {
    initgraph();
    useHeadlessKeys(keys);
    setUpDocumentScreen();
    doc.textPos = 0;
    layOutQuietlyTo(resumeAt);
    auto start = std::chrono::steady_clock::now();
    try {
        runMainLoop();
    } catch (const ProgramEnd&) {
    }
    std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
    return took.count();
}

// Where page 1,000 begins, found once by paging there.
int32_t targetOffset() {
    static int32_t offset = [] {
        pageFromStart(std::string(targetPage - 1, '\r'), 0);
        return pages.curPage == targetPage ? pages.pageStart[targetPage] : -1;
    }();
    return offset;
}

void BM_PageByHandTo1000(benchmark::State& state) {
    if (!setUp(state)) return;
    if (targetOffset() < 0) {
        state.SkipWithError("the book has fewer than 1,000 pages");
        return;
    }
    const std::string keys(targetPage - 1, '\r');
    for (auto _ : state) state.SetIterationTime(pageFromStart(keys, 0));
    if (pages.curPage != targetPage) state.SkipWithError("paging did not reach page 1,000");
}

void BM_ReopenAt1000(benchmark::State& state) {
    if (!setUp(state)) return;
    const int32_t offset = targetOffset();
    if (offset < 0) {
        state.SkipWithError("the book has fewer than 1,000 pages");
        return;
    }
    for (auto _ : state) state.SetIterationTime(pageFromStart("", offset));
    if (pages.curPage != targetPage || pages.maxPage != targetPage ||
        doc.textPos <= pages.pageStart[targetPage])
        state.SkipWithError("the reopening did not show page 1,000");
}

BENCHMARK(BM_PageByHandTo1000)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK(BM_ReopenAt1000)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);

}  // namespace

int main(int argc, char** argv) {
    return runFigures(
        argc, argv,
        {{"reopen at page 1,000 / paging there", "BM_ReopenAt1000/iterations:20/manual_time",
          "BM_PageByHandTo1000/iterations:20/manual_time", 1.0}});
}
