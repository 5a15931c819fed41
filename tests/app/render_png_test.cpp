// The PNG writer that render, the snapshots and the window's screenshot share: a picture of at
// most 256 colours goes as indexed colour in the fewest bits, one of more as RGB, and every
// pixel reads back as the colour it was.
#include "pc/render.h"
#include "support/host.h"
#include "support/image_files.h"
#include <gtest/gtest.h>

namespace {
// Colour i of a picture: neighbours differ by one step of red.
uint32_t color(int i) {
    return uint32_t(i & 0xFF) << 16 | uint32_t(i >> 8) << 8 | uint32_t(i * 37 & 0xFF);
}

// A picture of exactly `colors` colours: each once in the first pixels, then in stripes of
// odd widths, so that rows differ and packed indices do not fall on byte boundaries.
Picture picture_of(int colors) {
    Picture p;
    p.width = 37;
    p.height = 29;
    p.pixels.resize(std::size_t(p.width) * std::size_t(p.height));
    for (int y = 0; y < p.height; ++y)
        for (int x = 0; x < p.width; ++x) {
            int at = y * p.width + x;
            p.pixels[std::size_t(at)] = color(at < colors ? at : (x / 3 + y * 5) % colors);
        }
    return p;
}

TEST(RenderPng, FewColoursAreIndexedInTheFewestBitsAndReadBackExactly) {
    struct Case {
        int colors;
        int color_type; // 3 indexed, 2 RGB
        int bits;
    } cases[] = {{1, 3, 1},  {2, 3, 1},  {3, 3, 2},   {4, 3, 2},   {5, 3, 4},
                 {16, 3, 4}, {17, 3, 8}, {256, 3, 8}, {257, 2, 8}, {300, 2, 8}};
    TempDir dir;
    for (const Case& c : cases) {
        Picture p = picture_of(c.colors);
        std::string path = dir.file("p.png"), error;
        ASSERT_TRUE(write_png(path, p, &error)) << error;
        std::string bytes = read_file(path);
        ASSERT_GT(bytes.size(), 26u);
        EXPECT_EQ(int(uint8_t(bytes[24])), c.bits) << c.colors << " colours";
        EXPECT_EQ(int(uint8_t(bytes[25])), c.color_type) << c.colors << " colours";
        RgbImage back = read_png_file(path);
        ASSERT_EQ(back.width, unsigned(p.width));
        ASSERT_EQ(back.height, unsigned(p.height));
        for (int y = 0; y < p.height; ++y)
            for (int x = 0; x < p.width; ++x)
                ASSERT_EQ(back.at(unsigned(x), unsigned(y)), p.pixels[std::size_t(y * p.width + x)])
                    << c.colors << " colours, at " << x << "," << y;
    }
}
} // namespace
