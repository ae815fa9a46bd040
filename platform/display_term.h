// The parts of the terminal display that its files share: the pictures, and what the
// terminal sends back (keys and the replies to pelm's queries).
#pragma once
#include <cstdint>
#include <deque>
#include <string>

// Graphics commands for the screen, each pixel `scale` times across and down, appended to
// `out`; false when the picture could not be made.
bool appendKittyPicture(int scale, std::string& out);
bool appendSixelPicture(int scale, std::string& out);
// Removes the kitty picture for good, as the last thing before leaving.
extern const char kittyForget[];

// What the terminal said in answer to the queries.
struct TermReplies {
    bool kittyOk = false;     // the graphics query was answered OK
    bool deviceSeen = false;  // the device attributes (DA1) came back
    bool sixel = false;       // and they list 4, sixel graphics
    int areaWidth = 0;        // text area in pixels from CSI 14 t, 0 when not told
    int areaHeight = 0;
    bool areaChanged = false;  // a new area arrived since the last look
    int sixelMaxWidth = 0;     // largest sixel picture the terminal takes, 0 when not told
    int sixelMaxHeight = 0;
};

// The terminal's input taken apart: keys as getch gives them, replies recorded.
struct TermInput {
    std::string pending;       // the start of an escape sequence or character not yet whole
    std::deque<uint8_t> keys;  // codes ready for getch
    TermReplies replies;
};

extern TermInput termInput;

void feedTermInput(const char* bytes, size_t count);
// How long to wait for the rest of what is pending, in ms; -1 when nothing is.
int termInputPatience();
// That time went by with nothing more: a lone Esc is the Esc key, and the start of a
// sequence that never ended is taken as typed.
void endTermInputPause();
void resetTermInput();
