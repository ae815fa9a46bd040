// Start-up in its fixed order, the main loop, and the request that reloads a chosen file.
#pragma once
#include <string>

struct ReloadRequest {
    bool reloadPending;       // a file was chosen and waits for the main loop
    std::string newFilePath;  // the chosen name, copied so a new listing cannot free it
};

extern ReloadRequest reload;

// The whole program: returns only through exitProgram.
[[noreturn]] void pelmMain(int argc, char** argv);
void runMainLoop();
// The document's page: its colours, a cleared screen, the page's lower limit for two glyph
// heights, the cursor at the top and an empty page table.
void setUpDocumentScreen();
// Closes the banner and configuration streams and drops a pending reload.
void resetStartup();
