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

void shaped_size(const PictureShape& shape, int width, int height, int& out_width,
                 int& out_height) {
    int lines = source_lines(shape, height);
    int scale = shape_scale(shape, width);
    out_width = width * scale;
    if (!shape.aspect || height <= 0) {
        out_height = lines * scale;
        return;
    }
    // The whole screen (all `height` lines) as 3/4 of its width high; the lines shown take
    // their share of that, rounded to the nearest line.
    long long num = 2LL * lines * scale * 3 * width + 4LL * height;
    out_height = int(num / (8LL * height));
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
        // The source line under the middle of output line y.
        long long num = (2LL * y + 1) * lines;
        int sy = int(num / (2LL * h));
        sy = std::min(sy, lines - 1);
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
