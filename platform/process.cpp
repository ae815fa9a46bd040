// How pelm ends. Everything goes through exitProgram so that tests and the fuzzer can turn
// the end into a return.
#include <csignal>
#include <cstdio>
#include <cstdlib>

#include "platform/window.h"
#include "platform/testhooks.h"

namespace {

constexpr int maxLeaveHooks = 8;

struct ProcessState {
    void (*exitHandler)(int status) = nullptr;  // setExitHandler's, or none
    void (*leaveHooks[maxLeaveHooks])() = {};   // atLeave's, oldest first
    int leaveHookCount = 0;
    bool signalsCaught = false;  // the ending signals lead to leaveOnSignal
};

ProcessState process;

// A reader that goes away (pelm book.txt | head) must not kill pelm with a signal; writes
// simply fail. Set before main so that even the usage message is covered.
[[maybe_unused]] const bool pipeSignalIgnored = std::signal(SIGPIPE, SIG_IGN) != SIG_ERR;

void runLeaveHooks() {
    for (int i = process.leaveHookCount - 1; i >= 0; --i) process.leaveHooks[i]();
}

void leaveOnSignal(int signalNumber) {
    runLeaveHooks();
    std::signal(signalNumber, SIG_DFL);
    std::raise(signalNumber);
}

}  // namespace

void atLeave(void (*hook)()) {
    for (int i = 0; i < process.leaveHookCount; ++i)
        if (process.leaveHooks[i] == hook) return;
    if (process.leaveHookCount < maxLeaveHooks) process.leaveHooks[process.leaveHookCount++] = hook;
    if (process.signalsCaught) return;
    process.signalsCaught = true;
    // A signal ignored from the start (a shell's background job ignores SIGINT and SIGQUIT)
    // stays ignored: it was never meant to end pelm.
    for (int signalNumber : {SIGTERM, SIGHUP, SIGINT, SIGQUIT}) {
        struct sigaction was;
        if (sigaction(signalNumber, nullptr, &was) == 0 && was.sa_handler == SIG_IGN) continue;
        std::signal(signalNumber, leaveOnSignal);
    }
}

void setExitHandler(void (*handler)(int status)) {
    process.exitHandler = handler;
}

void exitProgram(int status) {
    std::fflush(stdout);
    runLeaveHooks();
    closegraph();
    if (process.exitHandler) process.exitHandler(status);
    std::exit(status);
}
