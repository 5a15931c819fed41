#pragma once
// The PC speaker's bell: a short square-wave tone on the host's audio device.
#include <SDL.h>
#include <string>
#include <vector>

class Speaker {
  public:
    Speaker() = default;
    Speaker(const Speaker&) = delete;
    Speaker& operator=(const Speaker&) = delete;
    ~Speaker();
    // False when there is no audio device (why says what SDL found); the bell must then be
    // shown another way.
    bool open(std::string& why);
    bool is_open() const { return device_ != 0; }
    void beep();
    // Stop the device while nothing is queued, so a silent speaker costs nothing.
    void rest();

  private:
    SDL_AudioDeviceID device_ = 0;
    bool playing_ = false;
    uint64_t last_beep_ms_ = 0;
    std::vector<int16_t> tone_;
};
