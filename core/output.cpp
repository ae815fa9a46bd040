// Messages and beeps on standard output.
#include "core/output.h"

#include <cstdio>

#include "pager/pageloop.h"
#include "platform/window.h"

// Through "%s", so a '%' in the text stays a '%'.
void printString(const char* text) {
    std::printf("%s", text);
}

void beep() {
    if (quietLayout.active) return;  // the way to a remembered page is neither seen nor heard
    std::printf("%c", 7);
    ringBell();
}

void reportTooLarge(const char* file) {
    closegraph();
    std::fprintf(stderr, "pelm: %s: too large to load\n", file);
    exitProgram(1);
}
