/*
 * Plays a file through the emulated PC with no screen or keyboard and writes what it shows as a
 * PNG, an animated GIF or text. poll() drives it: it counts the bytes played, takes a GIF frame
 * every frame_bytes of them and calls finish() at the chosen byte or when the input is used up.
 * quiet_polls() and skip_polls() jump over polls that would only count, so they must agree with
 * poll() on every moment that matters. finish() never returns: it throws PowerOff or ends the
 * process. A failed step leaves its message in error_, and finish() then drops the output.
 */
#include "frontends/render/render_frontend.h"
#include "frontends/render/canvas.h"
#include "frontends/render/screen_text.h"
#include "pc/pc.h"
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <strings.h>

namespace {
constexpr uint64_t BITS_PER_BYTE = 10; // a start bit, eight data bits, a stop bit
} // namespace

std::string render_too_long(const std::string& input, uint64_t max_bytes) {
    return input + ": longer than " + std::to_string(max_bytes >> 20) +
           " MiB, more than render plays";
}

// The bound falls as the picture grows, so that the pixels of all frames together stay near
// GIF_FRAME_PIXELS. Sizes below 1 count as 1, which keeps the division from a zero, and even a
// huge picture gets one frame.
uint64_t gif_default_frames(int width, int height) {
    uint64_t pixels = uint64_t(std::max(1, width)) * uint64_t(std::max(1, height));
    return std::max<uint64_t>(1, GIF_FRAME_PIXELS / pixels);
}

// The case of the extension does not matter: "a.GIF" gives Gif. A path that is nothing but the
// extension, such as ".gif", does not match, and format is left as it was when false is returned.
bool render_format_for(const std::string& path, RenderFormat& format) {
    static const struct {
        const char* ext;
        RenderFormat format;
    } FORMATS[] = {{".png", RenderFormat::Png},   {".gif", RenderFormat::Gif},
                   {".txt", RenderFormat::Txt},   {".ans", RenderFormat::Ans},
                   {".html", RenderFormat::Html}, {".htm", RenderFormat::Html}};
    for (const auto& f : FORMATS) {
        std::size_t n = std::strlen(f.ext);
        if (path.size() > n && strcasecmp(path.c_str() + path.size() - n, f.ext) == 0) {
            format = f.format;
            return true;
        }
    }
    return false;
}

// Raises the bytes of a frame until their time on the line reaches the shortest delay, with the
// division rounded up. Were that delay 2, 9600 baud would give (19200 + 999) / 1000 = 20 bytes: a
// request for 5 becomes 20, one for 50 stays. The result is at least 1, which the remainders by
// frame_bytes in poll() and quiet_polls() rely on.
long gif_frame_bytes(long frame_bytes, long baud) {
    // frame_bytes x 10 bits at baud bits a second must come to at least the shortest delay.
    long least =
        (GIF_MIN_DELAY_CS * baud + 100 * long(BITS_PER_BYTE) - 1) / (100 * long(BITS_PER_BYTE));
    return std::max(frame_bytes, std::max(1L, least));
}

RenderFrontend::RenderFrontend(RenderJob job) : job_(std::move(job)) {
    // The parameter has been moved from by now, so the values are read from job_.
    if (job_.format == RenderFormat::Gif)
        job_.frame_bytes = gif_frame_bytes(job_.frame_bytes, job_.baud);
}

void RenderFrontend::draw(const Pc& pc) {
    BlinkPhase phase;
    phase.cursor_on = job_.cursor;
    render_adapter(pc.video, phase, raw_, job_.colors);
    // A shape that keeps every pixel where it is (the whole screen at scale 1, unstretched)
    // takes the picture as it is drawn; the next drawing goes over the buffer given back.
    if (job_.shape.status_line && !job_.shape.aspect && shape_scale(job_.shape, raw_.width) == 1) {
        std::swap(raw_, frame_);
        return;
    }
    shape_picture(job_.shape, raw_, frame_);
}

