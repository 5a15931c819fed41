#include "frontends/render/gif_writer.h"
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <gif_lib.h>
#include <vector>

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#include <cpuid.h>
#include <immintrin.h>
#define GIF_HAVE_AVX2_PATH 1
#endif

namespace {
// GIF delays are 16-bit hundredths of a second.
constexpr int MAX_DELAY_CS = 65535;

// The palette: every colour a screen can show, looked up by its RGB value. A pixel's colour is
// found without a branch that depends on the picture: a multiplicative hash that gives every
// colour of the palette a slot of its own (the multiplier is searched once), and the slot's
// colour compared; any other colour (none that the renderer draws) takes the slow road.
struct GifPalette {
    static constexpr int HASH_BITS = 7;
    std::vector<uint32_t> colors;
    int16_t by_nibbles[4096];
    uint32_t multiplier = 0;
    // A colour in the low 24 bits, its index in the top 8; an empty slot all ones, which no
    // pixel that hashes to it matches (white has a slot of its own).
    alignas(32) uint32_t slots[1 << HASH_BITS];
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
        const std::size_t distinct = colors.size();
        while (colors.size() < 32) colors.push_back(0);
        for (uint32_t m = 0x9E3779B1u;; m += 2) {
            bool used[1 << HASH_BITS] = {};
            bool apart = true;
            for (std::size_t i = 0; i < distinct && apart; ++i) {
                const uint32_t h = hash(m, colors[i]);
                apart = !used[h];
                used[h] = true;
            }
            if (!apart) continue;
            multiplier = m;
            std::fill(std::begin(slots), std::end(slots), ~0u);
            for (std::size_t i = 0; i < distinct; ++i)
                slots[hash(m, colors[i])] = colors[i] | uint32_t(i) << 24;
            break;
        }
    }
    static int key(uint32_t rgb) {
        return int(((rgb >> 12) & 0xF00) | ((rgb >> 8) & 0xF0) | ((rgb >> 4) & 0xF));
    }
    static uint32_t hash(uint32_t m, uint32_t rgb) { return (rgb * m) >> (32 - HASH_BITS); }
    int index(uint32_t rgb) const {
        const uint32_t slot = slots[hash(multiplier, rgb)];
        if ((slot & 0xFFFFFF) == rgb) return int(slot >> 24);
        int i = by_nibbles[key(rgb)];
        if (i >= 0 && colors[std::size_t(i)] == rgb) return i;
        auto it = std::find(colors.begin(), colors.end(), rgb);
        return it == colors.end() ? 0 : int(it - colors.begin());
    }
    // The indices of n pixels; recent holds the last four colours met, from line to line.
    void indices(const uint32_t* rgb, int n, GifPixelType* out, uint32_t* recent) const;
};

#ifdef GIF_HAVE_AVX2_PATH
// Eight pixels at a time against the four colours met last (a screen's line has few): each
// pixel's index is that of the colour it equals. Eight with another colour go the slow road,
// and their colours take the places of the oldest met.
__attribute__((target("avx2"))) int indices_avx2(const GifPalette& p, const uint32_t* rgb, int n,
                                                 GifPixelType* out, uint32_t* recent) {
    int oldest = 0;
    __m256i colour[4], index[4];
    for (int k = 0; k < 4; ++k) {
        colour[k] = _mm256_set1_epi32(int(recent[k]));
        index[k] = _mm256_set1_epi32(p.index(recent[k]));
    }
    // Byte 0 of each 32-bit lane to the lane's first four bytes, then the two halves together.
    const __m256i low_bytes =
        _mm256_setr_epi8(0, 4, 8, 12, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, 0, 4, 8, 12,
                         -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1);
    const __m256i halves = _mm256_setr_epi32(0, 4, 1, 1, 1, 1, 1, 1);
    int x = 0;
    for (; x + 8 <= n; x += 8) {
        const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(rgb + x));
        const __m256i e0 = _mm256_cmpeq_epi32(v, colour[0]);
        const __m256i e1 = _mm256_cmpeq_epi32(v, colour[1]);
        const __m256i e2 = _mm256_cmpeq_epi32(v, colour[2]);
        const __m256i e3 = _mm256_cmpeq_epi32(v, colour[3]);
        const __m256i hit = _mm256_or_si256(_mm256_or_si256(e0, e1), _mm256_or_si256(e2, e3));
        if (_mm256_movemask_epi8(hit) != -1) {
            for (int k = x; k < x + 8; ++k) {
                out[k] = GifPixelType(p.index(rgb[k]));
                if (std::find(recent, recent + 4, rgb[k]) == recent + 4) {
                    recent[oldest] = rgb[k];
                    colour[oldest] = _mm256_set1_epi32(int(rgb[k]));
                    index[oldest] = _mm256_set1_epi32(out[k]);
                    oldest = (oldest + 1) % 4;
                }
            }
            continue;
        }
        const __m256i i0 = _mm256_and_si256(e0, index[0]);
        const __m256i i1 = _mm256_and_si256(e1, index[1]);
        const __m256i i2 = _mm256_and_si256(e2, index[2]);
        const __m256i i3 = _mm256_and_si256(e3, index[3]);
        const __m256i i = _mm256_or_si256(_mm256_or_si256(i0, i1), _mm256_or_si256(i2, i3));
        const __m256i packed =
            _mm256_permutevar8x32_epi32(_mm256_shuffle_epi8(i, low_bytes), halves);
        _mm_storel_epi64(reinterpret_cast<__m128i*>(out + x), _mm256_castsi256_si128(packed));
    }
    return x;
}

