// The terminal settings both terminal-reading displays use for keys.
#include <termios.h>

#include "platform/display.h"

void makeRawMode(termios& mode) {
    mode.c_iflag &= ~(BRKINT | ICRNL | INLCR | IGNCR | INPCK | ISTRIP | IXON);
    mode.c_lflag &= ~(ECHO | ICANON | ISIG | IEXTEN);
    mode.c_cflag |= CS8;
    mode.c_cc[VMIN] = 1;
    mode.c_cc[VTIME] = 0;
}
