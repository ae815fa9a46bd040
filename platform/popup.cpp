// Pop-up windows over the page.
#include "platform/popup.h"

#include <new>

bool openPopup(PopupWindow& window, int left, int top, int right, int bottom) {
    getviewsettings(&window.savedViewport);
    window.beneath.reset(new (std::nothrow) uint8_t[imagesize(left, top, right, bottom)]);
    // The viewport has not changed yet, so failed memory leaves nothing to undo.
    if (!window.beneath) return false;
    // Taken before setviewport, since getimage counts from the viewport in force.
    getimage(left, top, right, bottom, window.beneath.get());
    setviewport(left, top, right, bottom, 1);
    return true;
}

void leavePopup(PopupWindow& window) {
    const viewporttype& saved = window.savedViewport;
    setviewport(saved.left, saved.top, saved.right, saved.bottom, saved.clip);
    window.beneath.reset();
}

void restorePopup(PopupWindow& window) {
    clearviewport();
    // 0, 0 is the pop-up's corner only until leavePopup brings back the old viewport and frees
    // this image.
    putimage(0, 0, window.beneath.get(), COPY_PUT);
    leavePopup(window);
}
