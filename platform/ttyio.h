// Descriptor calls the terminal display and its held messages share; both are safe in a
// signal handler.
#pragma once
#include <cerrno>
#include <cstddef>

#include <termios.h>
#include <unistd.h>

// The controlling terminal of pelm's session. (/dev/tty stats as itself, not as the terminal
// behind it, so descriptors cannot be compared by their devices.)
inline bool isControllingTerminal(int fd) {
    return isatty(fd) && tcgetsid(fd) == getsid(0);
}

// All of it, unless the descriptor fails: a lost terminal loses the rest too.
inline void writeAll(int fd, const char* data, size_t length) {
    while (length > 0) {
        ssize_t done = write(fd, data, length);
        if (done < 0 && errno == EINTR) continue;
        if (done <= 0) return;
        data += done;
        length -= static_cast<size_t>(done);
    }
}
