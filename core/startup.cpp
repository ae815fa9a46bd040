// Start-up in its fixed order, the banner, the main loop and the reload of a chosen file.
#include "core/startup.h"

#include <cstdio>

#include "chooser/chooser.h"
#include "core/cli.h"
#include "core/document.h"
#include "core/encoding.h"
#include "core/output.h"
#include "core/positions.h"
#include "core/settings.h"
#include "pager/pageloop.h"
#include "platform/files.h"
#include "platform/window.h"
#include "render/font.h"
#include "render/glyph.h"
#include "render/layout.h"

ReloadRequest reload;

// The banner and configuration streams stay open until the program ends.
struct StartupFiles {
    FILE* fpDef;     // the banner "pelm.def"
    FILE* fpConfig;  // the configuration file; null when none was found
};

static StartupFiles startupFiles;

constexpr int bannerColor = RED;

// loadText and the conversion to GB2312; nullptr when the text cannot be held.
static uint8_t* loadDocument(int handle) {
    uint8_t* block = loadText(handle);
    if (!block) return nullptr;
    int32_t size = doc.textSize;
    block = decodeDocument(block, &size);
    if (block) doc.textSize = size;
    nameEncoding(doc.converted ? doc.encodingName : nullptr);
    return block;
}

// Makes the file behind `handle` the document, read from its start; a text too large to hold
// ends pelm with status 1.
static void openAsDocument(int handle, const char* fileName) {
    identifyDocument(handle, fileName);
    doc.textBuf = loadDocument(handle);
    if (!doc.textBuf) reportTooLarge(fileName);
    doc.textPos = 0;
    doc.fileName = fileName;
}

// Read only: nothing is ever written to it, so a file the user may only read still gives its
// settings. Text mode is readConfig's own affair.
static FILE* openConfig(int argc, char** argv) {
    FILE* fpConfig = argc > 2 ? openReadStream(argv[2], "r") : nullptr;
    if (!fpConfig) fpConfig = openReadStream("config", "r");
    return fpConfig;
}

static void startGraphics() {
    if (initgraph() < 0) {
        std::fprintf(stderr,
                     "pelm: cannot open a window: %s; set PELM_VIDEO=headless to run without one\n",
                     graphErrorMessage());
        exitProgram(1);
    }
    setbkcolor(settings.bkColor);
}

static void drawBanner(FILE* fpDef) {
    while (!bannerEnded(fpDef)) {
        int32_t offset = streamNextChar(fpDef);
        drawGlyph(bannerGlyph(offset), bannerColor);
        streamAdvanceGlyph(fpDef);
    }
}

// The arguments and the text file's handle.
static int openDocumentFile(int argc, char** argv) {
    if (argc < 2) {
        std::printf("Usage: pelm filename.filetype\n");
        exitProgram(1);
    }
    files.curFileName = argv[1];
    int handle = openTextOrPipe(argv[1]);
    if (handle < 0) {
        std::printf("Error opening %s.\n", argv[1]);
        exitProgram(1);
    }
    return handle;
}

static void openBanner(int documentHandle) {
    startupFiles.fpDef = openPackageFile("pelm.def", "rb");
    if (!startupFiles.fpDef) {
        closeHandle(documentHandle);
        std::printf("pelm.def is missing, package not complete.\n");
        exitProgram(1);
    }
}

// The cache always comes from the default font: the configuration is read only later.
static void fillFontCache() {
    if (!loadFontCache()) {
        std::printf("Null fpz\n");
        exitProgram(1);
    }
}

static void applyConfig() {
    if (startupFiles.fpConfig)
        readConfig(startupFiles.fpConfig);
    else
        std::printf("Warnning, no CONFIG found, default settings taken.\n");
}

void setUpDocumentScreen() {
    setbkcolor(settings.bkColor);
    setcolor(settings.fgColor);
    cleardevice();
    cursor.yLimit = uint16_t(screenHeight - 2 * settings.glyphSize - settings.bottomMargin);
    resetCursor();
    resetPageTable();
}

// The old program left with status 0 here, unlike everywhere else.
static void openGlyphStream() {
    if (!openFontStream()) {
        closegraph();
        std::printf("Error reading ziku file\n");
        exitProgram(0);
    }
}

void pelmMain(int argc, char** argv) {
    if (handleInfoOption(argc, argv)) exitProgram(0);
    int handle = openDocumentFile(argc, argv);
    startupFiles.fpConfig = openConfig(argc, argv);
    openBanner(handle);
    openAsDocument(handle, argv[1]);
    fillFontCache();

    nameWindow(argv[1]);
    startGraphics();
    resetCursor();
    // One glyph height here, two for the document.
    cursor.yLimit = uint16_t(screenHeight - settings.glyphSize - settings.bottomMargin);
    drawBanner(startupFiles.fpDef);

    applyConfig();
    setUpDocumentScreen();
    openGlyphStream();
    resumeDocument();
    runMainLoop();
    closegraph();
    exitProgram(1);  // a normal end has always been status 1
}

// Opens reload.newFilePath in place of the document (main loop, top of a pass); a file that
// cannot be opened beeps and leaves the old text at its first page.
static void reloadDocument() {
    int handle = openReadOnly(reload.newFilePath.c_str());
    if (handle < 0) {
        beep();
        doc.textPos = pages.pageStart[1];
        pages.curPage = 1;
    } else {
        keepPosition();
        freeText();
        openAsDocument(handle, reload.newFilePath.c_str());
        pages.maxPage = 1;
        pages.curPage = 1;
        resumeDocument();
    }
    resetCursor();
    cleardevice();
    reload.reloadPending = false;
}

// One character, drawn unless it is on the quiet way to a remembered page, which nobody sees.
// The quiet way may end inside nextChar, at the first character of the page shown.
template <bool quiet>
static void takeChar() {
    int32_t offset = nextChar();
    // Every complete code is drawn, the text's last one too. A file chosen while nextChar
    // waited replaces the text after this one glyph: the rest of its line is not drawn.
    if (lastCharEnd == CharEnd::glyph) {
        if (quiet && quietLayout.active)
            layOutGlyphRun(offset);
        else if (quiet || reload.reloadPending)
            drawGlyph(fetchGlyph(offset), settings.fgColor);
        else
            drawGlyphRun(offset, settings.fgColor);
    }
    // A lead byte cut off by the end met the end inside nextChar already.
    if (lastCharEnd != CharEnd::cutCode) advanceGlyph();
}

void runMainLoop() {
    for (;;) {
        if (atEnd() && !reload.reloadPending) return;
        if (reload.reloadPending) reloadDocument();
        if (quietLayout.active) {
            takeChar<true>();
            continue;
        }
        // The quiet way starts only where a document is opened, up here: the characters
        // drawn until then need not ask for it each.
        do takeChar<false>();
        while (!atEnd() && !reload.reloadPending);
    }
}

void resetStartup() {
    if (startupFiles.fpDef) std::fclose(startupFiles.fpDef);
    if (startupFiles.fpConfig) std::fclose(startupFiles.fpConfig);
    startupFiles = StartupFiles{};
    reload.reloadPending = false;
    reload.newFilePath.clear();
}
