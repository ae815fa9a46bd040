// Loading: loadText of a large file against one plain read() of it, and each encoding's
// load under PELM_ENCODING=auto (load, detect, convert) against the raw load of the same
// file. PELM_BENCH_LOAD_FILE names the 256 MB file, PELM_BENCH_DATA the folder of the 32 MB
// texts (gb2312-32m.txt, book-32m.txt, gbk-32m.txt, utf8-32m.txt, big5-32m.txt,
// utf16-32m.txt); bench/run-all writes them.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "core/charmaps.h"
#include "core/document.h"
#include "core/encoding.h"
#include "platform/files.h"
#include "ratios.h"

namespace {

std::string fileFromEnvironment(benchmark::State& state, const char* variable,
                                const char* name = nullptr) {
    const char* value = std::getenv(variable);
    std::string path = value ? value : "";
    if (value && name) path += std::string("/") + name;
    struct stat info;
    if (!value || stat(path.c_str(), &info) != 0) {
        state.SkipWithError((std::string(variable) + " names no file " + path).c_str());
        return "";
    }
    return path;
}

// The peer: the file's bytes in fresh memory with one read().
void BM_LoadPlainRead(benchmark::State& state) {
    std::string path = fileFromEnvironment(state, "PELM_BENCH_LOAD_FILE");
    if (path.empty()) return;
    for (auto _ : state) {
        int fd = open(path.c_str(), O_RDONLY);
        struct stat info;
        fstat(fd, &info);
        auto* block = static_cast<uint8_t*>(std::malloc(info.st_size + 1));
        ssize_t got = read(fd, block, info.st_size);
        block[info.st_size] = endByte;
        close(fd);
        benchmark::DoNotOptimize(got);
        benchmark::DoNotOptimize(block);
        std::free(block);
    }
}

void load(benchmark::State& state, const std::string& path, bool decode) {
    for (auto _ : state) {
        uint8_t* block = loadText(openReadOnly(path.c_str()));
        int32_t size = doc.textSize;
        doc.textBuf = block && decode ? decodeDocument(block, &size) : block;
        if (!doc.textBuf) {
            state.SkipWithError("loading or converting failed");
            return;
        }
        doc.textSize = size;
        benchmark::DoNotOptimize(doc.textBuf);
        freeText();
    }
}

void BM_LoadText(benchmark::State& state) {
    std::string path = fileFromEnvironment(state, "PELM_BENCH_LOAD_FILE");
    if (!path.empty()) load(state, path, false);
}

// One 32 MB text: raw (range 0) or under auto (range 1).
void BM_Load32(benchmark::State& state, const char* name) {
    std::string path = fileFromEnvironment(state, "PELM_BENCH_DATA", name);
    if (path.empty()) return;
    unsetenv("PELM_ENCODING");
    load(state, path, state.range(0) == 1);
}

// What the first converted document of a run pays once: every table filled from iconv.
void BM_FillTables(benchmark::State& state) {
    for (auto _ : state) {
        charMaps.unicodeReady = charMaps.gbReady = charMaps.big5Ready = false;
        bool ready = prepareUnicodeMap() && prepareGbMaps() && prepareBig5Map();
        if (!ready) state.SkipWithError("iconv lacks an encoding");
    }
}

BENCHMARK(BM_LoadPlainRead)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadText)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Load32, gb2312, "gb2312-32m.txt")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Load32, book, "book-32m.txt")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Load32, gbk, "gbk-32m.txt")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Load32, utf8, "utf8-32m.txt")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Load32, big5, "big5-32m.txt")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Load32, utf16, "utf16-32m.txt")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FillTables)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    return runFigures(
        argc, argv,
        {{"load 256 MB, loadText / read()", "BM_LoadText", "BM_LoadPlainRead", 1.15},
         {"load 32 MB GB2312, auto / raw", "BM_Load32/gb2312/1", "BM_Load32/gb2312/0", 1.5},
         {"load 32 MB book (GB2312, 45 % ASCII), auto / raw", "BM_Load32/book/1",
          "BM_Load32/book/0", 1.5},
         {"load 32 MB GBK, auto / raw", "BM_Load32/gbk/1", "BM_Load32/gbk/0", 1.5},
         {"load 32 MB UTF-8, auto / raw", "BM_Load32/utf8/1", "BM_Load32/utf8/0", 2.5},
         {"load 32 MB Big5, auto / raw", "BM_Load32/big5/1", "BM_Load32/big5/0", 2.5},
         {"load 32 MB UTF-16, auto / raw", "BM_Load32/utf16/1", "BM_Load32/utf16/0", 2.5},
         {"filling every table / raw 32 MB load", "BM_FillTables", "BM_Load32/gb2312/0", 0.25}});
}
