// The parts of the SDL display that the window's own file hands events to.
#pragma once
#include <cstdint>
#include <deque>

#include "platform/sdl_library.h"

// Codes typed in the window and not yet read by getch.
using KeyQueue = std::deque<uint8_t>;

// A key press: its codes (a 0 and the scan code for keys without an ASCII code); printable
// keys come as text instead.
void queueKeyDown(const SDL_Keysym& key, KeyQueue& queue);
// Typed text: ASCII as it is, other characters as their GB2312 bytes, or nothing.
void queueText(const char* utf8, KeyQueue& queue);
void forgetPendingKeys();

// The screen into the window's own surface at `place`, and shown; false when the window
// has no surface pelm can write (then a renderer must do).
bool paintSurface(SDL_Window* window, const SDL_Rect& place);

void playBell();
// At each turn of the key wait: the sound device closed once a beep is over.
void quietBell();
void closeBell();
