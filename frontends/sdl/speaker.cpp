#include "frontends/sdl/speaker.h"
#include "frontends/sdl/quiet_stderr.h"

namespace {
constexpr int RATE = 44100;
// The BIOS's beep: timer 2 divided by 1331 from 1.19318 MHz, about 896 Hz.
constexpr double TONE_HZ = 1193182.0 / 1331.0;
constexpr double TONE_SECONDS = 0.2;
constexpr int16_t AMPLITUDE = 5000;
// Bells rung faster than they can sound are dropped beyond this much queued sound.
constexpr uint32_t MAX_QUEUED_BYTES = RATE * 2; // one second of 16-bit mono
} // namespace

Speaker::~Speaker() {
    if (device_) SDL_CloseAudioDevice(device_);
}

bool Speaker::open(std::string& why) {
    {
        QuietStderr quiet;
        if (SDL_InitSubSystem(SDL_INIT_AUDIO) == 0) {
            SDL_AudioSpec want{}, have{};
            want.freq = RATE;
            want.format = AUDIO_S16SYS;
            want.channels = 1;
            want.samples = 1024;
            device_ = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
            if (device_ == 0) {
                why = SDL_GetError();
                SDL_QuitSubSystem(SDL_INIT_AUDIO);
            }
        } else {
            why = SDL_GetError();
        }
    }
    if (device_ == 0) return false;
    int samples = int(RATE * TONE_SECONDS);
    tone_.resize(samples);
    double half_period = RATE / TONE_HZ / 2;
    for (int i = 0; i < samples; ++i)
        tone_[i] = (int(i / half_period) % 2) ? AMPLITUDE : int16_t(-AMPLITUDE);
    return true;
}

void Speaker::beep() {
    if (!device_) return;
    if (SDL_GetQueuedAudioSize(device_) > MAX_QUEUED_BYTES) return;
    SDL_QueueAudio(device_, tone_.data(), uint32_t(tone_.size() * sizeof(int16_t)));
    last_beep_ms_ = SDL_GetTicks64();
    if (!playing_) {
        SDL_PauseAudioDevice(device_, 0);
        playing_ = true;
    }
}

void Speaker::rest() {
    // The device's own buffer still plays for a moment after the queue empties.
    if (playing_ && SDL_GetQueuedAudioSize(device_) == 0 &&
        SDL_GetTicks64() - last_beep_ms_ > 1000) {
        SDL_PauseAudioDevice(device_, 1);
        playing_ = false;
    }
}