void RenderFrontend::draw_indexed(const Pc& pc) {
    // As the renderer draws the graphics modes: four pixels a byte (eight in mode 6) in the
    // mode's colours, the scan lines in their two banks.
    const VideoAdapter& v = pc.video;
    const bool hires = v.mode == 6;
    const int per_byte = hires ? 8 : 4;
    IndexedPicture& raw = indexed_raw_;
    raw.width = hires ? 640 : 320;
    raw.height = 200;
    raw.pixels.resize(std::size_t(raw.width) * std::size_t(raw.height));
    uint8_t colors[4];
    // Mode 6 has one bit a pixel, so only the first two entries are set; the table below must pick
    // with & 1 there and never reach the other two.
    if (hires) {
        colors[0] = uint8_t(gif_palette_index(0));
        colors[1] = uint8_t(gif_palette_index(cga_rgb(v.color_select & 0x0F)));
    } else {
        for (int i = 0; i < 4; ++i)
            colors[i] = uint8_t(gif_palette_index(mode4_rgb(v, i, job_.colors)));
    }
    // Each byte value is expanded once, the leftmost pixel from the highest bits, so a scan line
    // costs one small copy a byte. With two bits a pixel, 0x1B (00 01 10 11) becomes colours 0, 1,
    // 2, 3.
    uint8_t expanded[256][8];
    for (int b = 0; b < 256; ++b)
        for (int p = 0; p < per_byte; ++p)
            expanded[b][p] = hires ? colors[(b >> (7 - p)) & 1] : colors[(b >> (6 - 2 * p)) & 3];
    for (int s = 0; s < raw.height; ++s) {
        const uint8_t* line = v.memory + cga_scan_line(s);
        uint8_t* dst = &raw.pixels[std::size_t(s) * std::size_t(raw.width)];
        for (std::size_t b = 0; b < CGA_LINE_BYTES; ++b, dst += per_byte)
            std::memcpy(dst, expanded[line[b]], std::size_t(per_byte));
    }
    if (job_.shape.status_line && !job_.shape.aspect && shape_scale(job_.shape, raw.width) == 1)
        std::swap(indexed_raw_, indexed_frame_);
    else
        shape_picture(job_.shape, indexed_raw_, indexed_frame_);
}

// Counts pictures drawn, not time: frames that take_frame() merely extends do not come here. The
// closing picture of finish() does, so a bound of 100 leaves 99 for the frames taken during play.
bool RenderFrontend::count_frame(int width, int height) {
    uint64_t bound = job_.max_frames ? job_.max_frames : gif_default_frames(width, height);
    if (++drawn_ <= bound) return true;
    error_ = job_.output + ": the animation would have more than " + std::to_string(bound) +
             " frames (--max-frames raises the bound)";
    return false;
}

// Called with the first picture, since only then is the size known. The stream stays owned by
// output_; if gif_ fails to begin, output_ is left open for finish() to abandon.
bool RenderFrontend::open_gif(Pc& pc, int width, int height) {
    if (!output_.open(pc, job_.output, error_, job_.replace)) return false;
    std::string comment;
    for (const auto& [name, value] : job_.fields) comment += name + ": " + value + "\n";
    gif_open_ = gif_.open(output_.stream(), job_.output, width, height, job_.max_gif_bytes, error_,
                          comment);
    return gif_open_;
}

void RenderFrontend::take_frame(Pc& pc) {
    // The time the frame stands for, kept exact over the whole animation.
    ++frames_;
    // Each delay is the difference of two rounded totals, so rounding errors do not add up. At
    // 2400 baud with 10 bytes a frame (4.17 hundredths), the totals are 4, 8 and 13 and the delays
    // 4, 4 and 5.
    uint64_t until_cs =
        (frames_ * uint64_t(job_.frame_bytes) * BITS_PER_BYTE * 100 + uint64_t(job_.baud) / 2) /
        uint64_t(job_.baud);
    int delay = int(until_cs - shown_cs_);
    shown_cs_ = until_cs;
    // The generation means something only once a frame has been written, hence the test of
    // gif_open_ first.
    if (gif_open_ && pc.video.generation == frame_generation_) {
        gif_.extend(delay); // nothing was drawn since the frame before
        return;
    }
    frame_generation_ = pc.video.generation;
    // A graphics mode goes straight to the palette's indices; a text mode is drawn in colours.
    const bool indexed = !mode_is_text(pc.video.mode);
    if (indexed)
        draw_indexed(pc);
    else
        draw(pc);
    const int width = indexed ? indexed_frame_.width : frame_.width;
    const int height = indexed ? indexed_frame_.height : frame_.height;
    // No return is needed after a failure here or below, because finish() does not come back; it
    // finds the reason in error_.
    if (!count_frame(width, height)) finish(pc);
    if (!gif_open_ && !open_gif(pc, width, height)) finish(pc);
    if (!(indexed ? gif_.add(indexed_frame_, delay, error_) : gif_.add(frame_, delay, error_)))
        finish(pc);
}

