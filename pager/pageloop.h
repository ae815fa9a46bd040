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
