#pragma once
// An animated GIF written frame by frame with giflib: one palette for the whole animation
// (the CGA's 16 colours and the Atari's), each frame only the rectangle that changed since the
// frame before, drawn over it; played once, so that the last frame stays. The file never grows
// beyond a bound that the caller sets.
#include "frontends/render/picture_shape.h"
#include "pc/render.h"
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

struct GifFileType;

// The index in the animation's palette of a colour that a screen shows (0 for any other).
int gif_palette_index(uint32_t rgb);

class GifWriter {
  public:
    GifWriter() = default;
    ~GifWriter();
    GifWriter(const GifWriter&) = delete;
    GifWriter& operator=(const GifWriter&) = delete;

    // Begin the animation of pictures of width x height in an open stream (left open; name
    // is for the messages), of at most max_bytes bytes, with a comment (none when empty);
    // false with a message.
    bool open(std::FILE* stream, const std::string& name, int width, int height, uint64_t max_bytes,
              std::string& error, const std::string& comment = "");
    // The next frame, shown for delay_cs hundredths of a second. A frame equal to the one
    // before only lengthens that one.
    bool add(const Picture& frame, int delay_cs, std::string& error);
    // The same in the palette's indices (gif_palette_index); the frame's pixels are taken over
    // (frame is left with others, to be drawn over as a buffer).
    bool add(IndexedPicture& frame, int delay_cs, std::string& error);
    // The frame before, shown delay_cs longer (the picture has not changed).
    void extend(int delay_cs);
    // Write the last frame (held for hold_cs) and the trailer.
    bool finish(int hold_cs, std::string& error);
    // Drop the animation unwritten: nothing more goes to the stream (which may be closed).
    void discard();
    int frames_written() const { return written_; }
    // The animation would have grown beyond max_bytes: what failed did so for that.
    bool over_bound() const { return over_bound_; }

  private:
    static int write_out(GifFileType* gif, const unsigned char* data, int length);
    bool write_pending(int delay_cs, std::string& error);
    bool fail(int code, std::string& error);

    GifFileType* gif_ = nullptr;
    std::FILE* stream_ = nullptr;
    uint64_t bytes_ = 0, max_bytes_ = 0;
    bool over_bound_ = false;
    int write_errno_ = 0; // why the stream took no more
    std::string path_;
    int width_ = 0, height_ = 0;
    IndexedPicture shown_;   // what the animation shows after the frames written so far
    IndexedPicture pending_; // the newest frame, not written yet
    IndexedPicture indexed_; // a frame of colours turned into indices
    bool have_pending_ = false;
    int pending_delay_ = 0;
    int written_ = 0;
    uint32_t recent_[4] = {0, 0, 0, 0}; // the last colours met, which most pixels are
};
