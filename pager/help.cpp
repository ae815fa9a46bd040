// The help window: the list of commands over the middle of the page, put away by any key.
#include "pager/help.h"

#include "core/output.h"
#include "core/settings.h"
#include "platform/window.h"
#include "platform/popup.h"

namespace {

constexpr int windowLeft = 170, windowTop = 140, windowRight = 470, windowBottom = 340;

// Key names padded to 8 characters, so every description starts at x = 74.
constexpr const char* helpLines[] = {
    "c       change background color",
    "cntr-c  change foreground color",
    "RET     forward",
    "b       backward",
    "v       show filename/view newfile",
    "vd      delete the highlighted file",
    "t       view file top",
    "e       view the page closest to end",
    "l       enlarge left margin",
    "cntr-l  shrink left margin",
    "r       enlarge right margin",
    "cntr-r  shrink right margin",
    "h       enlarge line distance",
    "cntr-h  shrink line distance",
    "z       enlarge character distance",
    "cntr-z  shrink character distance",
    "ESC     quit",  // reaches past the frame's bottom edge; the viewport clips it
};

// In window coordinates, with the viewport set to the window.
void paintHelp() {
    clearviewport();
    setfillstyle(SOLID_FILL, MAGENTA);
    floodfill(1, 1, MAGENTA);  // nothing in a cleared window has the border colour
    setcolor(YELLOW);
    rectangle(0, 0, windowRight - windowLeft, windowBottom - windowTop);
    outtextxy(134, 10, "HELP");
    line(0, 25, windowRight - windowLeft, 25);
    int y = 35;
    for (const char* text : helpLines) {
        outtextxy(10, y, text);
        y += 10;
    }
}

}  // namespace

Command showHelpWindow() {
    PopupWindow window;
    if (!openPopup(window, windowLeft, windowTop, windowRight, windowBottom)) {
        beep();
        return keyToCommand(getch());
    }
    paintHelp();

    waitForKey();  // closes the window; it is never a command

    setcolor(settings.fgColor);
    restorePopup(window);
    return keyToCommand(getch());
}
