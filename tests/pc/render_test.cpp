// The renderer: what a CGA monitor shows for the adapter's memory and registers.
#include "pc/render.h"
#include "pc/video_bios.h"
#include <gtest/gtest.h>

namespace {
uint32_t pixel(const Picture& p, int x, int y) {
    return p.pixels[std::size_t(y) * p.width + x];
}

TEST(Render, Mode4PalettesIntensityAndBackground) {
    Pc pc;
    bios_set_mode(pc, 4);
    pc.video.memory[0] = 0x1B; // pixels 0, 1, 2, 3 of the top line: colours 0, 1, 2, 3
    struct Case {
        uint8_t color_select;
        uint32_t c0, c1, c2, c3;
    };
    const Case cases[] = {
        {0x30, 0x000000, 0x55FFFF, 0xFF55FF, 0xFFFFFF}, // the mode set's default
        {0x20, 0x000000, 0x00AAAA, 0xAA00AA, 0xAAAAAA}, // palette 1, low intensity
        {0x00, 0x000000, 0x00AA00, 0xAA0000, 0xAA5500}, // palette 0: green, red, brown
        {0x13, 0x00AAAA, 0x55FF55, 0xFF5555, 0xFFFF55}, // palette 0 bright, cyan background
    };
    for (const Case& c : cases) {
        pc.video.color_select = c.color_select;
        Picture p;
        render_adapter(pc.video, BlinkPhase{}, p);
        ASSERT_EQ(p.width, 320);
        ASSERT_EQ(p.height, 200);
        EXPECT_EQ(pixel(p, 0, 0), c.c0) << int(c.color_select);
        EXPECT_EQ(pixel(p, 1, 0), c.c1) << int(c.color_select);
        EXPECT_EQ(pixel(p, 2, 0), c.c2) << int(c.color_select);
        EXPECT_EQ(pixel(p, 3, 0), c.c3) << int(c.color_select);
        EXPECT_EQ(pixel(p, 0, 1), c.c0); // scan line 1 is in the second bank, still zero
        EXPECT_EQ(border_rgb(pc.video), c.c0);
    }
    pc.video.memory[0x2000] = 0xC0; // scan line 1, first pixel colour 3
    Picture p;
    render_adapter(pc.video, BlinkPhase{}, p);
    EXPECT_EQ(pixel(p, 0, 1), 0xFFFF55u);
}

TEST(Render, TextCellsBlinkAndTheCursor) {
    Pc pc;
    bios_set_mode(pc, 3);
    pc.video.memory[0] = 0xDB; // full block
    pc.video.memory[1] = 0x9E; // blinking yellow on blue
    pc.video.memory[2] = 'A';
    pc.video.memory[3] = 0x07;
    bios_set_cursor(pc, 0, 0, 1);
    Picture on, off;
    render_adapter(pc.video, BlinkPhase{true, true}, on);
    render_adapter(pc.video, BlinkPhase{false, false}, off);
    EXPECT_EQ(on.width, 640);
    EXPECT_EQ(pixel(on, 3, 3), 0xFFFF55u);
    EXPECT_EQ(pixel(off, 3, 3), 0x0000AAu); // blinked off: the background shows
    // The cursor covers scan lines 6 and 7 of its cell in the foreground colour.
    EXPECT_EQ(pixel(on, 8, 7), 0xAAAAAAu);
    EXPECT_EQ(pixel(off, 8, 7), 0x000000u);
    EXPECT_EQ(pixel(on, 8, 0), 0x000000u);
    pc.video.color_select = 0x05;
    EXPECT_EQ(border_rgb(pc.video), 0xAA00AAu); // magenta border in text mode
}

TEST(Render, BlinkPhasesFollowTheCgaRates) {
    // The cursor turns every 8 frames, blinking text every 16.
    EXPECT_TRUE(blink_phase_at(0.0).cursor_on);
    EXPECT_FALSE(blink_phase_at(9.0 / CGA_FRAME_RATE).cursor_on);
    EXPECT_TRUE(blink_phase_at(9.0 / CGA_FRAME_RATE).characters_on);
    EXPECT_FALSE(blink_phase_at(17.0 / CGA_FRAME_RATE).characters_on);
    EXPECT_TRUE(blink_phase_at(33.0 / CGA_FRAME_RATE).characters_on);
}
} // namespace
