// SDL's functions as the window calls them. The library and the forty-odd libraries it
// pulls in are loaded only when a window is wanted, so headless and terminal runs start
// without them.
#pragma once
#include <string>

#include <SDL.h>

// Every SDL function pelm calls, by its name without the prefix.
// clang-format off
#define PELM_SDL_FUNCTIONS(X) \
    X(ClearQueuedAudio) X(CloseAudioDevice) X(CreateRenderer) X(CreateTexture) \
    X(CreateWindow) X(Delay) X(DestroyRenderer) X(DestroyTexture) X(DestroyWindow) \
    X(FillRect) X(GetDisplayBounds) X(GetDisplayUsableBounds) X(GetError) X(GetQueuedAudioSize) X(GetTicks) \
    X(GetWindowBordersSize) X(GetWindowDisplayIndex) X(GetWindowFlags) \
    X(GetWindowSizeInPixels) X(GetWindowSurface) X(GetWindowTitle) X(InitSubSystem) \
    X(LockSurface) X(LockTexture) X(MapRGB) X(OpenAudioDevice) X(PauseAudioDevice) \
    X(QueueAudio) X(Quit) X(QuitSubSystem) X(RenderClear) X(RenderCopy) \
    X(RenderPresent) X(SetHint) X(SetRenderDrawColor) X(SetWindowFullscreen) \
    X(SetWindowPosition) X(SetWindowSize) X(SetWindowTitle) X(ShowWindow) \
    X(StartTextInput) X(UnlockSurface) X(UnlockTexture) X(UpdateWindowSurface) \
    X(WaitEventTimeout) X(WasInit)
// clang-format on

struct SdlLibrary {
#define PELM_SDL_POINTER(name) decltype(&::SDL_##name) name = nullptr;
    PELM_SDL_FUNCTIONS(PELM_SDL_POINTER)
#undef PELM_SDL_POINTER
};

// Filled by loadSdl; only the window's files call through it.
extern SdlLibrary sdlLib;

// Loads the library and finds each function, once; after a failure, the same reason again.
bool loadSdl(std::string& reason);
