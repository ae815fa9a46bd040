// The whole viewer in process, from start-up to its end: document, banner, config and keys
// from one input, in a scratch folder with a few other files for the chooser.
#include "harness.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    runViewerInput(splitViewerInput(data, size, false));
    return 0;
}
