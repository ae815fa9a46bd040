// The configuration reader on arbitrary bytes, through a memory stream.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/settings.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    resetSettings();
    // Read-only, so fmemopen never writes to libFuzzer's bytes. It refuses an empty buffer;
    // /dev/null is the same empty file.
    FILE* fpConfig =
        size ? fmemopen(const_cast<uint8_t*>(data), size, "r") : std::fopen("/dev/null", "r");
    if (!fpConfig) return 0;
    readConfig(fpConfig);
    std::fclose(fpConfig);
    // The path read must stay inside its buffer, NUL included.
    if (settings.fontPath == fontPathBuffer &&
        !std::memchr(fontPathBuffer, '\0', sizeof fontPathBuffer))
        std::abort();
    return 0;
}
