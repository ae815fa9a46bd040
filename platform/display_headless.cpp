// The headless display: no window. Keys come from memory (tests), the file PELM_KEYS names,
// or standard input, one byte a key; a terminal on standard input is put in raw mode so that
// keys arrive unechoed and Ctrl-C is a key like the others.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include "platform/display.h"
#include "platform/window.h"
#include "platform/testhooks.h"

namespace {

struct HeadlessKeys {
    bool fromMemory = false;     // useHeadlessKeys gave the keys
    std::string memory;          // those keys
    size_t memoryPos = 0;        // the next of them
    int fd = -1;                 // the key file or standard input, once opened
    unsigned char buffer[4096];  // bytes read from fd and not yet handed out
    size_t bufferLen = 0;
    size_t bufferPos = 0;
    bool terminal = false;       // fd is a terminal we put in raw mode
    bool raw = false;            // raw mode is on now
    bool restoreAtExit = false;  // atexit hook installed
    termios saved;               // the terminal's settings before
};

HeadlessKeys keys;

void restoreTerminal() {
    if (keys.raw) {
        tcsetattr(keys.fd, TCSANOW, &keys.saved);
        keys.raw = false;
    }
}

void makeTerminalRaw() {
    if (!keys.terminal || keys.raw) return;
    termios raw = keys.saved;
    makeRawMode(raw);
    if (tcsetattr(keys.fd, TCSANOW, &raw) == 0) keys.raw = true;
    if (!keys.restoreAtExit) {
        keys.restoreAtExit = true;
        // Killed while the terminal is raw, pelm would leave it without echo.
        std::atexit(restoreTerminal);
        atLeave(restoreTerminal);
    }
}

void openKeySource() {
    if (keys.fromMemory || keys.fd >= 0) return;
    const char* path = std::getenv("PELM_KEYS");
    if (path && *path) {
        keys.fd = open(path, O_RDONLY | O_CLOEXEC);
        // A folder opens but cannot be read: as plain an error as a missing file, not keys
        // that ran out. A FIFO is fine: keys may come from a pipe.
        struct stat info;
        if (keys.fd >= 0 && fstat(keys.fd, &info) == 0 && S_ISDIR(info.st_mode)) {
            close(keys.fd);
            keys.fd = -1;
            errno = EISDIR;
        }
        if (keys.fd < 0) {
            std::fprintf(stderr, "pelm: cannot read keys from %s: %s\n", path,
                         std::strerror(errno));
            exitProgram(1);
        }
        return;
    }
    keys.fd = 0;
    keys.terminal = isatty(0) && tcgetattr(0, &keys.saved) == 0;
}

int nextFileKey() {
    if (keys.bufferPos == keys.bufferLen) {
        makeTerminalRaw();
        ssize_t got;
        beginBlockingRead();
        do {
            got = read(keys.fd, keys.buffer, sizeof keys.buffer);
        } while (got < 0 && errno == EINTR);
        endBlockingRead();
        if (got <= 0) return -1;
        keys.bufferLen = static_cast<size_t>(got);
        keys.bufferPos = 0;
    }
    return keys.buffer[keys.bufferPos++];
}

bool openHeadless(const std::string&, std::string&) {
    openKeySource();
    makeTerminalRaw();
    return true;
}

int nextHeadlessKey() {
    if (keys.fromMemory)
        return keys.memoryPos < keys.memory.size()
                   ? static_cast<unsigned char>(keys.memory[keys.memoryPos++])
                   : -1;
    openKeySource();
    return nextFileKey();
}

void nothing() {}
void noTitle(const std::string&) {}

}  // namespace

const DisplayOps headlessDisplay = {
    openHeadless, restoreTerminal, nothing, nextHeadlessKey, noTitle, nothing,
};

void keepKeysInMemory() {
    keys.fromMemory = true;
}

void useHeadlessKeys(const std::string& bytes) {
    keys.fromMemory = true;
    keys.memory = bytes;
    keys.memoryPos = 0;
}
