// --help and --version, taken only when they are the sole argument: with anything else on
// the command line they are file names like any other.
#include "core/cli.h"

#include <cstdio>
#include <cstring>

#ifndef PELM_VERSION
// Used only when the build defines no version of its own. A definition given from outside must be
// a quoted string, since it is passed to printf for a %s.
#define PELM_VERSION "unknown"
#endif
#ifndef PELM_COPYRIGHT
#define PELM_COPYRIGHT "pelm developers"
#endif

// The adjacent literals join into one string, so each line needs its own \n; fputs adds none at
// the end.
static const char licenceText[] =
    "License GPLv2+: GNU GPL version 2 or later "
    "<https://gnu.org/licenses/old-licenses/gpl-2.0.html>\n"
    "This is free software: you are free to change and redistribute it.\n"
    "There is NO WARRANTY, to the extent permitted by law.\n";

// Plain text for fputs, not a printf format, so a percent sign here would need no doubling. The
// chooser keys repeat what applyKey accepts: H, P, M and K are the codes 72, 80, 77 and 75 for up,
// down, right and left.
static const char helpText[] =
    "Usage: pelm filename [config]\n"
    "       pelm --help\n"
    "       pelm --version\n"
    "Shows a Chinese text file page by page on a 640x480 screen, in 16x16 glyphs.\n"
    "GB2312 is shown as it is; UTF-8, GBK, GB18030, Big5 and UTF-16 are converted.\n"
    "config names the settings file; without it pelm reads ./config.\n"
    "\n"
    "Keys:\n"
    "  RET         forward (a digit first gives a count: 3 RET, 3 b)\n"
    "  b           backward\n"
    "  t           first page\n"
    "  e           the last page seen so far\n"
    "  c           change background color\n"
    "  cntr-c      change foreground color\n"
    "  l, cntr-l   enlarge, shrink left margin\n"
    "  r, cntr-r   enlarge, shrink right margin\n"
    "  h, cntr-h   enlarge, shrink line distance\n"
    "  z, cntr-z   enlarge, shrink character distance\n"
    "  v           choose another file of the current folder (not the document's\n"
    "              folder): arrows or H P M K move, RET opens the highlighted file,\n"
    "              ESC goes back; d deletes the highlighted file at once, without\n"
    "              asking\n"
    "  ?           help window\n"
    "  ESC         quit\n"
    "\n"
    "Environment:\n"
    "  PELM_VIDEO     sdl (a window), term (this terminal) or headless; unset: either\n"
    "  PELM_KEYS      headless: file whose bytes are the keys (else standard input)\n"
    "  PELM_FRAMES    folder to write each screen to as 000001.png, 000002.png, ...\n"
    "  PELM_SCALE     whole scale factor of the window or the terminal picture\n"
    "  PELM_HOME      folder of the package data (ziku, pelm.def)\n"
    "  PELM_BEEP      off: no tone in the window\n"
    "  PELM_ENCODING  auto (the default), gb2312, utf-8, gbk, gb18030, big5 or utf-16\n";

bool handleInfoOption(int argc, char** argv) {
    // argc counts the program name too, so 2 means one argument and argv[1] exists for the
    // comparisons below. "pelm --help config" gives 3 and returns false here.
    if (argc != 2) return false;
    // strcmp gives 0 on a match, hence the negation. The match is exact: "--Help" or "--help=x"
    // falls through to the final false.
    if (!std::strcmp(argv[1], "--help")) {
        std::fputs(helpText, stdout);
        return true;
    }
    if (!std::strcmp(argv[1], "--version")) {
        std::printf("pelm %s\nCopyright (C) %s\n", PELM_VERSION, PELM_COPYRIGHT);
        std::fputs(licenceText, stdout);
        return true;
    }
    // A sole argument that is neither option, such as a file name, has printed nothing and is left
    // to the caller.
    return false;
}
