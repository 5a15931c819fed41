#include "pc/render.h"
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <png.h>

bool write_png_stream(std::FILE* file, const std::string& name, const Picture& picture,
                      std::string* error) {
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!png || !info) {
        png_destroy_write_struct(&png, &info);
        if (error) *error = name + ": out of memory";
        return false;
    }
    std::vector<png_byte> row(std::size_t(picture.width) * 3);
    errno = 0; // a failed write of the stream says why here
    if (setjmp(png_jmpbuf(png))) {
        int e = errno;
        png_destroy_write_struct(&png, &info);
        if (error) *error = name + ": " + (e ? std::strerror(e) : "could not write the picture");
        return false;
    }
    png_init_io(png, file);
    png_set_IHDR(png, info, png_uint_32(picture.width), png_uint_32(picture.height), 8,
                 PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (int y = 0; y < picture.height; ++y) {
        const uint32_t* src = &picture.pixels[std::size_t(y) * picture.width];
        for (int x = 0; x < picture.width; ++x) {
            row[x * 3] = png_byte(src[x] >> 16);
            row[x * 3 + 1] = png_byte(src[x] >> 8);
            row[x * 3 + 2] = png_byte(src[x]);
        }
        png_write_row(png, row.data());
    }
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    // libpng writes through stdio: a failed write shows in the stream's error flag.
    if (std::fflush(file) != 0 || std::ferror(file)) {
        if (error) *error = name + ": " + std::strerror(errno ? errno : EIO);
        return false;
    }
    return true;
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
