#include "frontends/render/picture_shape.h"
#include "pc/png_header.h"
#include <algorithm>
#include <cstring>

namespace {
constexpr int CELL_LINES = 8;

int source_lines(const PictureShape& shape, int height) {
    return shape.status_line ? height : std::max(0, height - CELL_LINES);
}
} // namespace

int shape_source_lines(const PictureShape& shape, int height) {
    return source_lines(shape, height);
}

int shape_scale(const PictureShape& shape, int width) {
    if (shape.scale > 0) return shape.scale;
    return std::clamp(SHARE_WIDTH / std::max(1, width), 1, MAX_SCALE);
}

namespace {
// lines of a screen of screen_lines, shaped.
void lines_shaped_size(const PictureShape& shape, int width, int lines, int screen_lines,
                       int& out_width, int& out_height) {
    int scale = shape_scale(shape, width);
    out_width = width * scale;
    if (!shape.aspect || screen_lines <= 0) {
        out_height = lines * scale;
        return;
    }
    // The whole screen (all `screen_lines` lines) as 3/4 of its width high; the lines shown
    // take their share of that, rounded to the nearest line.
    long long num = 2LL * lines * scale * 3 * width + 4LL * screen_lines;
    out_height = int(num / (8LL * screen_lines));
}
} // namespace

void shaped_size(const PictureShape& shape, int width, int height, int& out_width,
                 int& out_height) {
    lines_shaped_size(shape, width, source_lines(shape, height), height, out_width, out_height);
}

void canvas_shaped_size(const PictureShape& shape, int width, int lines, int& out_width,
                        int& out_height) {
    lines_shaped_size(shape, width, lines, CANVAS_SCREEN_LINES, out_width, out_height);
}

int shaped_source_line(int y, int lines, int out_height) {
    long long num = (2LL * y + 1) * lines;
    int sy = int(num / (2LL * std::max(1, out_height)));
    return std::min(sy, lines - 1);
}

namespace {
// A line of n pixels made `scale` times as wide; the common scales with the scale known to the
// compiler, so that no pixel costs a call.
template <int SCALE, class T> void widen_by(const T* src, int n, T* dst) {
    for (int x = 0; x < n; ++x)
        for (int k = 0; k < SCALE; ++k) dst[x * SCALE + k] = src[x];
}
template <class T> void widen(const T* src, int n, int scale, T* dst) {
    switch (scale) {
    case 1:
        std::copy(src, src + n, dst);
        break;
    case 2:
        widen_by<2>(src, n, dst);
        break;
    case 3:
        widen_by<3>(src, n, dst);
        break;
    case 4:
        widen_by<4>(src, n, dst);
        break;
    default:
        for (int x = 0; x < n; ++x) std::fill(dst + x * scale, dst + (x + 1) * scale, src[x]);
    }
}

template <class P> void shape_pixels(const PictureShape& shape, const P& in, P& out) {
    int lines = source_lines(shape, in.height);
    int scale = shape_scale(shape, in.width);
    int w = 0, h = 0;
    shaped_size(shape, in.width, in.height, w, h);
    out.width = w;
    out.height = h;
    out.pixels.resize(std::size_t(w) * std::size_t(h));
    for (int y = 0, last = -1; y < h; ++y) {
        int sy = shaped_source_line(y, lines, h);
        auto* dst = &out.pixels[std::size_t(y) * std::size_t(w)];
        if (sy == last) { // a source line shown again: the line just made, copied
            std::copy(dst - w, dst, dst);
            continue;
        }
        last = sy;
        widen(&in.pixels[std::size_t(sy) * std::size_t(in.width)], in.width, scale, dst);
    }
}
} // namespace

void shape_picture(const PictureShape& shape, const Picture& in, Picture& out) {
    shape_pixels(shape, in, out);
}

void shape_picture(const PictureShape& shape, const IndexedPicture& in, IndexedPicture& out) {
    shape_pixels(shape, in, out);
}

