// Start-up in its fixed order, the banner, and the main loop.
#pragma once
#include <cstdio>
#include <string>

struct ReloadRequest {
    bool reloadPending;       // a file was chosen and waits for the main loop
    std::string newFilePath;  // the chosen name, copied so a new listing cannot free it
};

extern ReloadRequest reload;

// The whole program: returns only through exitProgram.
[[noreturn]] void pelmMain(int argc, char** argv);
void drawBanner(FILE* fpDef);
void runMainLoop();
// Opens reload.newFilePath in place of the document (main loop, top of a pass).
void reloadDocument();
// Closes the banner and configuration streams and drops a pending reload.
void resetStartup();
