// The page command loop: the wait at every full page and at the end of the text, the page
// table it keeps, and the commands that move through the text or change its layout.
#include "pager/pageloop.h"

#include <iterator>

#include "chooser/chooser.h"
#include "core/document.h"
#include "core/output.h"
#include "core/settings.h"
#include "core/startup.h"
#include "pager/help.h"
#include "pager/keymap.h"
#include "platform/window.h"
#include "render/layout.h"

// Entries 0 and 1 both name the start of the text. The banner may page before the table is
// set up for the document, so it starts with curPage and maxPage 0 over readable zeros.
PageTable pages = {{0, 0}, 0, 0};
QuietLayout quietLayout;

void clearPageTable() {
    pages.pageStart.assign(2, 0);
    pages.curPage = 0;
    pages.maxPage = 0;
    quietLayout = QuietLayout{};
}

void resetPageTable() {
    pages.pageStart.assign(2, 0);  // keeps the capacity: a long read does not grow it again
    pages.curPage = 1;
    pages.maxPage = 0;  // pages the banner reached must not count as the document's
    quietLayout = QuietLayout{};
}

namespace {

// Every page reached is recorded, so this only guards the table against a caller that set
// curPage or maxPage itself: an unrecorded page reads as the start of the text.
int32_t recordedStart(int32_t page) {
    return page >= 0 && size_t(page) < pages.pageStart.size() ? pages.pageStart[size_t(page)] : 0;
}

void recordPageStart(int32_t page, int32_t offset) {
    if (size_t(page) >= pages.pageStart.size()) pages.pageStart.resize(size_t(page) + 1, 0);
    pages.pageStart[size_t(page)] = offset;
}

// --- Key waits -----------------------------------------------------------------------------

int percentRead() {
    if (doc.textSize <= 0 || atEnd()) return 100;
    return int(int64_t(doc.textPos) * 100 / doc.textSize);
}

// Backward past the first page leaves curPage at 0 (or the banner has not set it yet), but
// the screen shows page 1.
Command readCommand() {
    showPageStatus(doc.fileName.c_str(), pages.curPage < 1 ? 1 : pages.curPage, percentRead());
    return keyToCommand(getch());
}

// At the end of the text forward goes nowhere: the first one is dropped quietly, every
// further one beeps, and the first other command is the one carried out.
Command waitPastEnd(Command pending) {
    if (!atEnd() || pending != cmdForward) return pending;
    while ((pending = readCommand()) == cmdForward) beep();
    return pending;
}

// --- Moves through the page table ----------------------------------------------------------

void moveBackward() {
    if (pages.curPage >= repeatCount) {
        pages.curPage -= repeatCount;
        repeatCount = 1;
    } else {
        pages.curPage = 0;  // the count stays in force, as it always has
    }
    doc.textPos = recordedStart(pages.curPage);
}

void moveToTop() {
    pages.curPage = 1;
    doc.textPos = recordedStart(1);
}

void moveToEnd() {
    if (pages.maxPage == 0) return;  // nothing recorded yet (the banner): stay, as a forward would
    pages.curPage = pages.maxPage;
    doc.textPos = recordedStart(pages.maxPage);
}

void moveForward() {
    const int32_t ahead = pages.maxPage - pages.curPage;
    if (ahead > 0) {
        // A count past the recorded pages stops at the highest one.
        pages.curPage += ahead >= repeatCount ? repeatCount : ahead;
        repeatCount = 1;
        doc.textPos = recordedStart(pages.curPage);
    } else {
        // A new page begins where drawing stopped; a count typed before it stays in force.
        pages.curPage += 1;
        recordPageStart(pages.curPage, doc.textPos);
    }
}

// --- Colours -------------------------------------------------------------------------------

void nextBackgroundColor() {
    uint16_t& bk = settings.bkColor;
    bk = uint16_t((bk + repeatCount) & 15);
    if (bk == settings.fgColor) bk = uint16_t((bk + 1) & 15);
    setbkcolor(bk);
    repeatCount = 1;
}

void nextForegroundColor() {
    uint16_t& fg = settings.fgColor;
    fg = uint16_t((fg + 1) & 15);  // one step, whatever the count
    if (fg == settings.bkColor) fg = uint16_t((fg + 1) & 15);
    setcolor(fg);
}

// --- Margins and spacings ------------------------------------------------------------------

enum class Change { lower, raiseBelow300, raise };

struct LayoutCommand {
    uint16_t ViewerSettings::*field;
    uint16_t unit;  // pixels per count
    Change change;
};

// Indexed by command code - 20. All comparisons are unsigned 16-bit, so a negative margin
// from the configuration is a large one here.
constexpr LayoutCommand layoutCommands[] = {
    {&ViewerSettings::lineGap, 1, Change::lower},               // cmdShrinkLineDistance
    {&ViewerSettings::rightMargin, 10, Change::lower},          // cmdEnlargeRightMargin
    {&ViewerSettings::leftMargin, 10, Change::lower},           // cmdEnlargeLeftMargin
    {&ViewerSettings::lineGap, 1, Change::raise},               // cmdEnlargeLineDistance
    {&ViewerSettings::leftMargin, 10, Change::raiseBelow300},   // cmdShrinkLeftMargin
    {&ViewerSettings::charGap, 1, Change::raise},               // cmdEnlargeCharDistance
    {&ViewerSettings::rightMargin, 10, Change::raiseBelow300},  // cmdShrinkRightMargin
    {&ViewerSettings::charGap, 1, Change::lower},               // cmdShrinkCharDistance
};
static_assert(std::size(layoutCommands) == cmdForegroundColor - cmdShrinkLineDistance);

void changeLayout(Command command) {
    const LayoutCommand& row = layoutCommands[command - cmdShrinkLineDistance];
    uint16_t& value = settings.*row.field;
    const uint16_t step = uint16_t(row.unit * repeatCount);
    switch (row.change) {
        case Change::lower:
            if (step <= value)
                value = uint16_t(value - step);
            else
                beep();
            break;
        case Change::raiseBelow300:
            if (value < 300)
                value = uint16_t(value + step);  // may pass 300, up to 389
            else
                beep();
            break;
        case Change::raise:
            value = uint16_t(value + step);
            break;
    }
    repeatCount = 1;  // refused or not
}

// --- Other files ---------------------------------------------------------------------------

// True when a file was chosen; the main loop opens it once no decoding step needs the old text.
bool chooseNewFile() {
    files.fileCount = listDirectory();
    const int index = chooseFile();
    if (index < 0) return false;
    reload.newFilePath = files.fileList[index];
    reload.reloadPending = true;
    return true;
}

[[noreturn]] void quitViewer() {
    closegraph();
    exitProgram(1);
}

// Carries out one command. True: take the common exit. False: `pending` now holds the next
// command, to be dispatched without leaving the loop.
bool carryOut(Command& pending) {
    switch (pending) {
        case cmdQuit:
            quitViewer();
        case cmdBackward:
            moveBackward();
            return true;
        case cmdTop:
            moveToTop();
            return true;
        case cmdEnd:
            moveToEnd();
            return true;
        case cmdForward:
            moveForward();
            return true;
        case cmdBackgroundColor:
            nextBackgroundColor();  // changes in place: nothing to redraw
            pending = readCommand();
            return false;
        case cmdViewFile:
            if (chooseNewFile()) return true;
            pending = readCommand();
            return false;
        case cmdHelp:
            pending = showHelpWindow();
            return false;
        case cmdForegroundColor:
            nextForegroundColor();
            return true;
        default:
            changeLayout(pending);
            return true;
    }
}

// Codes from 20 up changed the layout or the ink: the page on screen is drawn again.
void leaveLoop(Command done) {
    if (done >= cmdShrinkLineDistance) {
        if (pages.curPage <= 1) pages.curPage = 1;
        doc.textPos = recordedStart(pages.curPage);
    }
    cleardevice();
    resetCursor();
}

// --- The quiet way to a remembered page ------------------------------------------------------

// Nothing is drawn on the way, so the screen is cleared only for the page that is shown.
void passQuietly() {
    if (pages.maxPage < pages.curPage) pages.maxPage = pages.curPage;
    if (!atEnd() && doc.textPos <= quietLayout.target) {
        moveForward();
        resetCursor();
        return;
    }
    quietLayout.active = false;
    doc.textPos = recordedStart(pages.curPage);
    leaveLoop(cmdForward);
}

}  // namespace

void layOutQuietlyTo(int32_t offset) {
    quietLayout.active = offset > 0;
    quietLayout.target = offset;
}

int32_t shownPageStart() {
    return quietLayout.active ? quietLayout.target : recordedStart(pages.curPage);
}

void pageCommandLoop() {
    if (quietLayout.active) return passQuietly();
    Command pending = readCommand();
    if (pages.maxPage < pages.curPage) pages.maxPage = pages.curPage;
    do pending = waitPastEnd(pending);
    while (!carryOut(pending));
    leaveLoop(pending);
}
