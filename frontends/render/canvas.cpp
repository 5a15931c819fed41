#include "frontends/render/canvas.h"
#include "pc/png_header.h"
#include "pc/scrollback.h"
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <png.h>
#include <vector>

namespace {
constexpr int ROW_LINES = 8;

// The canvas's rows as pixels, one row at a time: a row of the history drawn by the renderer
// from an adapter that holds it on its top row, a row of the screen from the screen drawn
// once. Every row is as wide as the screen's picture (a row of a mode of another width is
// stretched to it).
class CanvasRows {
  public:
    CanvasRows(const Pc& pc, int screen_rows, BlinkPhase phase, Mode4Colors colors)
        : pc_(pc), screen_rows_(screen_rows), phase_(phase), colors_(colors) {
        render_adapter(pc.video, phase, screen_, colors);
        band_.resize(std::size_t(width()) * ROW_LINES);
    }
    int width() const { return screen_.width; }
    std::size_t rows() const { return pc_.scrollback.size() + std::size_t(screen_rows_); }
    // Row i's 8 lines, row-major; valid until the next call.
    const uint32_t* row(std::size_t i) {
        std::size_t history = pc_.scrollback.size();
        if (i >= history) return &screen_.pixels[(i - history) * ROW_LINES * std::size_t(width())];
        if (i == shown_) return band_.data();
        scrollback_show_row(pc_.scrollback.row(i), adapter_);
        render_adapter(adapter_, phase_, drawn_, colors_);
        const int w = width();
        for (int line = 0; line < ROW_LINES; ++line) {
            const uint32_t* src = &drawn_.pixels[std::size_t(line) * std::size_t(drawn_.width)];
            uint32_t* dst = &band_[std::size_t(line) * std::size_t(w)];
            if (drawn_.width == w)
                std::copy(src, src + w, dst);
            else
                for (int x = 0; x < w; ++x) dst[x] = src[std::size_t(x) * drawn_.width / w];
        }
        shown_ = i;
        return band_.data();
    }

  private:
    const Pc& pc_;
    int screen_rows_;
    BlinkPhase phase_;
    Mode4Colors colors_;
    Picture screen_, drawn_;
    VideoAdapter adapter_;
    std::vector<uint32_t> band_;
    std::size_t shown_ = ~std::size_t{0};
};

uint32_t blank_color(const VideoAdapter& v, Mode4Colors colors) {
    return mode_is_text(v.mode) ? cga_rgb(0) : mode4_rgb(v, 0, colors);
}

// What is prepared before libpng starts (nothing is made after its setjmp).
struct CanvasImage {
    int width = 0, height = 0, lines = 0, scale = 1;
    std::vector<uint32_t> colors; // the palette, empty when the canvas has more than 256
    std::vector<png_color> palette;
    std::vector<png_byte> out_row;
    std::vector<png_text> text;
};

png_byte index_of(const std::vector<uint32_t>& colors, uint32_t rgb) {
    return png_byte(std::find(colors.begin(), colors.end(), rgb) - colors.begin());
}

bool write_rows(std::FILE* file, const std::string& name, CanvasRows& rows, CanvasImage& image,
                std::string& error) {
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!png || !info) {
        png_destroy_write_struct(&png, &info);
        error = name + ": out of memory";
        return false;
    }
    errno = 0;
    if (setjmp(png_jmpbuf(png))) {
        int e = errno;
        png_destroy_write_struct(&png, &info);
        error = name + ": " + (e ? std::strerror(e) : "could not write the picture");
        return false;
    }
    png_init_io(png, file);
    // A canvas may be taller than the million lines libpng allows by default.
    png_set_user_limits(png, 0x7FFFFFFF, 0x7FFFFFFF);
    const bool indexed = !image.colors.empty();
    png_write_header(png, info, image.width, image.height, image.palette, image.text);
    const int source_width = rows.width();
    for (int y = 0; y < image.height; ++y) {
        int sy = shaped_source_line(y, image.lines, image.height);
        const uint32_t* src =
            rows.row(std::size_t(sy / ROW_LINES)) + std::size_t(sy % ROW_LINES) * source_width;
        png_byte* dst = image.out_row.data();
        uint32_t last = ~src[0];
        png_byte last_index = 0;
        for (int x = 0; x < source_width; ++x) {
            uint32_t rgb = src[x] & 0xFFFFFF;
            for (int k = 0; k < image.scale; ++k) {
                if (indexed) {
                    if (rgb != last) {
                        last = rgb;
                        last_index = index_of(image.colors, rgb);
                    }
                    *dst++ = last_index;
                } else {
                    *dst++ = png_byte(rgb >> 16);
                    *dst++ = png_byte(rgb >> 8);
                    *dst++ = png_byte(rgb);
                }
            }
        }
        png_write_row(png, image.out_row.data());
    }
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return true;
}
} // namespace