// Asked of the processor the first time a GIF needs it: __builtin_cpu_supports would link
// libgcc's detection of every feature, which runs at every start of glyphex.
bool have_avx2() {
    static const bool yes = [] {
        unsigned a = 0, b = 0, c = 0, d = 0;
        if (!__get_cpuid(1, &a, &b, &c, &d) || !(c & bit_OSXSAVE) || !(c & bit_AVX)) return false;
        unsigned lo = 0, hi = 0;
        asm("xgetbv" : "=a"(lo), "=d"(hi) : "c"(0));
        if ((lo & 6) != 6) return false; // the system saves the SSE and AVX registers
        return __get_cpuid_count(7, 0, &a, &b, &c, &d) && (b & bit_AVX2);
    }();
    return yes;
}
#endif

void GifPalette::indices(const uint32_t* rgb, int n, GifPixelType* out, uint32_t* recent) const {
    int x = 0;
#ifdef GIF_HAVE_AVX2_PATH
    if (have_avx2()) x = indices_avx2(*this, rgb, n, out, recent);
#else
    (void)recent;
#endif
    for (; x < n; ++x) out[x] = GifPixelType(index(rgb[x]));
}

const GifPalette& gif_palette() {
    static const GifPalette palette;
    return palette;
}
static_assert(sizeof(GifPixelType) == sizeof(uint8_t), "indices are bytes");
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
                     uint64_t max_bytes, std::string& error, const std::string& comment) {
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
    if (comment.empty()) return true;
    // A comment extension: the text in sub-blocks of at most 255 bytes.
    if (EGifPutExtensionLeader(gif_, COMMENT_EXT_FUNC_CODE) == GIF_ERROR)
        return fail(gif_->Error, error);
    for (std::size_t at = 0; at < comment.size(); at += 255) {
        std::size_t n = std::min<std::size_t>(255, comment.size() - at);
        if (EGifPutExtensionBlock(gif_, int(n), comment.data() + at) == GIF_ERROR)
            return fail(gif_->Error, error);
    }
    if (EGifPutExtensionTrailer(gif_) == GIF_ERROR) return fail(gif_->Error, error);
    return true;
}

void GifWriter::extend(int delay_cs) {
    if (have_pending_) pending_delay_ = std::min(MAX_DELAY_CS, pending_delay_ + delay_cs);
}

int gif_palette_index(uint32_t rgb) {
    return gif_palette().index(rgb);
}

bool GifWriter::add(const Picture& frame, int delay_cs, std::string& error) {
    indexed_.width = frame.width;
    indexed_.height = frame.height;
    indexed_.pixels.resize(frame.pixels.size());
    gif_palette().indices(frame.pixels.data(), int(frame.pixels.size()), indexed_.pixels.data(),
                          recent_);
    return add(indexed_, delay_cs, error);
}

bool GifWriter::add(IndexedPicture& frame, int delay_cs, std::string& error) {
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
    for (int y = top; y <= bottom; ++y) {
        GifPixelType* line = &pending_.pixels[std::size_t(y) * std::size_t(width_) + left];
        if (EGifPutLine(gif_, line, w) == GIF_ERROR) return fail(gif_->Error, error);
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
