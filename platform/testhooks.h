// Hooks for tests and the fuzzer to run the viewer in process.
#pragma once
#include <string>

// Headless keys from memory instead of PELM_KEYS or standard input.
void useHeadlessKeys(const std::string& keys);
// Called by exitProgram after output is flushed and the display closed; it may throw to
// turn the end of the program into a return. When it returns, the process exits.
void setExitHandler(void (*handler)(int status));
// Frames off, headless display, no window, whatever the environment says; keys then come
// only from useHeadlessKeys (none until it is called), never from PELM_KEYS or the terminal.
void forceHeadless(bool on);
// The window title as it stands, shown or not.
const std::string& windowTitle();
// The ways glyph cells are put, plainest first. The widest the CPU has is used unless a test
// asks for a plainer one; gives the way now in use.
enum class GlyphWay { table, avx2, gfni };
GlyphWay useGlyphWay(GlyphWay way);
