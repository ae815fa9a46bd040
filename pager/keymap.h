// One key, with an optional one-digit count before it, becomes one command.
#pragma once
#include <cstdint>

enum Command : int16_t {
    cmdQuit = 1,
    cmdBackward = 2,
    cmdTop = 3,
    cmdEnd = 4,
    cmdForward = 5,
    cmdBackgroundColor = 6,
    cmdViewFile = 7,
    cmdHelp = 8,
    // 20 and above redraw the page from its start.
    cmdShrinkLineDistance = 20,
    cmdEnlargeRightMargin = 21,
    cmdEnlargeLeftMargin = 22,
    cmdEnlargeLineDistance = 23,
    cmdShrinkLeftMargin = 24,
    cmdEnlargeCharDistance = 25,
    cmdShrinkRightMargin = 26,
    cmdShrinkCharDistance = 27,
    cmdForegroundColor = 28,
};

extern int16_t repeatCount;  // 1 to 9; a count stays until a command uses it

// `key` is the code just read; a count digit makes it read one more key, and so does the 0
// that comes before the scan code of a key without an ASCII code.
Command keyToCommand(int key);
// Waits for any key and drops it; a key without an ASCII code is taken whole.
void waitForKey();
