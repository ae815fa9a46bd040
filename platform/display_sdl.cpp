// The SDL display: the screen in a window, scaled by whole factors so the pixels stay sharp,
// and the window's events turned into keys while getch waits.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include <dlfcn.h>
#include <linux/kd.h>
#include <sys/ioctl.h>

#include "platform/display.h"
#include "platform/display_sdl.h"
#include "platform/frames.h"
#include "platform/window.h"

namespace {

struct SdlWindow {
    SDL_Window* window = nullptr;
    SDL_Renderer* renderer = nullptr;  // only where the window has no surface of its own
    SDL_Texture* texture = nullptr;    // the screen in colours, 640 x 480, for the renderer
    KeyQueue keys;                     // typed, not yet read
};

SdlWindow sdl;

// The largest whole factor that fits the desktop, counted in real pixels: on a high-DPI
// screen a window point is several pixels.
int fittingScale(double pixelsPerPoint) {
    int display = std::max(0, sdlLib.GetWindowDisplayIndex(sdl.window));
    SDL_Rect usable;
    if (sdlLib.GetDisplayUsableBounds(display, &usable) != 0 &&
        sdlLib.GetDisplayBounds(display, &usable) != 0)
        return 1;
    int top = 0, left = 0, bottom = 0, right = 0;
    sdlLib.GetWindowBordersSize(sdl.window, &top, &left, &bottom, &right);
    double width = (usable.w - left - right) * pixelsPerPoint;
    double height = (usable.h - top - bottom) * pixelsPerPoint;
    return std::max(1, static_cast<int>(std::min(width / screenWidth, height / screenHeight)));
}

void sizeWindow() {
    int pixelsWide = screenWidth, pixelsHigh = screenHeight;
    sdlLib.GetWindowSizeInPixels(sdl.window, &pixelsWide, &pixelsHigh);
    double pixelsPerPoint = std::max(1.0, pixelsWide / double(screenWidth));
    int fitting = fittingScale(pixelsPerPoint);
    int scale = requestedScale();
    if (scale > fitting) {
        // As it was given: a value past the largest scale was cut down already.
        std::fprintf(stderr, "pelm: PELM_SCALE=%s does not fit the desktop; the scale is %d\n",
                     std::getenv("PELM_SCALE"), fitting);
        scale = fitting;
    }
    if (scale == 0) scale = fitting;
    int width = static_cast<int>(std::ceil(screenWidth * scale / pixelsPerPoint));
    int height = static_cast<int>(std::ceil(screenHeight * scale / pixelsPerPoint));
    sdlLib.SetWindowSize(sdl.window, width, height);
    int display = std::max(0, sdlLib.GetWindowDisplayIndex(sdl.window));
    sdlLib.SetWindowPosition(sdl.window, SDL_WINDOWPOS_CENTERED_DISPLAY(display),
                             SDL_WINDOWPOS_CENTERED_DISPLAY(display));
}

// Whole factors while the window is big enough, otherwise the best fit; centred either way.
SDL_Rect screenPlace() {
    int width = screenWidth, height = screenHeight;
    sdlLib.GetWindowSizeInPixels(sdl.window, &width, &height);
    double fit = std::min(width / double(screenWidth), height / double(screenHeight));
    double scale = fit >= 1 ? std::floor(fit) : fit;
    int w = std::max(1, static_cast<int>(screenWidth * scale));
    int h = std::max(1, static_cast<int>(screenHeight * scale));
    return {(width - w) / 2, (height - h) / 2, w, h};
}

void paint() {
    if (!sdl.renderer) {
        paintSurface(sdl.window, screenPlace());
        return;
    }
    uint32_t palette[16];
    shownPalette(palette);
    void* target;
    int pitch;
    if (sdlLib.LockTexture(sdl.texture, nullptr, &target, &pitch) == 0) {
        const uint8_t* pixels = screenPixels();
        for (int y = 0; y < screenHeight; ++y) {
            auto* row = reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(target) + y * pitch);
            for (int x = 0; x < screenWidth; ++x)
                row[x] = 0xFF000000u | palette[pixels[y * screenWidth + x] & 15];
        }
        sdlLib.UnlockTexture(sdl.texture);
    }
    sdlLib.SetRenderDrawColor(sdl.renderer, 0, 0, 0, 255);
    sdlLib.RenderClear(sdl.renderer);
    SDL_Rect place = screenPlace();
    sdlLib.RenderCopy(sdl.renderer, sdl.texture, nullptr, &place);
    sdlLib.RenderPresent(sdl.renderer);
}

