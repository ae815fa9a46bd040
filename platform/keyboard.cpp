// getch: every key wait shows the screen first, so output, window and frames always hold
// what the user sees when pelm stops for a key.
#include <cstdio>

#include "platform/display.h"
#include "platform/files.h"
#include "platform/frames.h"
#include "platform/keyboard.h"

int getch() {
    std::fflush(stdout);
    const DisplayOps& display = activeDisplay();
    display.present();
    writeFrame();
    int key = display.nextKey();
    if (key < 0) {
        std::fputs("pelm: out of keys\n", stderr);
        exitProgram(3);
    }
    return key;
}
