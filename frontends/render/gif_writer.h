#pragma once
// An animated GIF written frame by frame with giflib: one palette for the whole animation
// (the CGA's 16 colours and the Atari's), each frame only the rectangle that changed since the
// frame before, drawn over it; played once, so that the last frame stays.
#include "pc/render.h"
#include <string>

struct GifFileType;

class GifWriter {
  public:
    GifWriter() = default;
    ~GifWriter();
    GifWriter(const GifWriter&) = delete;
    GifWriter& operator=(const GifWriter&) = delete;

    // Create the file for pictures of width x height; false with a message.
    bool open(const std::string& path, int width, int height, std::string& error);
    // The next frame, shown for delay_cs hundredths of a second. A frame equal to the one
    // before only lengthens that one. The frame's pixels are taken over (frame is left with
    // others, to be drawn over as a buffer).
    bool add(Picture& frame, int delay_cs, std::string& error);
    // The frame before, shown delay_cs longer (the picture has not changed).
    void extend(int delay_cs);
    // Write the last frame (held for hold_cs) and close the file.
    bool finish(int hold_cs, std::string& error);
    int frames_written() const { return written_; }

  private:
    bool write_pending(int delay_cs, std::string& error);
    bool fail(int code, std::string& error);

    GifFileType* gif_ = nullptr;
    std::string path_;
    int width_ = 0, height_ = 0;
    Picture shown_;   // what the animation shows after the frames written so far
    Picture pending_; // the newest frame, not written yet
    bool have_pending_ = false;
    int pending_delay_ = 0;
    int written_ = 0;
};