bool makeTexture() {
    sdl.texture = sdlLib.CreateTexture(sdl.renderer, SDL_PIXELFORMAT_ARGB8888,
                                       SDL_TEXTUREACCESS_STREAMING, screenWidth, screenHeight);
    return sdl.texture != nullptr;
}

void closeWindow() {
    closeBell();
    if (sdl.texture) sdlLib.DestroyTexture(sdl.texture);
    if (sdl.renderer) sdlLib.DestroyRenderer(sdl.renderer);
    if (sdl.window) sdlLib.DestroyWindow(sdl.window);
    sdl = SdlWindow{};
    forgetPendingKeys();
    sdlLib.Quit();
}

bool isSet(const char* name) {
    const char* value = std::getenv(name);
    return value && *value;
}

// The Linux console (not a terminal window, not SSH): SDL may draw there itself.
bool onVirtualConsole() {
    char type = 0;
    return ioctl(0, KDGKBTYPE, &type) == 0;
}

// Left to itself, SDL falls back to a display that shows nothing when there is none, and
// pelm would wait for keys nobody can type. Only drivers with a screen are offered, unless
// SDL_VIDEODRIVER asks for one.
bool chooseVideoDriver(std::string& reason) {
    if (isSet("SDL_VIDEODRIVER")) return true;
    bool desktop = isSet("DISPLAY") || isSet("WAYLAND_DISPLAY");
    bool console = onVirtualConsole();
    std::string drivers;
    if (isSet("DISPLAY")) drivers += "x11,";
    if (isSet("WAYLAND_DISPLAY")) drivers += "wayland,";
    if (console) drivers += "KMSDRM,";
    // With nothing to offer, X is asked anyway, for SDL's own reason. SDL names the list in
    // its error: no comma at its end.
    if (!drivers.empty()) drivers.pop_back();
    sdlLib.SetHint(SDL_HINT_VIDEODRIVER, drivers.empty() ? "x11" : drivers.c_str());
    if (sdlLib.InitSubSystem(SDL_INIT_VIDEO) == 0) return true;
    if (desktop)
        reason = sdlLib.GetError();
    else
        reason = std::string("no display (neither DISPLAY nor WAYLAND_DISPLAY is set; ") +
                 (console ? "the console: " : "SDL: ") + sdlLib.GetError() + ")";
    return false;
}

// Xlib ends pelm with exit(1) when the desktop's connection is lost (a logout, a broken
// ssh -X) or the window is destroyed by another program. Its handlers still do that, and
// report as before, once the page has been kept.
using XIoHandler = int (*)(void*);
using XErrorHandler = int (*)(void*, void*);
XIoHandler previousIoHandler = nullptr;
XErrorHandler previousErrorHandler = nullptr;

int keepPlaceOnLostDesktop(void* connection) {
    runLeaveHooksBeforeExit();
    return previousIoHandler ? previousIoHandler(connection) : 0;
}

int keepPlaceOnXError(void* connection, void* error) {
    runLeaveHooksBeforeExit();
    return previousErrorHandler ? previousErrorHandler(connection, error) : 0;
}

// SDL loads Xlib itself when it uses X; nothing to do where it did not.
void watchDesktopConnection() {
    void* x11 = dlopen("libX11.so.6", RTLD_LAZY | RTLD_NOLOAD);
    if (!x11) return;
    auto setIo = reinterpret_cast<XIoHandler (*)(XIoHandler)>(dlsym(x11, "XSetIOErrorHandler"));
    auto setError =
        reinterpret_cast<XErrorHandler (*)(XErrorHandler)>(dlsym(x11, "XSetErrorHandler"));
    if (setIo && !previousIoHandler) previousIoHandler = setIo(keepPlaceOnLostDesktop);
    if (setError && !previousErrorHandler) previousErrorHandler = setError(keepPlaceOnXError);
    dlclose(x11);  // SDL's own reference keeps it loaded
}

