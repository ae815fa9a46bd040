// What the platform's own files need of the display that runs: one table of operations for
// each kind of display, called only at key waits and window changes, never per glyph.
#pragma once
#include <cstdint>
#include <string>

struct DisplayOps {
    bool (*open)(const std::string& title, std::string& reason);  // false: reason says why
    void (*close)();
    void (*present)();  // show the screen as it stands
    int (*nextKey)();   // one code 0-255, waiting; -1 when keys have run out
    void (*setTitle)(const std::string& title);
    void (*bell)();
};

extern const DisplayOps sdlDisplay;
extern const DisplayOps headlessDisplay;
extern const DisplayOps termDisplay;

// PELM_SCALE: a whole factor from 1 up, or 0 for the largest that fits; any other value
// warns on standard error and counts as 0.
int requestedScale();

// Headless keys from useHeadlessKeys only, never a key file or the terminal: for runs in
// process.
void keepKeysInMemory();

// An ending signal that came while pelm was busy is carried out at a key wait: the leave
// hooks run and pelm dies of it. Around the system call that blocks for a key, one that
// comes is carried out at once.
void leaveOnPendingSignal();
// For a library that ends the program itself (Xlib when the desktop goes away): the leave
// hooks run once, as at any end, before it does.
void runLeaveHooksBeforeExit();
void beginBlockingRead();
void endBlockingRead();

// A terminal's settings for reading keys one byte at a time: no echo, no signals, no flow
// control, so that Ctrl-C, Ctrl-Z, Ctrl-S and Ctrl-Q arrive as keys. Output processing
// stays, for standard output's sake.
struct termios;
void makeRawMode(termios& mode);

// The open display; before initgraph and after closegraph, the headless one (keys only).
const DisplayOps& activeDisplay();

// The screen's look at this moment as 0xRRGGBB: the default palette, entry 0 replaced by
// the background colour.
void shownPalette(uint32_t palette[16]);

// A file name as UTF-8 for the title: as it is when it is UTF-8, else read as GB18030, each
// byte that cannot be read shown as "?".
std::string nameForTitle(const std::string& name);
