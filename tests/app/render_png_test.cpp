// The PNG writer that render, the snapshots and the window's screenshot share: a picture of at
// most 256 colours goes as indexed colour in the fewest bits, one of more as RGB, and every
// pixel reads back as the colour it was.
#include "frontends/render/picture_shape.h"
#include "pc/render.h"
#include "pc/video_bios.h"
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
// A graphics screen made straight into a PNG's packed indices is the same file as the picture
// the renderer draws in colours, shaped and then written: for every mode, palette, shape and
// screen of one to four values, two of them the same colour or not.
TEST(RenderPng, GraphicsScreensPackedFromTheVideoMemoryAreTheDrawnPicturesFile) {
    struct Screen {
        uint8_t mode, color_select;
        Mode4Colors colors;
        uint8_t fill;     // every byte of the memory, then
        unsigned stripes; // that many bytes in a row made of each value in turn, 0 none
        int marked;       // a scan line that starts with the values 3, 2, 1, 0; -1 none
    } screens[] = {
        {4, 0x30, Mode4Colors::Cga, 0x00, 0, -1},   // one colour
        {4, 0x30, Mode4Colors::Cga, 0x1B, 0, -1},   // four, in every byte
        {4, 0x20, Mode4Colors::Cga, 0x00, 0, 151},  // three of them first far down
        {4, 0x20, Mode4Colors::Cga, 0x55, 0, 199},  // two of them only on the status line
        {4, 0x3F, Mode4Colors::Cga, 0x00, 5, -1},   // the background the same white as colour 3
        {4, 0x30, Mode4Colors::Atari, 0xAA, 3, -1}, // the Atari's
        {4, 0x30, Mode4Colors::Atari, 0x00, 0, 40}, {5, 0x10, Mode4Colors::Cga, 0x00, 11, -1},
        {6, 0x0F, Mode4Colors::Cga, 0x00, 9, -1}, // black and white
        {6, 0x00, Mode4Colors::Cga, 0x00, 9, -1}, // black on black: one colour
        {6, 0x0A, Mode4Colors::Cga, 0xFF, 0, 77}, // the foreground, then the background
    };
    const PictureShape shapes[] = {
        {true, 1, false}, {false, 0, true}, {false, 3, false}, {true, 2, true}, {false, 5, true}};
    const PngTextFields fields = {{"Title", "Stripes"}, {"Author", "\xc3\xa9"}};
    TempDir dir;
    for (const Screen& sc : screens) {
        Pc pc;
        bios_set_mode(pc, sc.mode);
        pc.video.color_select = sc.color_select;
        const uint8_t values[4] = {0x00, 0x55, 0xAA, 0xFF}; // all pixels of a byte one value
        for (std::size_t i = 0; i < VIDEO_MEMORY_SIZE; ++i)
            pc.video.memory[i] = sc.stripes ? values[(i / sc.stripes + i / 997) % 4] : sc.fill;
        if (sc.stripes) pc.video.memory[CGA_ODD_BANK + 3] = 0x4E; // values mixed in a byte
        if (sc.marked >= 0) pc.video.memory[cga_scan_line(sc.marked)] = 0xE4;
        for (const PictureShape& shape : shapes) {
            Picture drawn, shaped;
            render_adapter(pc.video, BlinkPhase{}, drawn, sc.colors);
            shape_picture(shape, drawn, shaped);
            PackedPicture packed;
            std::vector<uint8_t> bytes;
            shape_packed_screen(pc.video, shape, sc.colors, packed, bytes);
            for (const PngTextFields& text : {PngTextFields{}, fields}) {
                std::string error;
                FILE* a = std::fopen(dir.file("drawn.png").c_str(), "wb");
                FILE* b = std::fopen(dir.file("packed.png").c_str(), "wb");
                ASSERT_TRUE(a && b);
                EXPECT_TRUE(write_png_stream(a, "drawn.png", shaped, &error, text)) << error;
                EXPECT_TRUE(write_png_packed_stream(b, "packed.png", packed, &error, text))
                    << error;
                std::fclose(a);
                std::fclose(b);
                std::string want = read_file(dir.file("drawn.png"));
                ASSERT_GT(want.size(), 26u);
                EXPECT_TRUE(want == read_file(dir.file("packed.png")))
                    << "mode " << int(sc.mode) << " select " << int(sc.color_select) << " stripes "
                    << sc.stripes << " shape " << shape.status_line << "/" << shape.scale << "/"
                    << shape.aspect << ", " << text.size() << " fields";
            }
        }
    }
}
} // namespace