bool openWindow(const std::string& title, std::string& reason) {
    if (!loadSdl(reason)) return false;
    sdlLib.SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "nearest");
    // A 640x480 picture in whole factors needs no GPU: without GL the window costs a
    // fraction of the memory and threads (no llvmpipe rasterisers under Xvfb).
    sdlLib.SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    if (!chooseVideoDriver(reason) ||
        (!sdlLib.WasInit(SDL_INIT_VIDEO) && sdlLib.InitSubSystem(SDL_INIT_VIDEO) != 0)) {
        if (reason.empty()) reason = sdlLib.GetError();
        sdlLib.Quit();
        return false;
    }
    watchDesktopConnection();
    sdl.window = sdlLib.CreateWindow(
        title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, screenWidth, screenHeight,
        SDL_WINDOW_HIDDEN | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
    // The console has no window surface of its own; there only a GL renderer will do.
    bool surface = sdl.window && sdlLib.GetWindowSurface(sdl.window) &&
                   sdlLib.GetWindowSurface(sdl.window)->format->BytesPerPixel == 4;
    if (sdl.window && !surface) {
        sdl.renderer = sdlLib.CreateRenderer(sdl.window, -1, SDL_RENDERER_ACCELERATED);
        if (!sdl.renderer)
            sdl.renderer = sdlLib.CreateRenderer(sdl.window, -1, SDL_RENDERER_SOFTWARE);
    }
    if (!sdl.window || (!surface && (!sdl.renderer || !makeTexture()))) {
        reason = sdlLib.GetError();
        closeWindow();
        return false;
    }
    sizeWindow();
    sdlLib.ShowWindow(sdl.window);
    sdlLib.StartTextInput();
    return true;
}

void toggleFullScreen() {
    bool full = sdlLib.GetWindowFlags(sdl.window) & SDL_WINDOW_FULLSCREEN_DESKTOP;
    sdlLib.SetWindowFullscreen(sdl.window, full ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
    paint();
}

void quitFromWindow() {
    closegraph();
    exitProgram(1);
}

// Alt+Enter and Ctrl+F5 belong to the window; getch never sees them.
bool windowKey(const SDL_KeyboardEvent& event) {
    SDL_Keycode key = event.keysym.sym;
    if ((key == SDLK_RETURN || key == SDLK_KP_ENTER) && (event.keysym.mod & KMOD_ALT)) {
        if (!event.repeat) toggleFullScreen();
        return true;
    }
    if (key == SDLK_F5 && (event.keysym.mod & KMOD_CTRL)) {
        if (!event.repeat) saveScreenshot();
        return true;
    }
    return false;
}

// A notch down pages on as Enter does, a notch up goes back as "b" does.
void queueWheel(const SDL_MouseWheelEvent& wheel) {
    int notches = wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -wheel.y : wheel.y;
    for (int i = 0; i < std::abs(notches); ++i) sdl.keys.push_back(notches < 0 ? 13 : 'b');
}

void handleWindowEvent(const SDL_WindowEvent& event) {
    switch (event.event) {
        case SDL_WINDOWEVENT_CLOSE:
            quitFromWindow();
            break;
        case SDL_WINDOWEVENT_EXPOSED:
        case SDL_WINDOWEVENT_SHOWN:
        case SDL_WINDOWEVENT_RESTORED:
        case SDL_WINDOWEVENT_SIZE_CHANGED:
            paint();
            break;
    }
}

void handleEvent(const SDL_Event& event) {
    switch (event.type) {
        case SDL_QUIT:
            quitFromWindow();
            break;
        case SDL_WINDOWEVENT:
            handleWindowEvent(event.window);
            break;
        case SDL_KEYDOWN:
            if (!windowKey(event.key)) queueKeyDown(event.key.keysym, sdl.keys);
            break;
        case SDL_TEXTINPUT:
            queueText(event.text.text, sdl.keys);
            break;
        case SDL_MOUSEWHEEL:
            queueWheel(event.wheel);
            break;
        case SDL_RENDER_DEVICE_RESET:
            if (!sdl.renderer) break;
            sdlLib.DestroyTexture(sdl.texture);
            if (!makeTexture()) {
                std::fprintf(stderr, "pelm: the window was lost: %s\n", sdlLib.GetError());
                quitFromWindow();
            }
            paint();
            break;
        case SDL_RENDER_TARGETS_RESET:
            paint();
            break;
    }
}

int nextWindowKey() {
    // SDL's wait goes on through a signal, so it stops now and then to see whether one came.
    while (sdl.keys.empty()) {
        leaveOnPendingSignal();
        quietBell();
        SDL_Event event;
        Uint32 start = sdlLib.GetTicks();
        if (sdlLib.WaitEventTimeout(&event, 100))
            handleEvent(event);
        else if (sdlLib.GetTicks() - start < 50)
            sdlLib.Delay(10);  // it failed at once: no busy loop
    }
    int key = sdl.keys.front();
    sdl.keys.pop_front();
    return key;
}

// The title is given at every key wait; X is told only when it changes, a round trip saved.
void setWindowTitle(const std::string& title) {
    if (title != sdlLib.GetWindowTitle(sdl.window))
        sdlLib.SetWindowTitle(sdl.window, title.c_str());
}

}  // namespace

const DisplayOps sdlDisplay = {
    openWindow, closeWindow, paint, nextWindowKey, setWindowTitle, playBell,
};
