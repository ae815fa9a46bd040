// The window as the viewer sees it: the 640x480 16-colour screen and the drawing operations
// pelm has always used, the keyboard, the title, the bell and the end of the program.
// Coordinates are relative to the viewport; clipping is pixel-exact.
#pragma once
#include <cstdint>

enum { COPY_PUT = 0 };
enum { EMPTY_FILL = 0, SOLID_FILL = 1 };
enum {
    BLACK,
    BLUE,
    GREEN,
    CYAN,
    RED,
    MAGENTA,
    BROWN,
    LIGHTGRAY,
    DARKGRAY,
    LIGHTBLUE,
    LIGHTGREEN,
    LIGHTCYAN,
    LIGHTRED,
    LIGHTMAGENTA,
    YELLOW,
    WHITE
};

constexpr int screenWidth = 640;
constexpr int screenHeight = 480;

struct viewporttype {
    int left, top, right, bottom;  // screen coordinates, corners included
    int clip;                      // nonzero: nothing is drawn outside the viewport
};

// Opens the display chosen by PELM_VIDEO. 0 on success, negative when it cannot be opened;
// graphErrorMessage() then says why.
int initgraph();
const char* graphErrorMessage();
void closegraph();

void setbkcolor(int color);
int getbkcolor();
void setcolor(int color);
int getcolor();
void cleardevice();
void clearviewport();
void setviewport(int left, int top, int right, int bottom, int clip);
void getviewsettings(viewporttype* viewport);

void putpixel(int x, int y, int color);
int getpixel(int x, int y);
void line(int x1, int y1, int x2, int y2);
void rectangle(int left, int top, int right, int bottom);
void setfillstyle(int pattern, int color);
void floodfill(int x, int y, int border);
void outtextxy(int x, int y, const char* text);
// outtextxy of the `length` characters from `text` on, whatever follows them.
void outtextRun(int x, int y, const char* text, int length);
// The same on a line of cells whose 16 rows start at lineTop and hold the text's rows: the
// line's rows under the text's cells may be written whole where they hold nothing yet.
void outtextLineRun(int x, int y, int lineTop, const char* text, int length);

unsigned imagesize(int left, int top, int right, int bottom);
void getimage(int left, int top, int right, int bottom, void* bitmap);
void putimage(int left, int top, const void* bitmap, int op);
// A 16x16 glyph cell as putimage puts the planar image whose planes named by the bits of
// `value` hold the 32-byte `bitmap` (two bytes a row, leftmost dot in the top bit) and whose
// other planes are empty: `value` on every dot, 0 on the rest. The per-glyph path.
void putGlyphCell(int left, int top, const uint8_t* bitmap, int value);
// `count` such cells on one row, the first at (left, top), each `step` dots right of the one
// before (a negative step goes left), put in their order: what as many putGlyphCell calls put.
void putGlyphCells(int left, int top, int step, const uint8_t* const* bitmaps, int count,
                   int value);

// Row-major 640 x 480 colour values; for frames and tests.
const uint8_t* screenPixels();
// Everything back to the state at program start (screen 0, colour 15, whole-screen viewport).
void resetGraphics();
// The window title and the count of frames written back to their start; an open display and
// the frames' folder stay as they are.
void resetDisplayState();

// Waits for a key. Flushes standard output and shows the screen first (and writes a frame
// when PELM_FRAMES is set). A key without an ASCII code gives 0, then its scan code.
int getch();

// The bell: the window's tone where there is one. The BEL byte itself is the caller's.
void ringBell();
// The window title before graphics start: "pelm - <file>".
void nameWindow(const char* file);
// The window title at each key wait: file, page, how far in. No-op without a window.
void showPageStatus(const char* file, long page, int percent);
// The window title while the chooser is open: the highlighted name in full, whatever the
// 8x8 font can draw of it, and its place, "pelm - choose: <name> (3 of 12)"; `name` null
// while nothing is highlighted.
void showChooserStatus(const char* name, int position, int count);
// What the document was read as, named in the title after the file; nullptr for text shown
// as it is.
void nameEncoding(const char* encoding);

// Ends the program: flushes output, runs the leave hooks, closes the display, exits with
// `status`.
[[noreturn]] void exitProgram(int status);
// `hook` runs whenever pelm ends: in exitProgram, and when SIGTERM, SIGHUP, SIGINT or SIGQUIT
// end it from outside, after which pelm dies of the signal as it would have (at once when it
// waits for a key, else at its next key wait or its end). Latest first;
// a hook added twice runs once. Hooks must bear running more than once.
void atLeave(void (*hook)());
