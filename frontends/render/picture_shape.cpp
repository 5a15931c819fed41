#include "frontends/render/picture_shape.h"
#include <algorithm>

namespace {
constexpr int CELL_LINES = 8;

int source_lines(const PictureShape& shape, int height) {
    return shape.status_line ? height : std::max(0, height - CELL_LINES);
}
} // namespace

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
template <class P> void shape_pixels(const PictureShape& shape, const P& in, P& out) {
    int lines = source_lines(shape, in.height);
    int scale = shape_scale(shape, in.width);
    int w = 0, h = 0;
    shaped_size(shape, in.width, in.height, w, h);
    out.width = w;
    out.height = h;
    out.pixels.resize(std::size_t(w) * std::size_t(h));
    for (int y = 0; y < h; ++y) {
        int sy = shaped_source_line(y, lines, h);
        const auto* src = &in.pixels[std::size_t(sy) * std::size_t(in.width)];
        auto* dst = &out.pixels[std::size_t(y) * std::size_t(w)];
        if (scale == 1) {
            std::copy(src, src + in.width, dst);
        } else {
            for (int x = 0; x < in.width; ++x)
                std::fill(dst + x * scale, dst + (x + 1) * scale, src[x]);
        }
    }
}
} // namespace

void shape_picture(const PictureShape& shape, const Picture& in, Picture& out) {
    shape_pixels(shape, in, out);
}

void shape_picture(const PictureShape& shape, const IndexedPicture& in, IndexedPicture& out) {
    shape_pixels(shape, in, out);
}
