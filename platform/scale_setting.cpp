// PELM_SCALE, read the same way by the window and the terminal.
#include <cerrno>
#include <cstdio>
#include <cstdlib>

#include "platform/display.h"

// Far beyond any screen, but it keeps the arithmetic on sizes small.
constexpr long largestScale = 1000;

int requestedScale() {
    const char* setting = std::getenv("PELM_SCALE");
    if (!setting || !*setting) return 0;
    bool digits = true;
    for (const char* at = setting; *at; ++at) digits &= *at >= '0' && *at <= '9';
    errno = 0;
    long scale = digits ? std::strtol(setting, nullptr, 10) : 0;
    if (digits && scale >= 1)
        return errno == ERANGE || scale > largestScale ? largestScale : int(scale);
    std::fprintf(stderr,
                 "pelm: PELM_SCALE=%s is not a whole number from 1 up; the largest scale that "
                 "fits is used\n",
                 setting);
    return 0;
}
