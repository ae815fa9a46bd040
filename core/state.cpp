// Puts every global record back as at program start, so tests and the fuzzer start clean.
#include "core/state.h"

#include "chooser/chooser.h"
#include "core/document.h"
#include "core/encoding.h"
#include "core/settings.h"
#include "core/startup.h"
#include "pager/keymap.h"
#include "pager/pageloop.h"
#include "platform/window.h"
#include "render/font.h"
#include "render/layout.h"

static void resetDocument() {
    freeText();
    doc.textSize = 0;
    doc.textPos = 0;
    doc.fileName.clear();
    doc.encodingName = "GB2312";
    doc.converted = false;
}

static void resetFileTable() {
    releaseFileList();
    files.selIndex = -1;
    files.curFileName.clear();
}

void resetViewerState() {
    resetSettings();
    resetDocument();
    resetEncodingNotices();
    nameEncoding(nullptr);
    cursor = TextCursor{};
    resetCursor();
    lastCharEnd = CharEnd::textEnd;
    resetFont();
    clearPageTable();
    repeatCount = 1;
    resetFileTable();
    resetStartup();
    resetGraphics();
}
