// Flood fill: the 4-connected area around a seed, up to a border colour, in the fill colour.
#include <cstring>
#include <vector>

#include "platform/window.h"
#include "platform/screenstate.h"

namespace {

// A separate mark per pixel, because the fill colour may already be on the screen (or be the
// border colour itself): the colour alone cannot tell which pixels have been reached.
uint8_t reached[screenWidth * screenHeight];

struct Seed {
    int x, y;
};

bool fillable(int x, int y, int border) {
    int at = y * screenWidth + x;
    return !reached[at] && screenState.pixels[at] != border;
}

// Pushes one seed for each run of fillable pixels of row y between left and right.
void seedRow(std::vector<Seed>& seeds, int left, int right, int y, int border) {
    bool inRun = false;
    for (int x = left; x <= right; ++x) {
        bool open = fillable(x, y, border);
        if (open && !inRun) seeds.push_back({x, y});
        inRun = open;
    }
}

void fillFrom(const ClipArea& clip, Seed start, int border, uint8_t color) {
    std::vector<Seed> seeds{start};
    while (!seeds.empty()) {
        Seed s = seeds.back();
        seeds.pop_back();
        if (!fillable(s.x, s.y, border)) continue;
        int left = s.x, right = s.x;
        while (left > clip.left && fillable(left - 1, s.y, border)) --left;
        while (right < clip.right && fillable(right + 1, s.y, border)) ++right;
        int row = s.y * screenWidth;
        std::memset(reached + row + left, 1, right - left + 1);
        std::memset(screenState.pixels + row + left, color, right - left + 1);
        if (s.y > clip.top) seedRow(seeds, left, right, s.y - 1, border);
        if (s.y < clip.bottom) seedRow(seeds, left, right, s.y + 1, border);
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
    std::memset(reached, 0, sizeof reached);
    fillFrom(clip, {int(sx), int(sy)}, border & 15, uint8_t(screenState.fillColor));
}