void RenderFrontend::show_progress() {
    // Bytes played: the polls but the one that found the end of the file.
    uint64_t played = std::min(polls_, job_.input_size ? job_.input_size : polls_);
    std::string line = "glyphex render: " + job_.output + ": " + std::to_string(played);
    if (job_.input_size)
        line += " of " + std::to_string(job_.input_size) + " bytes (" +
                std::to_string(played * 100 / job_.input_size) + "%)";
    else
        line += " bytes";
    line += ", " + std::to_string(drawn_) + " frames";
    std::size_t width = line.size();
    // A line shorter than the widest so far is padded with spaces, or the end of the older one
    // would stay visible after the carriage return.
    if (width < progress_width_) line.append(progress_width_ - width, ' ');
    progress_width_ = std::max(progress_width_, width);
    std::fprintf(stderr, "\r%s", line.c_str());
    std::fflush(stderr);
    render_progress_shown(true);
}

void RenderFrontend::clear_progress() {
    // A width of 0 means that no line stands, so a second call does nothing.
    if (progress_width_ == 0) return;
    std::fprintf(stderr, "\r%s\r", std::string(progress_width_, ' ').c_str());
    std::fflush(stderr);
    progress_width_ = 0;
    render_progress_shown(false);
}

void RenderFrontend::poll(Pc& pc, bool idle) {
    if (polls_ == 0) render_catch_ending_signals(); // taken back from the Ctrl-Break hook
    if (!error_.empty()) finish(pc);
    if (idle) {
        if (job_.at_bytes > 0) note_past_end(); // the file has played before --at's byte
        finish(pc);
    }
    // Every byte played is a poll, after the byte, and so is the read that finds the end of
    // the file.
    if (++polls_ > job_.max_bytes + 1) refuse_long_input();
    // The format is tested first because only a GIF job has its frame_bytes raised to at least 1.
    // A frame due at the byte of --at is taken before the job ends below.
    if (job_.format == RenderFormat::Gif && polls_ % uint64_t(job_.frame_bytes) == 0) {
        take_frame(pc);
        if (job_.progress && frames_ % GIF_PROGRESS_FRAMES == 0) show_progress();
    }
    if (polls_ == job_.at_bytes) {
        // The read that finds the end is a poll too: for a file of 100 bytes, --at 101 is met by
        // that poll, though no such byte was played.
        if (job_.input_size > 0 && job_.at_bytes > job_.input_size) note_past_end();
        finish(pc);
    }
}

// The busy polls before the job's next moment (a frame, the byte of --at, the bound of the
// file's length) only count.
uint64_t RenderFrontend::quiet_polls(const Pc&) const {
    if (polls_ == 0 || !error_.empty() || polls_ > job_.max_bytes) return 0;
    // The results stop one poll short of the next event, which poll() must see itself. With a
    // frame every 20 bytes and 45 polls counted, 14 may be skipped: the count becomes 59 and the
    // next poll takes the frame at 60. With --at 50 only 4 may be.
    uint64_t quiet = job_.max_bytes + 1 - polls_;
    if (job_.format == RenderFormat::Gif) {
        uint64_t every = uint64_t(job_.frame_bytes);
        quiet = std::min(quiet, every - 1 - polls_ % every);
    }
    if (job_.at_bytes > polls_) quiet = std::min(quiet, job_.at_bytes - polls_ - 1);
    return quiet;
}
// n must not exceed what quiet_polls() gave: poll() tests for exact counts, and a frame or the
// byte of --at that is stepped over would be missed.
void RenderFrontend::skip_polls(Pc&, uint64_t n) {
    polls_ += n;
}

void RenderFrontend::note_past_end() {
    std::fprintf(stderr, "glyphex render: %s ends before byte %llu: %s shows its end\n",
                 job_.title.c_str(), static_cast<unsigned long long>(job_.at_bytes),
                 job_.output.c_str());
}

void RenderFrontend::wait_key(Pc& pc) {
    finish(pc);
}

// Only the emulated clock moves on; nothing waits in real time.
void RenderFrontend::delay(Pc& pc, uint32_t ms) {
    pc.clock_ms += ms;
}

int RenderFrontend::run_child(Pc&, const std::vector<std::string>&) {
    return -1;
}

void RenderFrontend::refuse_long_input() {
    clear_progress();
    // The animation is dropped before the stream under it is closed.
    gif_.discard();
    output_.abandon();
    std::fprintf(stderr, "glyphex render: %s\n",
                 render_too_long(job_.title, job_.max_bytes).c_str());
    throw PowerOff{2};
}

