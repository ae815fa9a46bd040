// Standard error held in a memory file while the terminal shows pictures.
#include "platform/heldmessages.h"

#include <csignal>
#include <cstdio>

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include "platform/ttyio.h"

namespace {

struct HeldMessages {
    volatile sig_atomic_t held = 0;
    int file = -1;     // where standard error writes meanwhile
    int realErr = -1;  // standard error as it was
    off_t shown = 0;   // how much of the file is on the terminal already
};

HeldMessages messages;

// From `from` to the file's end; gives where that is. Only read and write.
off_t copyHeld(int to, off_t from) {
    char buffer[512];
    for (;;) {
        ssize_t got = pread(messages.file, buffer, sizeof buffer, from);
        if (got <= 0) return from;
        writeAll(to, buffer, size_t(got));
        from += got;
    }
}

}  // namespace

bool holdMessages() {
    if (messages.held || !isControllingTerminal(2)) return false;
    int file = memfd_create("pelm-messages", MFD_CLOEXEC);
    int realErr = file < 0 ? -1 : fcntl(2, F_DUPFD_CLOEXEC, 3);
    std::fflush(stderr);
    if (realErr < 0 || dup2(file, 2) < 0) {
        if (file >= 0) close(file);
        if (realErr >= 0) close(realErr);
        return false;
    }
    messages.file = file;
    messages.realErr = realErr;
    messages.shown = 0;
    messages.held = 1;
    return true;
}

void showNewMessages(int fd) {
    if (messages.held) messages.shown = copyHeld(fd, messages.shown);
}

void releaseMessages() {
    if (!messages.held) return;
    messages.held = 0;
    dup2(messages.realErr, 2);
    copyHeld(2, 0);
    close(messages.file);
    close(messages.realErr);
}
