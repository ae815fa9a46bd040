// The whole viewer with a font file of the input's own: short, odd-sized or empty fonts for
// the cache, the banner and the font stream.
#include "harness.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    runViewerInput(splitViewerInput(data, size, true));
    return 0;
}
