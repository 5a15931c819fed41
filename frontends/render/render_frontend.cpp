#include "frontends/render/render_frontend.h"
#include "frontends/render/screen_text.h"
#include "pc/pc.h"
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <strings.h>

namespace {
constexpr uint64_t BITS_PER_BYTE = 10; // a start bit, eight data bits, a stop bit

bool write_text_file(const std::string& path, const std::string& text, std::string& error) {
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) {
        error = path + ": " + std::strerror(errno);
        return false;
    }
    bool ok = std::fwrite(text.data(), 1, text.size(), f) == text.size();
    ok = std::fclose(f) == 0 && ok;
    if (!ok) error = path + ": " + std::strerror(errno);
    return ok;
}
} // namespace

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

long gif_frame_bytes(long frame_bytes, long baud) {
    // frame_bytes x 10 bits at baud bits a second must come to at least the shortest delay.
    long least =
        (GIF_MIN_DELAY_CS * baud + 100 * long(BITS_PER_BYTE) - 1) / (100 * long(BITS_PER_BYTE));
    return std::max(frame_bytes, std::max(1L, least));
}

RenderFrontend::RenderFrontend(RenderJob job) : job_(std::move(job)) {
    if (job_.format == RenderFormat::Gif)
        job_.frame_bytes = gif_frame_bytes(job_.frame_bytes, job_.baud);
}

void RenderFrontend::draw(const Pc& pc) {
    render_adapter(pc.video, BlinkPhase{}, raw_, job_.colors);
    shape_picture(job_.shape, raw_, frame_);
}

void RenderFrontend::take_frame(Pc& pc) {
    // The time the frame stands for, kept exact over the whole animation.
    ++frames_;
    uint64_t until_cs =
        (frames_ * uint64_t(job_.frame_bytes) * BITS_PER_BYTE * 100 + uint64_t(job_.baud) / 2) /
        uint64_t(job_.baud);
    int delay = int(until_cs - shown_cs_);
    shown_cs_ = until_cs;
    if (gif_open_ && pc.video.generation == frame_generation_) {
        gif_.extend(delay); // nothing was drawn since the frame before
        return;
    }
    frame_generation_ = pc.video.generation;
    draw(pc);
    if (!gif_open_) {
        if (!gif_.open(job_.output, frame_.width, frame_.height, error_)) finish(pc);
        gif_open_ = true;
    }
    if (!gif_.add(frame_, delay, error_)) finish(pc);
}

void RenderFrontend::poll(Pc& pc, bool idle) {
    if (!error_.empty()) finish(pc);
    if (idle) finish(pc); // the file has played
    if (++polls_ > job_.max_bytes) refuse_long_input();
    if (job_.format == RenderFormat::Gif && polls_ % uint64_t(job_.frame_bytes) == 0)
        take_frame(pc);
}

void RenderFrontend::wait_key(Pc& pc) {
    finish(pc);
}

void RenderFrontend::delay(Pc& pc, uint32_t ms) {
    pc.clock_ms += ms;
}

int RenderFrontend::run_child(Pc&, const std::vector<std::string>&) {
    return -1;
}

void RenderFrontend::refuse_long_input() {
    if (gif_open_) {
        std::string ignored;
        gif_.finish(GIF_HOLD_CS, ignored);
        std::remove(job_.output.c_str());
    }
    std::fprintf(stderr, "glyphex render: %s: longer than %llu MiB, more than render plays\n",
                 job_.title.c_str(), static_cast<unsigned long long>(job_.max_bytes >> 20));
    throw PowerOff{2};
}

void RenderFrontend::finish(Pc& pc) {
    bool ok = error_.empty();
    if (ok) {
        switch (job_.format) {
        case RenderFormat::Png:
            draw(pc);
            ok = write_png(job_.output, frame_, &error_);
            break;
        case RenderFormat::Gif:
            draw(pc);
            if (!gif_open_) {
                ok = gif_.open(job_.output, frame_.width, frame_.height, error_);
                gif_open_ = ok;
            }
            if (ok) ok = gif_.add(frame_, GIF_HOLD_CS, error_);
            if (ok) ok = gif_.finish(GIF_HOLD_CS, error_);
            break;
        case RenderFormat::Txt:
            ok = write_text_file(job_.output, screen_utf8(read_screen_text(pc.video, job_.colors)),
                                 error_);
            break;
        case RenderFormat::Ans:
            ok = write_text_file(job_.output, screen_ansi(read_screen_text(pc.video, job_.colors)),
                                 error_);
            break;
        case RenderFormat::Html:
            ok = write_text_file(job_.output,
                                 screen_html(read_screen_text(pc.video, job_.colors), job_.title),
                                 error_);
            break;
        }
    }
    if (!ok) std::fprintf(stderr, "glyphex: render: %s\n", error_.c_str());
    throw PowerOff{ok ? 0 : 1};
}
