#pragma once
// The front end of `glyphex render`: no screen and no keys. It watches the program play its
// file onto the screen (one keyboard poll per byte played), takes a frame every so many bytes
// for an animation, and when the program is idle (the file has played) writes what the
// monitor shows as a picture, an animation or text, and ends the run.
#include "frontends/render/gif_writer.h"
#include "frontends/render/output_file.h"
#include "frontends/render/picture_shape.h"
#include "pc/frontend.h"
#include "pc/pc.h"
#include "pc/render.h"
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

enum class RenderFormat { Png, Gif, Txt, Ans, Html };
constexpr uint64_t GIF_MAX_BYTES = uint64_t(256) << 20;

struct RenderJob {
    RenderFormat format = RenderFormat::Png;
    ArtLimit art; // the input's art without its SAUCE record
    std::string output;
    // false: output is a name render chose, written only where no file is called so yet.
    bool replace = true;
    PictureShape shape;
    // The text screen's blinking cursor drawn in the pictures (the Atari screen's cursor is a
    // cell the program draws, and the program is told whether to).
    bool cursor = false;
    Mode4Colors colors = Mode4Colors::Cga;
    // Every row the file brought, those that scrolled off the top too, as one tall picture or
    // text (not a GIF); the PC's history then holds CANVAS_HISTORY_ROWS.
    bool canvas = false;
    // The screen after this many bytes of the file have been played (0: once it has all).
    uint64_t at_bytes = 0;
    // The animation: a frame after every frame_bytes bytes, each shown for as long as those
    // bytes take at `baud` bits a second (ten bits a byte): by default the pace that a file to
    // view plays at, the modem's that these screens were made for.
    long frame_bytes = 40;
    long baud = 2400;
    std::string title; // of an HTML page; the input's name
    // The art's own fields (its SAUCE record's Title, Author, ...): the PNG's text chunks, the
    // GIF's comment, the HTML page's meta tags and caption.
    std::vector<std::pair<std::string, std::string>> fields;
    // The most bytes a file may play (one poll each): a longer one (an endless device or FIFO)
    // ends the run with status 2 and no output.
    uint64_t max_bytes = uint64_t(16) << 20;
    // The bounds of an animation, so that one render cannot fill a disk or run for hours: its
    // size in bytes, and the frames drawn (0: as many as GIF_FRAME_PIXELS make at the
    // picture's size; a frame's work goes with its pixels).
    uint64_t max_gif_bytes = GIF_MAX_BYTES;
    uint64_t max_frames = 0;
    // A line on standard error that tells how far a long animation has come (standard error a
    // terminal); input_size is the file's length when it is known, else 0.
    bool progress = false;
    uint64_t input_size = 0;
    // The render is the process's last work: once its output is in place the process ends
    // there (status 0), rather than unwinding the emulated PC only to end after it.
    bool end_process = false;
};
// The progress line is written after every so many frames: an animation shorter than that
// shows none.
constexpr uint64_t GIF_PROGRESS_FRAMES = 256;
constexpr int GIF_MIN_DELAY_CS = 2; // viewers slow down shorter frames
constexpr int GIF_HOLD_CS = 500;    // the last frame, should a viewer loop the animation
// 100,000 frames of 320x200: a minute or two of work, and several MiB of text played.
constexpr uint64_t GIF_FRAME_PIXELS = uint64_t(100000) * 320 * 200;

// The message for an input longer than max_bytes.
std::string render_too_long(const std::string& input, uint64_t max_bytes);
// The frames an animation of width x height may have at most by default.
uint64_t gif_default_frames(int width, int height);

// The output format that a file name's extension asks for; false when it names none.
bool render_format_for(const std::string& path, RenderFormat& format);
// Frame bytes raised, if need be, so that a frame lasts at least GIF_MIN_DELAY_CS.
long gif_frame_bytes(long frame_bytes, long baud);

class RenderFrontend : public Frontend {
  public:
    explicit RenderFrontend(RenderJob job);
    void poll(Pc& pc, bool idle) override;
    uint64_t quiet_polls(const Pc& pc) const override;
    void skip_polls(Pc& pc, uint64_t n) override;
    void wait_key(Pc& pc) override;
    void delay(Pc& pc, uint32_t ms) override;
    int run_child(Pc& pc, const std::vector<std::string>& argv) override;

  private:
    void take_frame(Pc& pc);
    // Write the output and end the run: PowerOff 0, or 1 with a message on standard error (no
    // output, an old file of that name as it was).
    [[noreturn]] void finish(Pc& pc);
    // The file is longer than max_bytes: no output (a GIF begun is removed), status 2.
    [[noreturn]] void refuse_long_input();
    // The progress line, written again in place; cleared from the terminal.
    void show_progress();
    void clear_progress();
    // The word that the file ended before the byte of --at.
    void note_past_end();
    // What the monitor shows, in the job's shape, into frame_.
    void draw(const Pc& pc);
    // The same of a graphics mode in the animation's palette, straight from the video memory,
    // into indexed_frame_.
    void draw_indexed(const Pc& pc);
    // One more frame of the animation (pictures of width x height) drawn; false (and error_)
    // past the bound.
    bool count_frame(int width, int height);
    bool open_gif(Pc& pc, int width, int height);
    // The canvas's note of its top rows lost past the history's bound, if any were.
    void note_canvas_lost(const Pc& pc);
    // The whole text into the output file, put in place.
    bool write_text(Pc& pc, const std::string& text);

    RenderJob job_;
    uint64_t polls_ = 0;
    uint64_t frames_ = 0; // frame intervals taken so far
    uint64_t drawn_ = 0;  // frames of the animation drawn
    uint64_t shown_cs_ = 0;
    Picture raw_, frame_;
    IndexedPicture indexed_raw_, indexed_frame_;
    PackedPicture packed_;
    std::vector<uint8_t> packed_bytes_;        // the bytes of packed_'s rows
    uint64_t frame_generation_ = ~uint64_t{0}; // the adapter's generation in the last frame
    RenderOutput output_; // before gif_, which writes into its stream until it is gone
    GifWriter gif_;
    bool gif_open_ = false;
    std::size_t progress_width_ = 0; // of the progress line on the terminal, 0 when none
    std::string error_;
};
