// The chooser window: the folder's names in two columns over the page, a highlight moved
// by the arrow keys, "d" to delete, Enter to choose a name, Esc to put the page back.
#include "chooser/chooser.h"

#include <algorithm>
#include <string>

#include "core/output.h"
#include "core/settings.h"
#include "platform/files.h"
#include "platform/window.h"
#include "platform/popup.h"

namespace {

constexpr int windowLeft = 160;
constexpr int windowTop = 210;
constexpr int windowRight = 470;
constexpr int windowBottom = 450;
constexpr int windowWidth = windowRight - windowLeft;
constexpr int windowHeight = windowBottom - windowTop;

constexpr int frameColor = YELLOW;
constexpr int fillColor = MAGENTA;
constexpr int nameColor = YELLOW;
constexpr int highlightColor = BLUE;

constexpr int columnRows = 20;
constexpr size_t maxHeaderBytes = 19;
constexpr size_t headerTailBytes = 16;
constexpr size_t maxNameBytes = 18;  // wider would run into the right column

// The arrows are scan codes that follow the extended prefix 0, which the chooser ignores:
// so "H", "P", "M" and "K" move the highlight too.
enum Key {
    keyEnter = '\r',
    keyEsc = 27,
    keyUp = 72,
    keyDown = 80,
    keyRight = 77,
    keyLeft = 75,
    keyDelete = 'd',
    keyDeleteUpper = 'D',  // and F10, whose scan code it is
};

struct ChooserWindow {
    PopupWindow popup;  // the page beneath and the caller's viewport
    int highlight;      // -1 while no name is highlighted
    // A name's own first byte once "*" covers it, so a second "d" removes the same entry
    // and never a file that happens to be called "*...". 0 while the name is unmarked.
    char firstByte[maxShownFiles];
};

bool isShown(int index) {
    return index >= 0 && index < files.fileCount && index < maxShownFiles;
}

std::string headerText() {
    std::string path = currentFolder();
    if (path.size() > maxHeaderBytes) return "..." + path.substr(path.size() - headerTailBytes);
    return path;
}

std::string shownName(int index) {
    std::string name = files.fileList[index];
    if (name.size() > maxNameBytes) return name.substr(0, maxNameBytes - 1) + "~";
    return name;
}

void drawName(int index, int color) {
    if (!isShown(index)) return;
    int x = index < columnRows ? 20 : 165;
    int y = 30 + 10 * (index % columnRows);
    setcolor(color);
    outtextxy(x, y, shownName(index).c_str());
}

bool equalIgnoringCase(const std::string& a, const char* b) {
    auto lower = [](unsigned char c) { return c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c; };
    size_t i = 0;
    for (; i < a.size() && b[i]; ++i)
        if (lower(a[i]) != lower(b[i])) return false;
    return i == a.size() && !b[i];
}

// The file shown at start: its exact name first, else the first name that differs only in
// letter case.
void findCurrentFile() {
    if (files.selIndex != -1) return;
    for (int i = 0; i < files.fileCount; ++i)
        if (files.curFileName == files.fileList[i]) {
            files.selIndex = i;
            return;
        }
    for (int i = 0; i < files.fileCount; ++i)
        if (equalIgnoringCase(files.curFileName, files.fileList[i])) {
            files.selIndex = i;
            return;
        }
}

void drawWindow() {
    clearviewport();
    setcolor(frameColor);
    rectangle(0, 0, windowWidth, windowHeight);
    // No dot inside has the border colour, so the fill covers the frame too; hence the
    // frame again.
    setfillstyle(SOLID_FILL, fillColor);
    floodfill(1, 1, fillColor);
    rectangle(0, 0, windowWidth, windowHeight);

    std::string header = headerText();
    outtextxy(155 - 5 * static_cast<int>(header.size()), 7, header.c_str());
    line(0, 21, windowWidth, 21);

    for (int i = 0; i < files.fileCount && i < maxShownFiles; ++i)
        drawName(i, i == files.selIndex ? highlightColor : nameColor);
}

// The name the 8x8 cells cannot show (Chinese, or cut at 18 bytes) in full in the title;
// a deleted name with its "*" before it, the name itself kept. The count is of the names the
// window shows, the same before the first key and after it; but for a current file past them,
// which Enter opens until a key moves the highlight in.
void showHighlightInTitle(const ChooserWindow& window) {
    int index = window.highlight;
    const int shown = index < maxShownFiles ? std::min(files.fileCount, maxShownFiles)
                                            : files.fileCount;
    if (index < 0 || index >= files.fileCount) {
        showChooserStatus(nullptr, 0, shown);
        return;
    }
    std::string name = files.fileList[index];
    if (index < maxShownFiles && window.firstByte[index])
        name = "*" + std::string(1, window.firstByte[index]) + name.substr(1);
    showChooserStatus(name.c_str(), index + 1, shown);
}

int readKey() {
    int key = getch();
    return key == 0 ? getch() : key;
}

bool isListKey(int key) {
    return key == keyUp || key == keyDown || key == keyRight || key == keyLeft ||
           key == keyDelete || key == keyDeleteUpper;
}

void deleteName(ChooserWindow& window, int index) {
    char* name = files.fileList[index];
    if (!window.firstByte[index]) window.firstByte[index] = name[0];
    std::string entry = name;
    entry[0] = window.firstByte[index];
    removeFile(entry.c_str());  // a failure is not reported; the name is marked all the same
    name[0] = '*';
}

void applyKey(ChooserWindow& window, int key) {
    int& highlight = window.highlight;
    if (highlight < 0) {
        if (files.fileCount > 0 && isListKey(key)) highlight = 0;
        return;
    }
    switch (key) {
        case keyUp:
            if (highlight > 0) --highlight;
            break;
        case keyDown:
            if (highlight < files.fileCount - 1) ++highlight;
            break;
        case keyRight:
            if (highlight < columnRows) highlight += columnRows;
            break;
        case keyLeft:
            if (highlight >= columnRows) highlight -= columnRows;
            break;
        case keyDelete:
        case keyDeleteUpper:
            if (isShown(highlight)) {
                deleteName(window, highlight);
                if (highlight < files.fileCount - 1) ++highlight;
            }
            break;
        default:
            break;
    }
}

int closeChosen(ChooserWindow& window) {
    setcolor(settings.fgColor);
    leavePopup(window.popup);
    files.selIndex = window.highlight;
    return window.highlight;
}

int closeCancelled(ChooserWindow& window) {
    setcolor(settings.fgColor);
    restorePopup(window.popup);
    return -1;
}

}  // namespace

int chooseFile() {
    ChooserWindow window{};
    if (!openPopup(window.popup, windowLeft, windowTop, windowRight, windowBottom)) {
        beep();
        return -1;
    }
    findCurrentFile();
    drawWindow();
    window.highlight = files.selIndex < files.fileCount ? files.selIndex : files.fileCount - 1;
    showHighlightInTitle(window);

    int key = readKey();
    while (key != keyEnter && key != keyEsc) {
        if (files.fileCount > maxShownFiles) files.fileCount = maxShownFiles;
        int previous = window.highlight;
        applyKey(window, key);
        if (window.highlight >= files.fileCount) window.highlight = files.fileCount - 1;
        drawName(previous, nameColor);
        drawName(window.highlight, highlightColor);
        showHighlightInTitle(window);
        key = readKey();
    }
    if (key == keyEnter && window.highlight >= 0) return closeChosen(window);
    return closeCancelled(window);
}