bool RenderFrontend::write_text(Pc& pc, const std::string& text) {
    if (!output_.open(pc, job_.output, error_, job_.replace)) return false;
    // A short write leaves the new file open; finish() abandons it when this returns false.
    if (std::fwrite(text.data(), 1, text.size(), output_.stream()) != text.size()) {
        error_ = job_.output + ": " + std::strerror(errno);
        return false;
    }
    return output_.commit(pc, error_);
}

void RenderFrontend::note_canvas_lost(const Pc& pc) {
    uint64_t lost = canvas_rows_lost(pc);
    if (lost == 0) return;
    std::fprintf(stderr,
                 "glyphex render: %s: the canvas keeps the last %zu rows that scrolled off the "
                 "screen: its first %llu rows are lost\n",
                 job_.title.c_str(), pc.scrollback.capacity(),
                 static_cast<unsigned long long>(lost));
}

void RenderFrontend::finish(Pc& pc) {
    clear_progress();
    bool ok = error_.empty();
    if (ok && job_.canvas) {
        BlinkPhase phase;
        phase.cursor_on = job_.cursor;
        int rows = canvas_screen_rows(pc, phase, job_.colors);
        ScreenText text;
        // A PNG is drawn from the PC's rows directly, so only the text formats need this.
        if (job_.format != RenderFormat::Png) text = canvas_text(pc, job_.colors, rows);
        switch (job_.format) {
        case RenderFormat::Png:
            // Each step runs only if the one before succeeded, so a file is put in place only when
            // wholly written.
            ok = output_.open(pc, job_.output, error_, job_.replace) &&
                 write_canvas_png(output_.stream(), job_.output, pc, rows, job_.shape, phase,
                                  job_.colors, job_.fields, error_) &&
                 output_.commit(pc, error_);
            break;
        case RenderFormat::Txt:
            ok = write_text(pc, screen_utf8(text));
            break;
        case RenderFormat::Ans:
            ok = write_text(pc, screen_ansi(text));
            break;
        case RenderFormat::Html:
            ok = write_text(pc, screen_html(text, job_.title, text_export_options(), job_.fields));
            break;
        case RenderFormat::Gif: // refused with the command line
            error_ = job_.output + ": a canvas is one picture, not an animation";
            ok = false;
            break;
        }
        if (ok) note_canvas_lost(pc);
    } else if (ok) {
        switch (job_.format) {
        case RenderFormat::Png:
            // A graphics mode shows at most four colours: its picture is made in their indices
            // from the video memory. A text mode is drawn in colours.
            if (!mode_is_text(pc.video.mode)) {
                shape_packed_screen(pc.video, job_.shape, job_.colors, packed_, packed_bytes_);
                ok = output_.open(pc, job_.output, error_, job_.replace) &&
                     write_png_packed_stream(output_.stream(), job_.output, packed_, &error_,
                                             job_.fields) &&
                     output_.commit(pc, error_);
                break;
            }
            draw(pc);
            ok = output_.open(pc, job_.output, error_, job_.replace) &&
                 write_png_stream(output_.stream(), job_.output, frame_, &error_, job_.fields) &&
                 output_.commit(pc, error_);
            break;
        case RenderFormat::Gif:
            // The closing picture is drawn in colours in every mode, and gif_ turns it into
            // indices. If play ended before the first frame was due, the animation is opened here
            // with this one picture.
            draw(pc);
            ok = count_frame(frame_.width, frame_.height) &&
                 (gif_open_ || open_gif(pc, frame_.width, frame_.height)) &&
                 gif_.add(frame_, GIF_HOLD_CS, error_) && gif_.finish(GIF_HOLD_CS, error_) &&
                 output_.commit(pc, error_);
            break;
        case RenderFormat::Txt:
            ok = write_text(pc, screen_utf8(read_screen_text(pc.video, job_.colors)));
            break;
        case RenderFormat::Ans:
            ok = write_text(pc, screen_ansi(read_screen_text(pc.video, job_.colors)));
            break;
        case RenderFormat::Html:
            ok = write_text(pc, screen_html(read_screen_text(pc.video, job_.colors), job_.title,
                                            text_export_options(), job_.fields));
            break;
        }
    }
    if (!ok) {
        if (gif_.over_bound()) error_ += " (--max-size raises the bound)";
        gif_.discard();
        output_.abandon();
        std::fprintf(stderr, "glyphex: render: %s\n", error_.c_str());
    }
    // _Exit runs no destructors and flushes no streams, hence the explicit flush; the output has
    // been committed by now. A failure takes the throw below even when end_process is set.
    if (ok && job_.end_process) {
        std::fflush(nullptr);
        std::_Exit(0);
    }
    throw PowerOff{ok ? 0 : 1};
}