void shape_packed_screen(const VideoAdapter& v, const PictureShape& shape, Mode4Colors colors,
                         PackedPicture& out, std::vector<uint8_t>& bytes) {
    const bool hires = v.mode == 6;
    const int per_byte = hires ? 8 : 4; // pixels a byte of the video memory
    const int source_bits = hires ? 1 : 2;
    const int values = 1 << source_bits;
    const int width = hires ? 640 : 320;
    // The colours as the renderer draws them (mode 6 always in the CGA's).
    uint32_t rgb[4] = {};
    if (hires) {
        rgb[1] = cga_rgb(v.color_select & 0x0F);
    } else {
        for (int i = 0; i < 4; ++i) rgb[i] = mode4_rgb(v, i, colors);
    }
    auto value_at = [&](int b, int p) {
        return hires ? (b >> (7 - p)) & 1 : (b >> (6 - 2 * p)) & 3;
    };
    const int lines = shape_source_lines(shape, 200);
    const int scale = shape_scale(shape, width);
    int out_width = 0, out_height = 0;
    shaped_size(shape, width, 200, out_width, out_height);

    // The values in the order they first appear on the lines the shape shows (a line shown
    // twice or a pixel made wider brings nothing new). Eight bytes at a time are looked into
    // only when they hold a value not seen yet, a byte only when it does, and the look ends
    // once all have been seen.
    uint8_t holds[256];
    for (int b = 0; b < 256; ++b) {
        holds[b] = 0;
        for (int p = 0; p < per_byte; ++p) holds[b] = uint8_t(holds[b] | (1 << value_at(b, p)));
    }
    const unsigned all = (1u << values) - 1;
    unsigned seen = 0;
    int order[4], found = 0;
    // A value's pattern XORed away leaves a zero field wherever the value is.
    constexpr uint64_t LOW_BITS = 0x5555555555555555u; // the low bit of each 2-bit field
    auto holds_unseen = [&](uint64_t word) {
        for (int value = 0; value < values; ++value) {
            if (seen & (1u << value)) continue;
            if (hires ? word != (value ? 0 : ~uint64_t{0})
                      : (~((word ^ (LOW_BITS * uint64_t(value))) |
                           ((word ^ (LOW_BITS * uint64_t(value))) >> 1)) &
                         LOW_BITS) != 0)
                return true;
        }
        return false;
    };
    static_assert(CGA_LINE_BYTES % 8 == 0);
    for (int y = 0, last = -1; y < out_height && seen != all; ++y) {
        int sy = shaped_source_line(y, lines, out_height);
        if (sy == last) continue;
        last = sy;
        const uint8_t* line = v.memory + cga_scan_line(sy);
        for (std::size_t w = 0; w < CGA_LINE_BYTES && seen != all; w += 8) {
            uint64_t word;
            std::memcpy(&word, line + w, sizeof word);
            if (!holds_unseen(word)) continue;
            for (std::size_t b = w; b < w + 8; ++b) {
                if (!(holds[line[b]] & ~seen)) continue;
                for (int p = 0; p < per_byte; ++p) {
                    int value = value_at(line[b], p);
                    if (seen & (1u << value)) continue;
                    seen |= 1u << value;
                    order[found++] = value;
                }
            }
        }
    }
    // The palette: each colour once (two values may show the same one).
    out.palette.clear();
    uint8_t index_of[4] = {};
    for (int i = 0; i < found; ++i) {
        uint32_t c = rgb[order[i]];
        auto it = std::find(out.palette.begin(), out.palette.end(), c);
        if (it == out.palette.end()) it = out.palette.insert(it, c);
        index_of[order[i]] = uint8_t(it - out.palette.begin());
    }
    out.bits = png_index_bits(out.palette.size());
    out.width = out_width;
    out.height = out_height;

    // Each byte of the video memory as its pixels' indices packed: per_byte x bits bits (4 or 8).
    const int packed_bits = per_byte * out.bits;
    uint8_t packed[256];
    for (int b = 0; b < 256; ++b) {
        unsigned acc = 0;
        for (int p = 0; p < per_byte; ++p) acc = (acc << out.bits) | index_of[value_at(b, p)];
        packed[b] = uint8_t(acc);
    }
    const std::size_t line_bytes = std::size_t(width) * std::size_t(out.bits) / 8;
    const std::size_t row_bytes = line_bytes * std::size_t(scale);
    // A packed byte with each of its pixels made `scale` wide: scale bytes.
    std::vector<uint8_t> widened;
    if (scale > 1) {
        const int pixels = 8 / out.bits;
        const unsigned mask = (1u << out.bits) - 1;
        widened.assign(std::size_t(256) * std::size_t(scale), 0);
        for (int c = 0; c < 256; ++c) {
            uint8_t* dst = &widened[std::size_t(c) * std::size_t(scale)];
            int bit = 0; // of the scale bytes, from the top
            for (int p = 0; p < pixels; ++p) {
                unsigned value = (unsigned(c) >> (8 - out.bits * (p + 1))) & mask;
                for (int k = 0; k < scale; ++k, bit += out.bits)
                    dst[bit / 8] = uint8_t(dst[bit / 8] | (value << (8 - out.bits - bit % 8)));
            }
        }
    }
    // The rows: each line shown made once, in the order shown; a line shown again is the same
    // bytes.
    int shown = 0;
    for (int y = 0, last = -1; y < out_height; ++y) {
        int sy = shaped_source_line(y, lines, out_height);
        if (sy != last) ++shown;
        last = sy;
    }
    bytes.resize(std::size_t(shown) * row_bytes + (scale > 1 ? line_bytes : 0));
    uint8_t* line_room = bytes.data() + std::size_t(shown) * row_bytes;
    out.rows.resize(std::size_t(out_height));
    uint8_t* row = nullptr;
    for (int y = 0, last = -1; y < out_height; ++y) {
        int sy = shaped_source_line(y, lines, out_height);
        if (sy != last) {
            row = row ? row + row_bytes : bytes.data();
            last = sy;
            const uint8_t* src = v.memory + cga_scan_line(sy);
            uint8_t* dst = scale > 1 ? line_room : row;
            if (packed_bits == 8) {
                for (std::size_t b = 0; b < CGA_LINE_BYTES; ++b) dst[b] = packed[src[b]];
            } else {
                for (std::size_t b = 0; b < CGA_LINE_BYTES / 2; ++b)
                    dst[b] = uint8_t(packed[src[2 * b]] << 4 | packed[src[2 * b + 1]]);
            }
            if (scale > 1) {
                for (std::size_t b = 0; b < line_bytes; ++b)
                    std::memcpy(row + b * std::size_t(scale),
                                &widened[std::size_t(line_room[b]) * std::size_t(scale)],
                                std::size_t(scale));
            }
        }
        out.rows[std::size_t(y)] = row;
    }
}
