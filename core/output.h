// Messages and beeps on standard output.
#pragma once

void printString(const char* text);
// BEL on standard output, and the window's tone.
void beep();
// Memory for `file` (a text, or a name of the folder) cannot be had: graphics closed, a
// word on standard error, status 1.
[[noreturn]] void reportTooLarge(const char* file);
