// Shared by the fuzz targets: the scratch folder, the split of one input into files and keys,
// and one in-process run of the viewer that ends in a return.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// The parts of an input are separated by these two bytes (unit separators: a document or a
// banner that needs them loses nothing, since pelm drops control bytes).
constexpr std::string_view partSeparator = "\x1f\x1f";

// First byte of a viewer input: which start-up situation the run meets.
enum ViewerFlag : uint8_t {
    withConfig = 0x01,        // write the config
    configArgument = 0x02,    // the config is the second argument, not ./config
    withoutBanner = 0x04,     // no pelm.def anywhere
    missingDocument = 0x08,   // the first argument names no file
    noArguments = 0x10,       // pelm alone
    caseTwin = 0x20,          // a name equal to the document's but for case sits beside it
    manyFiles = 0x40,         // more names than the chooser shows and lists
    configMissingArg = 0x80,  // a second argument that names no file
};

struct ViewerInput {
    uint8_t flags = 0;
    uint8_t choices = 0;  // bits 0-2 PELM_ENCODING, bits 3-4 the document's name
    std::string_view document, banner, config, keys, font;
    bool hasFont = false;  // the font part replaces the bundled ziku
};

// flags, choices, then document, banner, config and keys split at partSeparator; with
// `withFont`, everything after the fourth separator is the font file.
ViewerInput splitViewerInput(const uint8_t* data, size_t size, bool withFont);

// Builds the scratch folder for `input` afresh and runs pelm in it; the exit status.
int runViewerInput(const ViewerInput& input);

// Runs `body` from a clean state; the exit status it ended with (or -1 when it returned).
// `detach`, when given, runs before the state is reset, to take back what the run borrowed.
int runInProcess(void (*body)(void*), void* context, void (*detach)());
// The same with the scratch folder as the current folder.
int runInFolder(void (*body)(void*), void* context);

// The scratch folder's path and the bundled font's.
const std::string& scratchFolder();
const char* bundledFont();

// Writes `bytes` as the scratch folder's file `name`.
void writeFile(const std::string& name, std::string_view bytes);

std::vector<std::string_view> splitParts(std::string_view input, size_t maxParts);
