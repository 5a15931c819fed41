#include "pc/png_header.h"
#include "pc/render.h"
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <png.h>

namespace {
// The colours of a picture in the order they first appear, and each pixel's index among them;
// false when there are more than 256 (no palette holds them).
bool palette_of(const Picture& picture, std::vector<uint32_t>& colors,
                std::vector<png_byte>& indices) {
    colors.clear();
    const std::size_t n = picture.pixels.size();
    indices.resize(n);
    // Each colour's index through a small table by a hash of the colour: a lookup that hits
    // without a search or a branch that depends on the picture. A colour whose slot another
    // holds is found in the list instead.
    constexpr int SLOT_BITS = 8;
    constexpr uint32_t NO_COLOUR = 0xFFFFFFFF; // no RGB value, its top byte being cleared
    uint32_t keys[1 << SLOT_BITS];
    png_byte values[1 << SLOT_BITS];
    std::fill(std::begin(keys), std::end(keys), NO_COLOUR);
    const uint32_t* src = picture.pixels.data();
    png_byte* out = indices.data();
    for (std::size_t i = 0; i < n; ++i) {
        uint32_t rgb = src[i] & 0xFFFFFF;
        uint32_t slot = (rgb * 0x9E3779B1u) >> (32 - SLOT_BITS);
        if (keys[slot] == rgb) {
            out[i] = values[slot];
            continue;
        }
        auto it = std::find(colors.begin(), colors.end(), rgb);
        if (it == colors.end()) {
            if (colors.size() == 256) return false;
            colors.push_back(rgb);
            it = colors.end() - 1;
        }
        png_byte index = png_byte(it - colors.begin());
        if (keys[slot] == NO_COLOUR) {
            keys[slot] = rgb;
            values[slot] = index;
        }
        out[i] = index;
    }
    return true;
}

// What goes into the file: RGB pixels, one palette index a byte, or rows of indices packed
// as the file holds them; the palette when there is one.
struct PngImage {
    int width = 0, height = 0;
    const uint32_t* rgb = nullptr;
    const png_byte* indices = nullptr;
    const uint8_t* const* packed_rows = nullptr;
    std::vector<png_color> palette;
    std::vector<png_byte> row;  // an RGB row's room
    std::vector<png_text> text; // tEXt (ASCII) or iTXt (UTF-8) chunks, pointing into the caller's
};

void set_palette(PngImage& image, const std::vector<uint32_t>& colors) {
    image.palette.reserve(colors.size());
    for (uint32_t c : colors)
        image.palette.push_back({png_byte(c >> 16), png_byte(c >> 8), png_byte(c)});
}

// The libpng part, over data made before (nothing here is changed after the setjmp).
bool write_png_image(std::FILE* file, const std::string& name, PngImage& image,
                     std::string* error) {
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!png || !info) {
        png_destroy_write_struct(&png, &info);
        if (error) *error = name + ": out of memory";
        return false;
    }
    errno = 0; // a failed write of the stream says why here
    if (setjmp(png_jmpbuf(png))) {
        int e = errno;
        png_destroy_write_struct(&png, &info);
        if (error) *error = name + ": " + (e ? std::strerror(e) : "could not write the picture");
        return false;
    }
    png_init_io(png, file);
    png_write_header(png, info, image.width, image.height, image.palette, image.text,
                     image.packed_rows != nullptr);
    for (int y = 0; y < image.height; ++y) {
        if (image.packed_rows) {
            png_write_row(png, image.packed_rows[y]);
            continue;
        }
        std::size_t at = std::size_t(y) * std::size_t(image.width);
        if (image.indices) {
            png_write_row(png, &image.indices[at]);
            continue;
        }
        const uint32_t* src = &image.rgb[at];
        for (int x = 0; x < image.width; ++x) {
            image.row[x * 3] = png_byte(src[x] >> 16);
            image.row[x * 3 + 1] = png_byte(src[x] >> 8);
            image.row[x * 3 + 2] = png_byte(src[x]);
        }
        png_write_row(png, image.row.data());
    }
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return true;
}

bool write_image_stream(std::FILE* file, const std::string& name, PngImage& image,
                        std::string* error) {
    if (!write_png_image(file, name, image, error)) return false;
    // libpng writes through stdio: a failed write shows in the stream's error flag.
    if (std::fflush(file) != 0 || std::ferror(file)) {
        if (error) *error = name + ": " + std::strerror(errno ? errno : EIO);
        return false;
    }
    return true;
}
} // namespace

bool write_png_stream(std::FILE* file, const std::string& name, const Picture& picture,
                      std::string* error, const PngTextFields& text) {
    // A screen shows a few colours: the picture goes as indices into a palette of them, which
    // stores the same pixels in a fraction of the room. Only a picture of more colours than a
    // palette takes is written as RGB.
    PngImage image;
    image.width = picture.width;
    image.height = picture.height;
    std::vector<uint32_t> colors;
    std::vector<png_byte> indices;
    if (palette_of(picture, colors, indices) && !colors.empty()) {
        set_palette(image, colors);
        image.indices = indices.data();
    } else {
        image.rgb = picture.pixels.data();
        image.row.resize(std::size_t(picture.width) * 3);
    }
    image.text = png_text_chunks(text);
    return write_image_stream(file, name, image, error);
}

bool write_png_packed_stream(std::FILE* file, const std::string& name, const PackedPicture& picture,
                             std::string* error, const PngTextFields& text) {
    if (picture.palette.empty() || picture.palette.size() > 256 ||
        picture.rows.size() != std::size_t(picture.height) ||
        picture.bits != png_index_bits(picture.palette.size())) {
        if (error) *error = name + ": the picture's rows do not match its palette";
        return false;
    }
    PngImage image;
    image.width = picture.width;
    image.height = picture.height;
    image.packed_rows = picture.rows.data();
    set_palette(image, picture.palette);
    image.text = png_text_chunks(text);
    return write_image_stream(file, name, image, error);
}

bool write_png(const std::string& path, const Picture& picture, std::string* error) {
    FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) {
        if (error) *error = path + ": " + std::strerror(errno);
        return false;
    }
    bool ok = write_png_stream(file, path, picture, error);
    if (std::fclose(file) != 0 && ok) {
        ok = false;
        if (error) *error = path + ": " + std::strerror(errno);
    }
    return ok;
}
