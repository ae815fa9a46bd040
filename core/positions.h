// Where each document was left, kept between runs, and the way back there on reopening.
#pragma once
#include <string>

struct ReadingPositions {
    std::string path;    // the open document's absolute path; empty: its place is not kept
    long long size;      // its size when it was opened
    long long modified;  // its modification time then, in nanoseconds
    bool shown;          // it is on screen, so leaving it keeps the page shown
    bool warned;         // a fault of the positions file was reported; one word a run
    bool keeping;        // being written, when an ending signal runs the leave hooks again
};

extern ReadingPositions positions;

// Notes which file `handle` holds before it is loaded; PELM_RESUME=off leaves it unknown.
void identifyDocument(int handle, const char* fileName);
// The document is about to be drawn from its start. When a place is remembered for it, the
// way there is laid out without waits, and the page that holds it is the first one shown.
void resumeDocument();
// Remembers the page on screen for the document being left. A leave hook too: it bears being
// run again, and does nothing before the document is shown.
void keepPosition();
void resetPositions();
