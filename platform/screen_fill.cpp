// Flood fill: the 4-connected area around a seed, up to a border colour, in the fill colour.
#include <algorithm>
#include <cstring>
#include <vector>

#include "platform/window.h"
#include "platform/screenstate.h"

namespace {

// The area is found as runs: the stretches of each row that hold no border pixel. Two runs of
// neighbouring rows that share a column touch. Working by runs rather than pixels keeps the
// help and chooser windows' fills (the whole window, every time) cheap.
struct Run {
    int left, right;  // screen columns, both included
    bool reached;
};

struct FillWork {
    std::vector<Run> runs;      // all rows' runs, row by row, left to right
    std::vector<int> rowStart;  // index of each clip row's first run; one more at the end
    std::vector<int> pending;   // runs reached whose neighbours are still to be looked at
};

FillWork work;

void findRuns(const ClipArea& clip, uint8_t border) {
    work.runs.clear();
    work.rowStart.clear();
    settleRows(clip.top, clip.bottom);
    for (int y = clip.top; y <= clip.bottom; ++y) {
        work.rowStart.push_back(int(work.runs.size()));
        const uint8_t* row = screenState.pixels + y * screenWidth;
        int x = clip.left;
        while (x <= clip.right) {
            auto* stop =
                static_cast<const uint8_t*>(std::memchr(row + x, border, clip.right - x + 1));
            int end = stop ? int(stop - row) : clip.right + 1;
            if (end > x) work.runs.push_back({x, end - 1, false});
            x = end + 1;
        }
    }
    work.rowStart.push_back(int(work.runs.size()));
}

// Reaches the runs of clip row `row` that share a column with left..right.
void reachTouching(int row, int left, int right) {
    auto first = work.runs.begin() + work.rowStart[row];
    auto last = work.runs.begin() + work.rowStart[row + 1];
    auto run = std::lower_bound(first, last, left,
                                [](const Run& r, int column) { return r.right < column; });
    for (; run != last && run->left <= right; ++run)
        if (!run->reached) {
            run->reached = true;
            work.pending.push_back(int(run - work.runs.begin()));
        }
}

void fillFrom(const ClipArea& clip, int x, int y, uint8_t border, uint8_t color) {
    findRuns(clip, border);
    int rows = clip.bottom - clip.top + 1;
    reachTouching(y - clip.top, x, x);  // none when the seed itself is a border pixel
    while (!work.pending.empty()) {
        int index = work.pending.back();
        work.pending.pop_back();
        const Run run = work.runs[index];
        int row = int(std::upper_bound(work.rowStart.begin(), work.rowStart.end(), index) -
                      work.rowStart.begin()) -
                  1;
        if (row > 0) reachTouching(row - 1, run.left, run.right);
        if (row + 1 < rows) reachTouching(row + 1, run.left, run.right);
    }
    for (int row = 0; row < rows; ++row)
        for (int i = work.rowStart[row]; i < work.rowStart[row + 1]; ++i) {
            const Run& run = work.runs[i];
            if (run.reached) {
                markInk(clip.top + row, clip.top + row);
                std::memset(screenState.pixels + (clip.top + row) * screenWidth + run.left, color,
                            run.right - run.left + 1);
            }
        }
}

}  // namespace

// Every pattern but EMPTY_FILL paints solid; EMPTY_FILL paints the background value 0.
void setfillstyle(int pattern, int color) {
    screenState.fillColor = pattern == EMPTY_FILL ? BLACK : color & 15;
}

void floodfill(int x, int y, int border) {
    const viewporttype& v = screenState.viewport;
    ClipArea clip = clipArea();
    long long sx = (long long)v.left + x, sy = (long long)v.top + y;
    if (!insideClip(clip, sx, sy)) return;
    fillFrom(clip, int(sx), int(sy), uint8_t(border & 15), uint8_t(screenState.fillColor));
}
