// The key map: one key, perhaps after a single count digit, becomes one pager command.
#include "pager/keymap.h"

#include "platform/window.h"

int16_t repeatCount = 1;

namespace {

struct KeyBinding {
    int key;  // letters upper case; they match in either case
    Command command;
};

// Searched top-down; no key stands in two rows. Everything else pages forward.
constexpr KeyBinding keyBindings[] = {
    {27, cmdQuit},
    {'B', cmdBackward},
    {'T', cmdTop},
    {'E', cmdEnd},
    {'C', cmdBackgroundColor},
    {'V', cmdViewFile},
    {'R', cmdEnlargeRightMargin},
    {'L', cmdEnlargeLeftMargin},
    {12, cmdShrinkLeftMargin},   // Ctrl-L
    {18, cmdShrinkRightMargin},  // Ctrl-R
    {'H', cmdEnlargeLineDistance},
    {'Z', cmdEnlargeCharDistance},
    {26, cmdShrinkCharDistance},  // Ctrl-Z
    {8, cmdShrinkLineDistance},   // Ctrl-H, and Backspace gives the same code
    {'?', cmdHelp},
    {3, cmdForegroundColor},  // Ctrl-C arrives as a key, never as a signal
};

// Keys without an ASCII code, by the scan code that follows their 0. Any other one pages
// forward once, as an unlisted letter does.
constexpr KeyBinding extendedBindings[] = {
    {81, cmdForward},   // PgDn
    {80, cmdForward},   // Down
    {77, cmdForward},   // Right
    {73, cmdBackward},  // PgUp
    {72, cmdBackward},  // Up
    {75, cmdBackward},  // Left
    {71, cmdTop},       // Home
    {79, cmdEnd},       // End
};

constexpr int extendedPrefix = 0;

Command extendedCommand(int scanCode) {
    for (const KeyBinding& binding : extendedBindings)
        if (binding.key == scanCode) return binding.command;
    return cmdForward;
}

bool isCountDigit(int key) {
    return key >= '0' && key <= '9';
}

// Only ASCII letters fold: bytes 128-255 are never letters here.
int foldCase(int key) {
    return key >= 'a' && key <= 'z' ? key - 'a' + 'A' : key;
}

}  // namespace

Command keyToCommand(int key) {
    if (isCountDigit(key)) {
        repeatCount = int16_t(key - '0');
        key = getch();  // taken as it comes: a second digit is no count
        if (repeatCount < 1) repeatCount = 1;
    }
    if (key == extendedPrefix) return extendedCommand(getch());
    const int folded = foldCase(key);
    for (const KeyBinding& binding : keyBindings)
        if (binding.key == folded) return binding.command;
    return cmdForward;
}

void waitForKey() {
    if (getch() == extendedPrefix) getch();
}
