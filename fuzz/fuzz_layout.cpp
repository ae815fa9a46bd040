// The decoder and the line layout on a document in memory under arbitrary margins, pitch and
// gaps, paged forward and back and redrawn by the layout commands.
#include <cstring>
#include <string>

#include "core/document.h"
#include "core/settings.h"
#include "core/startup.h"
#include "harness.h"
#include "platform/files.h"
#include "platform/window.h"
#include "platform/testhooks.h"
#include "render/font.h"

namespace {

// Paging and layout commands only: no chooser, no quit.
constexpr char layoutKeys[] = "\rbtecrlhz?\x0c\x12\x1a\x08\x03 123456789";

struct LayoutInput {
    uint16_t numbers[7];  // glyphSize, leftMargin, topMargin, rightMargin, bottomMargin, charGap,
                          // lineGap
    uint8_t colours;
    std::string keys;
    std::string_view document;
};

void runLayout(void* context) {
    auto* input = static_cast<LayoutInput*>(context);
    uint16_t* fields[7] = {&settings.glyphSize,   &settings.leftMargin,   &settings.topMargin,
                           &settings.rightMargin, &settings.bottomMargin, &settings.charGap,
                           &settings.lineGap};
    if (initgraph() < 0 || !loadFontCache()) return;
    for (int i = 0; i < 7; ++i) *fields[i] = input->numbers[i];
    settings.bkColor = input->colours >> 4;
    settings.fgColor = input->colours & 15;
    setUpDocumentScreen();
    if (!openFontStream()) return;
    int handle = openReadOnly("layout.txt");
    if (handle < 0 || !(doc.textBuf = loadText(handle))) return;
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
    for (char key : parts[0].substr(0, 200))
        input.keys += layoutKeys[uint8_t(key) % (sizeof layoutKeys - 1)];
    input.document = parts[1];
    clearScratchFolder();
    writeFile("layout.txt", input.document);
    runInFolder(runLayout, &input);
    return 0;
}
