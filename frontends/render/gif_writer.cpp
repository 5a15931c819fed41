#include "frontends/render/gif_writer.h"
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <gif_lib.h>
#include <vector>

namespace {
// GIF delays are 16-bit hundredths of a second.
constexpr int MAX_DELAY_CS = 65535;

// The palette: every colour a screen can show, looked up by its RGB value (through a table
// of the top four bits of each channel, which tells all of them apart).
struct GifPalette {
    std::vector<uint32_t> colors;
    int16_t by_nibbles[4096];
    GifPalette() {
        for (int c = 0; c < 16; ++c) colors.push_back(cga_rgb(c));
        VideoAdapter v;
        v.mode = 4;
        for (int i = 0; i < 4; ++i) {
            uint32_t rgb = mode4_rgb(v, i, Mode4Colors::Atari);
            if (std::find(colors.begin(), colors.end(), rgb) == colors.end()) colors.push_back(rgb);
        }
        std::fill(std::begin(by_nibbles), std::end(by_nibbles), int16_t(-1));
        for (std::size_t i = 0; i < colors.size(); ++i) by_nibbles[key(colors[i])] = int16_t(i);
        while (colors.size() < 32) colors.push_back(0);
    }
    static int key(uint32_t rgb) {
        return int(((rgb >> 12) & 0xF00) | ((rgb >> 8) & 0xF0) | ((rgb >> 4) & 0xF));
    }
    int index(uint32_t rgb) const {
        int i = by_nibbles[key(rgb)];
        if (i >= 0 && colors[std::size_t(i)] == rgb) return i;
        auto it = std::find(colors.begin(), colors.end(), rgb);
        return it == colors.end() ? 0 : int(it - colors.begin());
    }
};
const GifPalette& gif_palette() {
    static const GifPalette palette;
    return palette;
}
} // namespace

GifWriter::~GifWriter() {
    discard();
}

void GifWriter::discard() {
    stream_ = nullptr; // the trailer that the close writes goes nowhere
    if (gif_) {
        int code = 0;
        EGifCloseFile(gif_, &code);
        gif_ = nullptr;
    }
}

bool GifWriter::fail(int code, std::string& error) {
    if (over_bound_) {
        error = path_ + ": the animation would be larger than " + std::to_string(max_bytes_ >> 20) +
                " MiB";
        return false;
    }
    if (write_errno_ != 0) {
        error = path_ + ": " + std::strerror(write_errno_);
        return false;
    }
    const char* text = GifErrorString(code);
    error = path_ + ": " + (text ? text : "GIF error");
    return false;
}

int GifWriter::write_out(GifFileType* gif, const unsigned char* data, int length) {
    auto* self = static_cast<GifWriter*>(gif->UserData);
    if (length <= 0 || !self->stream_) return 0;
    if (self->bytes_ + uint64_t(length) > self->max_bytes_) {
        self->over_bound_ = true;
        return 0;
    }
    std::size_t n = std::fwrite(data, 1, std::size_t(length), self->stream_);
    if (n != std::size_t(length) && self->write_errno_ == 0)
        self->write_errno_ = errno ? errno : EIO;
    self->bytes_ += n;
    return int(n);
}

bool GifWriter::open(std::FILE* stream, const std::string& name, int width, int height,
                     uint64_t max_bytes, std::string& error) {
    path_ = name;
    width_ = width;
    height_ = height;
    stream_ = stream;
    max_bytes_ = max_bytes;
    int code = 0;
    gif_ = EGifOpen(this, write_out, &code); // the stream stays ours
    if (!gif_) return fail(code, error);
    EGifSetGifVersion(gif_, true);
    const GifPalette& p = gif_palette();
    std::vector<GifColorType> entries(p.colors.size());
    for (std::size_t i = 0; i < p.colors.size(); ++i) {
        entries[i].Red = GifByteType(p.colors[i] >> 16);
        entries[i].Green = GifByteType(p.colors[i] >> 8);
        entries[i].Blue = GifByteType(p.colors[i]);
    }
    ColorMapObject* map = GifMakeMapObject(int(entries.size()), entries.data());
    if (!map) {
        error = path_ + ": out of memory";
        return false;
    }
    int status = EGifPutScreenDesc(gif_, width, height, 8, 0, map);
    GifFreeMapObject(map);
    if (status == GIF_ERROR) return fail(gif_->Error, error);
    return true;
}

