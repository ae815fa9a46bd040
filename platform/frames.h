// Pictures of the screen: PELM_FRAMES at every key wait, and the window's screenshots.
#pragma once
#include <string>

// Takes PELM_FRAMES; a folder that cannot be written ends pelm with status 1 here, at start,
// rather than losing frames later.
void startFrames();
void stopFrames();
// Numbering starts again from the first frame.
void resetFrameCount();
// One frame for this key wait, when PELM_FRAMES asked for them.
void writeFrame();
// The screen as it stands to pelm-NNNN.png in the current folder; a message on failure.
void saveScreenshot();
// The screen as a PNG in memory, each pixel `scale` times across and down; false when
// libpng gave up.
bool encodeScreenPng(int scale, std::string& png);