int canvas_screen_rows(const Pc& pc, BlinkPhase phase, Mode4Colors colors) {
    Picture screen;
    render_adapter(pc.video, phase, screen, colors);
    const uint32_t blank = blank_color(pc.video, colors);
    const std::size_t row_pixels = std::size_t(screen.width) * ROW_LINES;
    for (int r = CANVAS_SCREEN_ROWS; r > 0; --r) {
        auto first = screen.pixels.begin() + std::ptrdiff_t(std::size_t(r - 1) * row_pixels);
        if (std::any_of(first, first + std::ptrdiff_t(row_pixels),
                        [&](uint32_t p) { return (p & 0xFFFFFF) != blank; }))
            return r;
    }
    return pc.scrollback.size() > 0 ? 0 : CANVAS_SCREEN_ROWS;
}

uint64_t canvas_rows_lost(const Pc& pc) {
    // Nothing clears the history of a render: every push beyond what it holds is a row lost.
    return pc.scrollback.pushed() - pc.scrollback.size();
}

ScreenText canvas_text(const Pc& pc, Mode4Colors colors, int screen_rows) {
    ScreenText s = read_screen_text(pc.video, colors);
    const std::vector<ScreenCharacter> screen = std::move(s.cells);
    s.cells.clear();
    s.rows = 0;
    VideoAdapter shown;
    for (std::size_t i = 0; i < pc.scrollback.size(); ++i) {
        scrollback_show_row(pc.scrollback.row(i), shown);
        append_screen_rows(shown, colors, 1, s);
    }
    s.cells.insert(s.cells.end(), screen.begin(),
                   screen.begin() + std::ptrdiff_t(screen_rows * s.columns));
    s.rows += screen_rows;
    return s;
}

bool write_canvas_png(std::FILE* file, const std::string& name, const Pc& pc, int screen_rows,
                      const PictureShape& shape, BlinkPhase phase, Mode4Colors colors,
                      const PngTextFields& text, std::string& error) {
    CanvasRows rows(pc, screen_rows, phase, colors);
    CanvasImage image;
    image.lines = int(rows.rows()) * ROW_LINES;
    image.scale = shape_scale(shape, rows.width());
    canvas_shaped_size(shape, rows.width(), image.lines, image.width, image.height);
    // The palette: every colour of every row, in the order they first appear (a screen shows
    // few); more than a palette holds and the canvas goes as RGB.
    bool fits = true;
    for (std::size_t i = 0; i < rows.rows() && fits; ++i) {
        const uint32_t* px = rows.row(i);
        uint32_t last = ~px[0];
        for (std::size_t p = 0; p < std::size_t(rows.width()) * ROW_LINES; ++p) {
            uint32_t rgb = px[p] & 0xFFFFFF;
            if (rgb == last) continue;
            last = rgb;
            if (std::find(image.colors.begin(), image.colors.end(), rgb) != image.colors.end())
                continue;
            if (image.colors.size() == 256) {
                fits = false;
                break;
            }
            image.colors.push_back(rgb);
        }
    }
    if (!fits) image.colors.clear();
    for (uint32_t c : image.colors)
        image.palette.push_back({png_byte(c >> 16), png_byte(c >> 8), png_byte(c)});
    image.out_row.resize(std::size_t(image.width) * (image.colors.empty() ? 3 : 1));
    image.text = png_text_chunks(text);
    if (!write_rows(file, name, rows, image, error)) return false;
    if (std::fflush(file) != 0 || std::ferror(file)) {
        error = name + ": " + std::strerror(errno ? errno : EIO);
        return false;
    }
    return true;
}
