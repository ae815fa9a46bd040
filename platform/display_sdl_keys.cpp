// Window keys as getch has always given them: ASCII codes, Ctrl+letter as 1-26, keys
// without an ASCII code as 0 and a PC scan code, typed Chinese as GB2312 bytes.
#include <cstring>

#include "platform/display_sdl.h"
#include "platform/typedtext.h"

namespace {

// A keypad digit is queued at once by queueKeyDown, and the same press may arrive again as text in
// queueText. The digit kept here lets queueText drop that second copy. Each key press, each text
// and forgetPendingKeys clears it, so one press can swallow one text at most.
struct KeyTranslation {
    int pendingKeypadDigit = -1;  // a keypad digit already queued whose text event may follow
};

KeyTranslation translation;

struct ScanCode {
    SDL_Keycode key;
    uint8_t scan;
};

constexpr ScanCode scanCodes[] = {
    {SDLK_UP, 72},   {SDLK_DOWN, 80},   {SDLK_LEFT, 75},     {SDLK_RIGHT, 77},  {SDLK_HOME, 71},
    {SDLK_END, 79},  {SDLK_PAGEUP, 73}, {SDLK_PAGEDOWN, 81}, {SDLK_INSERT, 82}, {SDLK_DELETE, 83},
    {SDLK_F1, 59},   {SDLK_F2, 60},     {SDLK_F3, 61},       {SDLK_F4, 62},     {SDLK_F5, 63},
    {SDLK_F6, 64},   {SDLK_F7, 65},     {SDLK_F8, 66},       {SDLK_F9, 67},     {SDLK_F10, 68},
    {SDLK_F11, 133}, {SDLK_F12, 134},
};

// Keypad digits are digits whether NumLock is on or not, as in the PC's DOS box.
int keypadDigit(SDL_Scancode code) {
    if (code == SDL_SCANCODE_KP_0) return 0;
    // SDL numbers KP_1 to KP_9 in a row with KP_0 after them, so zero needs its own test; KP_5
    // gives 4 + 1 = 5.
    if (code >= SDL_SCANCODE_KP_1 && code <= SDL_SCANCODE_KP_9) return code - SDL_SCANCODE_KP_1 + 1;
    return -1;
}

int controlCode(const SDL_Keysym& key) {
    switch (key.sym) {
        case SDLK_RETURN:
        case SDLK_KP_ENTER:
            return 13;
        case SDLK_ESCAPE:
            return 27;
        case SDLK_BACKSPACE:
            return 8;
        case SDLK_TAB:
            return 9;
    }
    // Ctrl+C gives 3. A letter without Ctrl falls through to -1 and is left to queueText.
    if ((key.mod & KMOD_CTRL) && key.sym >= SDLK_a && key.sym <= SDLK_z)
        return key.sym - SDLK_a + 1;
    return -1;
}

}  // namespace

void queueKeyDown(const SDL_Keysym& key, KeyQueue& queue) {
    translation.pendingKeypadDigit = -1;
    if (int digit = keypadDigit(key.scancode); digit >= 0) {
        queue.push_back(static_cast<uint8_t>('0' + digit));
        translation.pendingKeypadDigit = '0' + digit;
        return;
    }
    if (int code = controlCode(key); code >= 0) {
        queue.push_back(static_cast<uint8_t>(code));
        return;
    }
    for (const ScanCode& entry : scanCodes) {
        if (entry.key == key.sym) {
            // The 0 must come first: 72 alone would read as the letter H, while 0 and then 72 is
            // the up arrow.
            queue.push_back(0);
            queue.push_back(entry.scan);
            return;
        }
    }
}

void queueText(const char* utf8, KeyQueue& queue) {
    if (translation.pendingKeypadDigit >= 0 && utf8[0] == translation.pendingKeypadDigit &&
        utf8[1] == '\0') {
        translation.pendingKeypadDigit = -1;
        return;
    }
    translation.pendingKeypadDigit = -1;
    size_t length = std::strlen(utf8);
    for (size_t at = 0; at < length;) {
        unsigned char lead = static_cast<unsigned char>(utf8[at]);
        size_t n = utf8Length(lead);
        // A character cut short by the end of the text is dropped, so gb2312Bytes is not handed
        // bytes past it.
        if (at + n > length) break;
        if (lead >= 0x20 && lead < 0x7F)
            queue.push_back(lead);
        else if (lead >= 0x80) {
            uint8_t bytes[2];
            size_t count = gb2312Bytes(utf8 + at, n, bytes);
            for (size_t i = 0; i < count; ++i) queue.push_back(bytes[i]);
        }
        at += n;
    }
}

// closeWindow calls this, so a digit left pending by one window cannot swallow text typed in the
// next.
void forgetPendingKeys() {
    translation.pendingKeypadDigit = -1;
}