void GifWriter::extend(int delay_cs) {
    if (have_pending_) pending_delay_ = std::min(MAX_DELAY_CS, pending_delay_ + delay_cs);
}

bool GifWriter::add(Picture& frame, int delay_cs, std::string& error) {
    if (frame.width != width_ || frame.height != height_) {
        error = path_ + ": a frame of another size";
        return false;
    }
    if (have_pending_ && frame.pixels == pending_.pixels) {
        pending_delay_ = std::min(MAX_DELAY_CS, pending_delay_ + delay_cs);
        return true;
    }
    if (have_pending_ && !write_pending(pending_delay_, error)) return false;
    std::swap(pending_, frame);
    have_pending_ = true;
    pending_delay_ = std::min(MAX_DELAY_CS, delay_cs);
    return true;
}

bool GifWriter::write_pending(int delay_cs, std::string& error) {
    // The rectangle in which the pending frame differs from what is shown (all of the first).
    int left = 0, top = 0, right = width_ - 1, bottom = height_ - 1;
    if (written_ > 0) {
        auto row_differs = [&](int y) {
            std::size_t at = std::size_t(y) * std::size_t(width_);
            return !std::equal(&pending_.pixels[at], &pending_.pixels[at] + width_,
                               &shown_.pixels[at]);
        };
        while (top < bottom && !row_differs(top)) ++top;
        while (bottom > top && !row_differs(bottom)) --bottom;
        left = width_ - 1;
        right = 0;
        for (int y = top; y <= bottom; ++y) {
            std::size_t at = std::size_t(y) * std::size_t(width_);
            for (int x = 0; x < left; ++x)
                if (pending_.pixels[at + x] != shown_.pixels[at + x]) {
                    left = x;
                    break;
                }
            for (int x = width_ - 1; x > right; --x)
                if (pending_.pixels[at + x] != shown_.pixels[at + x]) {
                    right = x;
                    break;
                }
        }
        if (left > right) left = right = 0; // nothing differs: a one-pixel frame keeps the time
    }
    GraphicsControlBlock gcb{};
    gcb.DisposalMode = DISPOSE_DO_NOT;
    gcb.UserInputFlag = false;
    gcb.DelayTime = std::clamp(delay_cs, 0, MAX_DELAY_CS);
    gcb.TransparentColor = NO_TRANSPARENT_COLOR;
    GifByteType extension[4];
    std::size_t length = EGifGCBToExtension(&gcb, extension);
    if (EGifPutExtension(gif_, GRAPHICS_EXT_FUNC_CODE, int(length), extension) == GIF_ERROR)
        return fail(gif_->Error, error);
    int w = right - left + 1, h = bottom - top + 1;
    if (EGifPutImageDesc(gif_, left, top, w, h, false, nullptr) == GIF_ERROR)
        return fail(gif_->Error, error);
    const GifPalette& palette = gif_palette();
    std::vector<GifPixelType> line(static_cast<std::size_t>(w));
    uint32_t last_rgb = ~0u;
    int last_index = 0;
    for (int y = top; y <= bottom; ++y) {
        const uint32_t* src = &pending_.pixels[std::size_t(y) * std::size_t(width_) + left];
        for (int x = 0; x < w; ++x) {
            if (src[x] != last_rgb) {
                last_rgb = src[x];
                last_index = palette.index(last_rgb);
            }
            line[std::size_t(x)] = GifPixelType(last_index);
        }
        if (EGifPutLine(gif_, line.data(), w) == GIF_ERROR) return fail(gif_->Error, error);
    }
    std::swap(shown_, pending_); // pending_ is drawn over by the next frame
    have_pending_ = false;
    ++written_;
    return true;
}

bool GifWriter::finish(int hold_cs, std::string& error) {
    if (!gif_) {
        error = path_ + ": not open";
        return false;
    }
    bool ok = true;
    if (have_pending_) ok = write_pending(std::max(hold_cs, pending_delay_), error);
    have_pending_ = false;
    int code = 0;
    GifFileType* gif = gif_;
    gif_ = nullptr;
    if (EGifCloseFile(gif, &code) == GIF_ERROR && ok) return fail(code, error);
    return ok;
}
