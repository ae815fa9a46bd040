// The decoder and the line layout on a document in memory under arbitrary margins, pitch and
// gaps, paged forward and back and redrawn by the layout commands.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "core/document.h"
#include "core/settings.h"
#include "core/startup.h"
#include "harness.h"
#include "platform/window.h"
#include "platform/testhooks.h"
#include "render/font.h"

namespace {

// Paging and layout commands only: no chooser, no quit, and no help window, which lays out
// nothing and is the viewer targets' to try.
constexpr char layoutKeys[] = "\rbtecrlhz\x0c\x12\x1a\x08\x03 123456789";

struct LayoutInput {
    uint16_t numbers[7];  // glyphSize, leftMargin, topMargin, rightMargin, bottomMargin, charGap,
                          // lineGap
    uint8_t colours;
    std::string keys;
    std::string_view document;
};

// The bundled font, read once: the cache is copied from it and the stream lent to each run,
// so a run touches no file.
struct SharedFont {
    std::string bytes;
    FontStream stream;
};

SharedFont& sharedFont() {
    static SharedFont shared = [] {
        SharedFont s;
        if (FILE* file = std::fopen(bundledFont(), "rb")) {
            char chunk[65536];
            size_t got;
            while ((got = std::fread(chunk, 1, sizeof chunk, file)) > 0) s.bytes.append(chunk, got);
            std::fclose(file);
        }
        s.stream = FontStream{reinterpret_cast<uint8_t*>(s.bytes.data()),
                              static_cast<long long>(s.bytes.size()), 0, -1};
        return s;
    }();
    return shared;
}

void lendFont() {
    SharedFont& shared = sharedFont();
    size_t cached = std::min(shared.bytes.size(), size_t(fontCacheSize));
    std::memcpy(font.cache, shared.bytes.data(), cached);
    shared.stream.position = 0;
    font.fontStream = &shared.stream;
}

void takeBackFont() {
    font.fontStream = nullptr;
}

// The document as loadText leaves it: the bytes, then the end byte.
uint8_t* documentBlock(std::string_view text) {
    auto* block = static_cast<uint8_t*>(std::malloc(text.size() + 1));
    if (!text.empty()) std::memcpy(block, text.data(), text.size());
    block[text.size()] = endByte;
    doc.textSize = static_cast<int32_t>(text.size());
    return block;
}

void runLayout(void* context) {
    auto* input = static_cast<LayoutInput*>(context);
    uint16_t* fields[7] = {&settings.glyphSize,   &settings.leftMargin,   &settings.topMargin,
                           &settings.rightMargin, &settings.bottomMargin, &settings.charGap,
                           &settings.lineGap};
    if (initgraph() < 0) return;
    lendFont();
    for (int i = 0; i < 7; ++i) *fields[i] = input->numbers[i];
    settings.bkColor = input->colours >> 4;
    settings.fgColor = input->colours & 15;
    setUpDocumentScreen();
    doc.textBuf = documentBlock(input->document);
    doc.textPos = 0;
    useHeadlessKeys(input->keys);
    runMainLoop();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    LayoutInput input{};
    std::string_view rest(reinterpret_cast<const char*>(data), size);
    if (rest.size() < sizeof input.numbers + 1) return 0;
    for (int i = 0; i < 7; ++i)
        input.numbers[i] =
            static_cast<uint16_t>(uint8_t(rest[2 * i]) | uint8_t(rest[2 * i + 1]) << 8);
    input.colours = static_cast<uint8_t>(rest[14]);
    rest.remove_prefix(15);
    std::vector<std::string_view> parts = splitParts(rest, 2);
    // Each key redraws a page and clears 300 KB, most of a run's cost. 16 still page past
    // the end and back under any layout change; many short runs find more than few long ones.
    for (char key : parts[0].substr(0, 16))
        input.keys += layoutKeys[uint8_t(key) % (sizeof layoutKeys - 1)];
    input.document = parts[1];
    runInProcess(runLayout, &input, takeBackFont);
    return 0;
}
