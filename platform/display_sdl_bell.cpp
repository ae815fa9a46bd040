// The window's bell: a short tone through SDL audio. Audio opens at the first bell, and a
// machine without sound simply stays silent.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

#include "platform/display_sdl.h"

namespace {

constexpr int toneRate = 22050;
constexpr double toneHz = 800.0;
constexpr double toneSeconds = 0.1;

struct Bell {
    bool tried = false;            // audio was tried once, whatever came of it
    bool audio = false;            // SDL's audio is up: this machine has sound
    SDL_AudioDeviceID device = 0;  // open while a beep plays; 0 otherwise
    std::vector<int16_t> tone;     // one beep, ready to queue
    Uint32 heardBy = 0;            // SDL's ticks when the last beep has been played out
};

Bell bell;

bool silenced() {
    const char* setting = std::getenv("PELM_BEEP");
    return setting && std::strcmp(setting, "off") == 0;
}

void makeTone() {
    int samples = static_cast<int>(toneRate * toneSeconds);
    int fade = toneRate / 200;  // 5 ms each end, so the tone does not click
    bell.tone.resize(static_cast<size_t>(samples));
    for (int i = 0; i < samples; ++i) {
        double envelope = std::fmin(1.0, std::fmin(i, samples - 1 - i) / double(fade));
        double wave = std::sin(2 * M_PI * toneHz * i / toneRate);
        bell.tone[static_cast<size_t>(i)] = static_cast<int16_t>(8000 * envelope * wave);
    }
}

// Sound libraries print their complaints about missing devices on standard error; a
// missing device is no error for pelm, so they are kept quiet while audio opens.
void openAudioQuietly() {
    std::fflush(stderr);
    int savedStderr = dup(2);
    int null = open("/dev/null", O_WRONLY | O_CLOEXEC);
    if (savedStderr >= 0 && null >= 0) dup2(null, 2);
    if (!bell.audio) bell.audio = sdlLib.InitSubSystem(SDL_INIT_AUDIO) == 0;
    if (bell.audio) {
        SDL_AudioSpec want{};
        want.freq = toneRate;
        want.format = AUDIO_S16SYS;
        want.channels = 1;
        want.samples = 1024;
        bell.device = sdlLib.OpenAudioDevice(nullptr, 0, &want, nullptr, 0);
        if (!bell.device) {
            sdlLib.QuitSubSystem(SDL_INIT_AUDIO);
            bell.audio = false;
        }
    }
    if (savedStderr >= 0 && null >= 0) dup2(savedStderr, 2);
    if (savedStderr >= 0) close(savedStderr);
    if (null >= 0) close(null);
}

}  // namespace

// The device is opened for each beep and closed after it (quietBell): an open one streams
// silence, paused or not, which keeps the sound server awake and shows pelm as playing.
void playBell() {
    if (silenced() || (bell.tried && !bell.audio)) return;
    bell.tried = true;
    if (!bell.device) openAudioQuietly();
    if (!bell.device) return;
    if (bell.tone.empty()) makeTone();
    sdlLib.ClearQueuedAudio(bell.device);
    sdlLib.QueueAudio(bell.device, bell.tone.data(),
                      static_cast<Uint32>(bell.tone.size() * sizeof(int16_t)));
    sdlLib.PauseAudioDevice(bell.device, 0);
    // The tone, and the device's own buffer of 1024 samples after it, with time to spare.
    bell.heardBy = sdlLib.GetTicks() + Uint32(1000 * toneSeconds) + 150;
}

void quietBell() {
    if (!bell.device || int32_t(sdlLib.GetTicks() - bell.heardBy) < 0 ||
        sdlLib.GetQueuedAudioSize(bell.device) != 0)
        return;
    sdlLib.CloseAudioDevice(bell.device);
    bell.device = 0;
}

void closeBell() {
    if (bell.device) sdlLib.CloseAudioDevice(bell.device);
    if (bell.audio) sdlLib.QuitSubSystem(SDL_INIT_AUDIO);
    bell = Bell{};
}
