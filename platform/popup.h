// A window drawn over the page: the viewport and the picture beneath are saved on opening,
// so that closing can put the page back exactly.
#pragma once
#include <cstdint>
#include <memory>

#include "platform/window.h"

struct PopupWindow {
    viewporttype savedViewport;          // the caller's, back on closing
    std::unique_ptr<uint8_t[]> beneath;  // the page under the window; freed however a run ends
};

// Saves what the rectangle covers and makes it the clipped viewport. False, with nothing
// changed, when the picture cannot be saved: a window must never cover what it cannot restore.
bool openPopup(PopupWindow& window, int left, int top, int right, int bottom);
// Clears the window and puts the page back, then the caller's viewport.
void restorePopup(PopupWindow& window);
// The caller's viewport back, the window left on the screen for the caller to clear.
void leavePopup(PopupWindow& window);
