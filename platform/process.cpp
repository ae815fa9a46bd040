// How pelm ends. Everything goes through exitProgram so that tests and the fuzzer can turn
// the end into a return.
#include <csignal>
#include <cstdio>
#include <cstdlib>

#include "platform/files.h"
#include "platform/graphics.h"
#include "platform/testhooks.h"

namespace {

struct ProcessState {
    void (*exitHandler)(int status) = nullptr;  // setExitHandler's, or none
};

ProcessState process;

// A reader that goes away (pelm book.txt | head) must not kill pelm with a signal; writes
// simply fail. Set before main so that even the usage message is covered.
[[maybe_unused]] const bool pipeSignalIgnored = std::signal(SIGPIPE, SIG_IGN) != SIG_ERR;

}  // namespace

void setExitHandler(void (*handler)(int status)) {
    process.exitHandler = handler;
}

void exitProgram(int status) {
    std::fflush(stdout);
    closegraph();
    if (process.exitHandler) process.exitHandler(status);
    std::exit(status);
}
