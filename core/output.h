// Messages and beeps on standard output.
#pragma once

void printString(const char* text);
// BEL on standard output, and the window's tone.
void beep();
