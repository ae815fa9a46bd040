// How pelm ends. Everything goes through exitProgram so that tests and the fuzzer can turn
// the end into a return.
#include <csignal>
#include <cstdio>
#include <cstdlib>

#include <signal.h>

#include "platform/window.h"
#include "platform/testhooks.h"

namespace {

constexpr int maxLeaveHooks = 8;

struct ProcessState {
    void (*exitHandler)(int status) = nullptr;  // setExitHandler's, or none
    void (*leaveHooks[maxLeaveHooks])() = {};   // atLeave's, oldest first
    int leaveHookCount = 0;
    bool signalsCaught = false;  // the ending signals lead to leaveOnSignal
    volatile sig_atomic_t inBlockingRead = 0;  // blocked in the read of a key, nothing else
    volatile sig_atomic_t pendingSignal = 0;   // an ending signal not yet carried out
    volatile sig_atomic_t leaving = 0;         // the hooks run on the way out: signals wait
};

ProcessState process;

// A reader that goes away (pelm book.txt | head) must not kill pelm with a signal; writes
// simply fail. Set before main so that even the usage message is covered.
[[maybe_unused]] const bool pipeSignalIgnored = std::signal(SIGPIPE, SIG_IGN) != SIG_ERR;

void runLeaveHooks() {
    for (int i = process.leaveHookCount - 1; i >= 0; --i) process.leaveHooks[i]();
}

[[noreturn]] void dieOf(int signalNumber) {
    std::signal(signalNumber, SIG_DFL);
    // Inside its own handler the signal is held off until the handler returns: let it in now.
    sigset_t just;
    sigemptyset(&just);
    sigaddset(&just, signalNumber);
    sigprocmask(SIG_UNBLOCK, &just, nullptr);
    std::raise(signalNumber);
    std::_Exit(128 + signalNumber);  // not reached
}

[[noreturn]] void leaveNow(int signalNumber) {
    process.leaving = 1;
    runLeaveHooks();
    dieOf(signalNumber);
}

// The hooks allocate and write files, which is safe only where nothing else was under way:
// in a blocking read of a key. Anywhere else the signal waits for the next key wait or the
// end; a second one does not wait, for a pelm stuck elsewhere must still be stoppable.
void leaveOnSignal(int signalNumber) {
    if (process.leaving || (!process.inBlockingRead && !process.pendingSignal)) {
        if (!process.pendingSignal) process.pendingSignal = signalNumber;
        return;
    }
    leaveNow(signalNumber);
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

// Not in a handler: what was said before the end goes out first.
void runLeaveHooksBeforeExit() {
    if (process.leaving) return;
    std::fflush(stdout);
    process.leaving = 1;
    runLeaveHooks();
}

void leaveOnPendingSignal() {
    if (!process.pendingSignal) return;
    runLeaveHooksBeforeExit();
    dieOf(process.pendingSignal);
}

void beginBlockingRead() {
    process.inBlockingRead = 1;
    if (!process.pendingSignal) return;
    process.inBlockingRead = 0;  // it came just before; the hooks run here, not in a handler
    leaveOnPendingSignal();
}

void endBlockingRead() {
    process.inBlockingRead = 0;
}

void setExitHandler(void (*handler)(int status)) {
    process.exitHandler = handler;
}

void exitProgram(int status) {
    runLeaveHooksBeforeExit();
    closegraph();
    if (process.pendingSignal) dieOf(process.pendingSignal);  // it came on the way out
    process.leaving = 0;  // a test's or the fuzzer's end handler goes on running pelm
    if (process.exitHandler) process.exitHandler(status);
    std::exit(status);
}
