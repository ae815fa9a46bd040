// Reading 8x8 text back from a 640-pixel-wide picture, dot for dot against the text font.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

// True when the cells from (x, y) show exactly `text`: its dots in `color`, every other dot
// `fill`. Only the cells' first `rows` rows are read, for text cut off at an edge.
testing::AssertionResult showsText(const uint8_t* pixels, int x, int y, const std::string& text,
                                   int color, int fill, int rows = 8);
