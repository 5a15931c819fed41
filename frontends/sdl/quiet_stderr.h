#pragma once
// While one lives, standard error goes nowhere. The libraries that SDL tries in turn (sound
// servers, ALSA, Wayland) write each of their failures there; the caller says in one line what
// came of it instead.
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

class QuietStderr {
  public:
    QuietStderr() {
        std::fflush(stderr);
        saved_ = dup(2);
        int null = ::open("/dev/null", O_WRONLY);
        if (saved_ >= 0 && null >= 0) dup2(null, 2);
        if (null >= 0) close(null);
    }
    ~QuietStderr() {
        std::fflush(stderr);
        if (saved_ < 0) return;
        dup2(saved_, 2);
        close(saved_);
    }
    QuietStderr(const QuietStderr&) = delete;
    QuietStderr& operator=(const QuietStderr&) = delete;

  private:
    int saved_ = -1;
};
