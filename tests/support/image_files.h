#pragma once
// Reading back the pictures the program writes (snapshots, `glyphex render`): PNG pixels with
// libpng, GIF frames with giflib (each composed over the ones before, as a viewer shows them).
#include <cstdint>
#include <string>
#include <vector>

struct RgbImage {
    unsigned width = 0, height = 0;
    std::vector<uint8_t> rgb; // 3 bytes a pixel, row-major from the top
    bool operator==(const RgbImage&) const = default;
    uint32_t at(unsigned x, unsigned y) const {
        std::size_t i = (std::size_t(y) * width + x) * 3;
        return uint32_t(rgb[i]) << 16 | uint32_t(rgb[i + 1]) << 8 | rgb[i + 2];
    }
};

// Empty on failure.
RgbImage read_png_file(const std::string& path);

struct GifFrames {
    std::vector<RgbImage> frames; // the whole picture after each frame
    std::vector<int> delays_cs;
    bool loops = false; // a NETSCAPE loop extension is there
    std::string error;
};
GifFrames read_gif_file(const std::string& path);
