// Blocking key reads, one code a call, as the viewer has always read them.
#pragma once

// Waits for a key. Flushes standard output and shows the screen first (and writes a frame
// when PELM_FRAMES is set). A key without an ASCII code gives 0, then its scan code.
int getch();
