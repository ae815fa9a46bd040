// Graphics start and end: picks the display PELM_VIDEO names, and passes keys, the window's
// title and bell between it and the viewer.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <unistd.h>

#include "platform/display.h"
#include "platform/frames.h"
#include "platform/window.h"
#include "platform/testhooks.h"

namespace {

constexpr const char* untitled = "pelm";  // before a file names the window

struct DisplayState {
    const DisplayOps* open = nullptr;  // between initgraph and closegraph
    bool forcedHeadless = false;       // forceHeadless(true): no window, no frames
    std::string error;                 // why the last initgraph failed
    std::string fileName;              // base name of the file the title names
    std::string title = untitled;      // the window title as it stands
    std::string encoding;              // what the title names the text as; empty: nothing
};

DisplayState display;

constexpr uint32_t defaultPalette[16] = {
    0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA, 0xAA5500, 0xAAAAAA,
    0x555555, 0x5555FF, 0x55FF55, 0x55FFFF, 0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF,
};

std::string baseName(const char* path) {
    std::string name = path ? path : "";
    size_t slash = name.find_last_of('/');
    return slash == std::string::npos ? name : name.substr(slash + 1);
}

void setTitle(const std::string& title) {
    display.title = title;
    if (display.open) display.open->setTitle(title);
}

// The displays to try, in order: PELM_VIDEO's own, or, when it is unset, the window and
// then the terminal pelm runs in. None, with display.error set, when it names none.
int chosenDisplays(const DisplayOps* candidates[2]) {
    if (display.forcedHeadless) {
        candidates[0] = &headlessDisplay;
        return 1;
    }
    const char* video = std::getenv("PELM_VIDEO");
    if (!video || !*video) {
        candidates[0] = &sdlDisplay;
        if (!isatty(0) || !isatty(1)) return 1;
        candidates[1] = &termDisplay;
        return 2;
    }
    if (std::strcmp(video, "sdl") == 0)
        candidates[0] = &sdlDisplay;
    else if (std::strcmp(video, "term") == 0)
        candidates[0] = &termDisplay;
    else if (std::strcmp(video, "headless") == 0)
        candidates[0] = &headlessDisplay;
    else {
        display.error = "PELM_VIDEO=" + std::string(video) + " is none of sdl, term and headless";
        return 0;
    }
    return 1;
}

// PELM_VIDEO=term asked for the terminal and nothing else: a window is no answer.
[[noreturn]] void refuseTerminal(const std::string& reason) {
    std::fprintf(stderr, "pelm: %s; run pelm in a window, or with PELM_VIDEO=headless\n",
                 reason.c_str());
    exitProgram(1);
}

}  // namespace

const DisplayOps& activeDisplay() {
    return display.open ? *display.open : headlessDisplay;
}

void shownPalette(uint32_t palette[16]) {
    for (int i = 0; i < 16; ++i) palette[i] = defaultPalette[i];
    palette[0] = defaultPalette[getbkcolor() & 15];
}

int initgraph() {
    if (display.open) return 0;
    const DisplayOps* candidates[2] = {};
    int count = chosenDisplays(candidates);
    if (count == 0) return -1;
    if (!display.forcedHeadless) startFrames();
    for (int i = 0; i < count; ++i) {
        std::string reason;
        if (candidates[i]->open(display.title, reason)) {
            display.open = candidates[i];
            resetGraphics();
            return 0;
        }
        if (count == 1 && candidates[i] == &termDisplay) refuseTerminal(reason);
        // Unset PELM_VIDEO: the window's reason is the one to give.
        if (i == 0) display.error = reason;
    }
    return -2;
}

const char* graphErrorMessage() {
    return display.error.c_str();
}

void closegraph() {
    if (!display.open) return;
    const DisplayOps* closing = display.open;
    display.open = nullptr;
    closing->close();
}

// A name from a Chinese archive may be GB18030: the title takes it as the chooser's does.
void nameWindow(const char* file) {
    display.fileName = nameForTitle(baseName(file));
    setTitle("pelm - " + display.fileName);
}

void showPageStatus(const char* file, long page, int percent) {
    std::string name = file ? nameForTitle(baseName(file)) : display.fileName;
    if (!display.encoding.empty()) name += " - " + display.encoding;
    setTitle("pelm - " + name + " - page " + std::to_string(page) + " - " +
             std::to_string(percent) + "%");
}

void showChooserStatus(const char* name, int position, int count) {
    std::string place =
        "(" + std::to_string(name ? position : 0) + " of " + std::to_string(count) + ")";
    setTitle(name ? "pelm - choose: " + nameForTitle(name) + " " + place
                  : "pelm - choose " + place);
}

void nameEncoding(const char* encoding) {
    display.encoding = encoding ? encoding : "";
}

const std::string& windowTitle() {
    return display.title;
}

void resetDisplayState() {
    display.fileName.clear();
    display.title = untitled;
    display.encoding.clear();
    resetFrameCount();
}

void ringBell() {
    if (display.open) display.open->bell();
}

void forceHeadless(bool on) {
    display.forcedHeadless = on;
    if (on) {
        stopFrames();
        keepKeysInMemory();
    }
}

// Every key wait shows the screen first, so output, window and frames always hold what the
// user sees when pelm stops for a key.
int getch() {
    leaveOnPendingSignal();
    std::fflush(stdout);
    const DisplayOps& shown = activeDisplay();
    shown.present();
    writeFrame();
    int key = shown.nextKey();
    if (key < 0) {
        std::fputs("pelm: out of keys\n", stderr);
        exitProgram(3);
    }
    return key;
}
