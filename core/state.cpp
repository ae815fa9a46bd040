// Puts every global record back as at program start, so tests and the fuzzer start clean.
#include "core/state.h"

#include "chooser/chooser.h"
#include "core/convert.h"
#include "core/detect.h"
#include "core/document.h"
#include "core/encoding.h"
#include "core/positions.h"
#include "core/settings.h"
#include "core/startup.h"
#include "pager/keymap.h"
#include "pager/pageloop.h"
#include "platform/window.h"
#include "render/font.h"
#include "render/layout.h"

void resetViewerState() {
    resetSettings();
    resetDocument();
    resetEncodingNotices();
    limitBig5Start(0);
    limitBig5Notes(0);
    checkBig5Whole(false);
    cursor = TextCursor{};
    resetCursor();
    lastCharEnd = CharEnd::textEnd;
    resetFont();
    clearPageTable();
    repeatCount = 1;
    resetFileTable();
    resetStartup();
    resetPositions();
    resetGraphics();
    resetDisplayState();
}
