// The page command loop and its page table.
#pragma once
#include <cstdint>
#include <vector>

struct PageTable {
    std::vector<int32_t> pageStart;  // first byte of each page reached; grows as needed
    int32_t curPage;                 // page just drawn (on entry) or to draw next (on return)
    int32_t maxPage;                 // highest page recorded
};

extern PageTable pages;

// As at program start, while the banner may page: every entry 0, curPage and maxPage 0.
void clearPageTable();
// Before a document: every entry 0, curPage 1, maxPage 0.
void resetPageTable();
// Waits for commands at a full page or at the end of the text; returns onto a cleared screen.
void pageCommandLoop();

// The way to a remembered page, laid out from the start of the text without drawing or key
// waits: each page on it is recorded as a forward key records it, and the page that holds
// `target` is the first one shown.
struct QuietLayout {
    bool active;     // nothing is drawn, full pages pass without a wait, no bell rings
    int32_t target;  // a byte of the page to be shown
};

extern QuietLayout quietLayout;

// Call with the text about to be drawn from its start, on page 1.
void layOutQuietlyTo(int32_t offset);
// The first byte of the page on screen; on the quiet way, that of the page it leads to.
int32_t shownPageStart();
