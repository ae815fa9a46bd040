// pelm's end turned into a throw, so a test can run the viewer in process up to exitProgram
// and go on with the status it ended with.
#pragma once
#include "platform/testhooks.h"

struct ProgramEnded {
    int status;
};

[[noreturn]] inline void throwOnExit(int status) {
    throw ProgramEnded{status};
}

// Runs `part` with ends thrown; the status it ended with, or -1 when it returned.
template <class Part>
int statusAtEnd(Part part) {
    setExitHandler(throwOnExit);
    int status = -1;
    try {
        part();
    } catch (const ProgramEnded& end) {
        status = end.status;
    }
    setExitHandler(nullptr);
    return status;
}
