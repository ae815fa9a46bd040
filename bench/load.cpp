// Loading: loadText of a large file against one plain read() of it, and the UTF-8 conversion
// on load against the raw load. The files are named by PELM_BENCH_LOAD_FILE (256 MB) and
// PELM_BENCH_UTF8_FILE (32 MB of UTF-8 text); bench/run-all writes them.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "core/document.h"
#include "core/encoding.h"
#include "platform/files.h"
#include "ratios.h"

namespace {

const char* fileFromEnvironment(benchmark::State& state, const char* variable) {
    const char* path = std::getenv(variable);
    struct stat info;
    if (!path || stat(path, &info) != 0) {
        state.SkipWithError((std::string(variable) + " names no file").c_str());
        return nullptr;
    }
    return path;
}

// The peer: the file's bytes in fresh memory with one read().
void plainRead(benchmark::State& state, const char* variable) {
    const char* path = fileFromEnvironment(state, variable);
    if (!path) return;
    for (auto _ : state) {
        int fd = open(path, O_RDONLY);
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

void rawLoad(benchmark::State& state, const char* variable) {
    const char* path = fileFromEnvironment(state, variable);
    if (!path) return;
    for (auto _ : state) {
        doc.textBuf = loadText(openReadOnly(path));
        if (!doc.textBuf) {
            state.SkipWithError("loadText failed");
            return;
        }
        benchmark::DoNotOptimize(doc.textBuf);
        freeText();
    }
}

void BM_LoadPlainRead(benchmark::State& state) {
    plainRead(state, "PELM_BENCH_LOAD_FILE");
}

void BM_LoadText(benchmark::State& state) {
    rawLoad(state, "PELM_BENCH_LOAD_FILE");
}

void BM_LoadUtf8Raw(benchmark::State& state) {
    rawLoad(state, "PELM_BENCH_UTF8_FILE");
}

// What pelm does with a UTF-8 document under PELM_ENCODING=auto: load, detect, convert.
void BM_LoadUtf8Decoded(benchmark::State& state) {
    const char* path = fileFromEnvironment(state, "PELM_BENCH_UTF8_FILE");
    if (!path) return;
    unsetenv("PELM_ENCODING");
    for (auto _ : state) {
        uint8_t* block = loadText(openReadOnly(path));
        int32_t size = doc.textSize;
        doc.textBuf = block ? decodeDocument(block, &size) : nullptr;
        if (!doc.textBuf) {
            state.SkipWithError("loading or converting failed");
            return;
        }
        doc.textSize = size;
        benchmark::DoNotOptimize(doc.textBuf);
        freeText();
    }
}

BENCHMARK(BM_LoadPlainRead)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadText)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadUtf8Raw)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadUtf8Decoded)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    return runFigures(
        argc, argv,
        {{"load 256 MB, loadText / read()", "BM_LoadText", "BM_LoadPlainRead", 1.15},
         {"load 32 MB UTF-8, decoded / raw", "BM_LoadUtf8Decoded", "BM_LoadUtf8Raw", 2.0}});
}
