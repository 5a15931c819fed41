// The video BIOS over the emulated CGA: mode set, palette, scrolling, 09h and the teletype.
#include "pc/video_bios.h"
#include <algorithm>
#include <gtest/gtest.h>

namespace {
struct Bios : ::testing::Test {
    Pc pc;
    uint8_t ch(int row, int col) const { return pc.video.memory[(row * 80 + col) * 2]; }
    uint8_t attr(int row, int col) const { return pc.video.memory[(row * 80 + col) * 2 + 1]; }
    // Put the row number's letter into every cell of rows 0..24 (A, B, C ...).
    void letter_rows() {
        for (int r = 0; r < 25; ++r)
            for (int c = 0; c < 80; ++c) pc.video.memory[(r * 80 + c) * 2] = uint8_t('A' + r);
    }
    uint8_t mode4_byte(int scan_line, int byte) const {
        return pc.video.memory[(scan_line & 1) * 0x2000 + (scan_line / 2) * 80 + byte];
    }
};

TEST_F(Bios, ModeSetClearsMemoryHomesCursorsAndLoadsDefaultColours) {
    std::fill_n(pc.video.memory, VIDEO_MEMORY_SIZE, 0x5A);
    pc.video.cursor_row[0] = 7;
    pc.video.cursor_col[3] = 9;
    pc.video.color_select = 0x07;
    bios_set_mode(pc, 3);
    for (std::size_t i = 0; i < VIDEO_MEMORY_SIZE; i += 2) {
        ASSERT_EQ(pc.video.memory[i], ' ');
        ASSERT_EQ(pc.video.memory[i + 1], 0x07);
    }
    EXPECT_EQ(pc.video.cursor_row[0], 0);
    EXPECT_EQ(pc.video.cursor_col[3], 0);
    EXPECT_EQ(pc.video.color_select, 0x30);
    bios_set_mode(pc, 4);
    for (std::size_t i = 0; i < VIDEO_MEMORY_SIZE; ++i) ASSERT_EQ(pc.video.memory[i], 0);
    EXPECT_EQ(pc.video.mode, 4);
    EXPECT_EQ(bios_video_state(pc).columns, 40);
}

TEST_F(Bios, PaletteFunctionSetsBackgroundAndPaletteBits) {
    bios_set_mode(pc, 4);
    bios_set_palette(pc, 0, 0x03); // background cyan, intensity off
    EXPECT_EQ(pc.video.color_select, 0x23);
    bios_set_palette(pc, 1, 0); // palette 0
    EXPECT_EQ(pc.video.color_select, 0x03);
    bios_set_palette(pc, 0, 0x15); // bit 4 and colour 5; palette bit kept
    EXPECT_EQ(pc.video.color_select, 0x15);
    bios_set_palette(pc, 1, 0xFF);
    EXPECT_EQ(pc.video.color_select, 0x35);
}

TEST_F(Bios, ScrollUpCounts) {
    struct Case {
        uint8_t lines;
        const char* rows_5_to_9; // letters expected in rows 5..9 of the window columns
    };
    // Window rows 5..9, columns 10..19; the rest of the screen must not change.
    const Case cases[] = {{0, "     "}, {1, "GHIJ "}, {3, "IJ   "}, {5, "     "}, {9, "     "}};
    for (const Case& c : cases) {
        bios_set_mode(pc, 3);
        letter_rows();
        bios_scroll_up(pc, c.lines, 5, 10, 9, 19, 0x1E);
        for (int r = 5; r <= 9; ++r) {
            SCOPED_TRACE(testing::Message() << "lines " << int(c.lines) << " row " << r);
            EXPECT_EQ(ch(r, 10), uint8_t(c.rows_5_to_9[r - 5]));
            EXPECT_EQ(ch(r, 19), uint8_t(c.rows_5_to_9[r - 5]));
            EXPECT_EQ(ch(r, 9), 'A' + r);  // left of the window
            EXPECT_EQ(ch(r, 20), 'A' + r); // right of it
            if (c.rows_5_to_9[r - 5] == ' ') {
                EXPECT_EQ(attr(r, 15), 0x1E);
            }
        }
        EXPECT_EQ(ch(4, 10), 'E');
        EXPECT_EQ(ch(10, 10), 'K');
    }
}

TEST_F(Bios, ScrollDownCounts) {
    const std::pair<uint8_t, const char*> cases[] = {
        {0, "     "}, {1, " FGHI"}, {2, "  FGH"}, {6, "     "}};
    for (auto [lines, expect] : cases) {
        bios_set_mode(pc, 3);
        letter_rows();
        bios_scroll_down(pc, lines, 5, 0, 9, 79, 0x07);
        for (int r = 5; r <= 9; ++r) EXPECT_EQ(ch(r, 40), uint8_t(expect[r - 5])) << int(lines);
        EXPECT_EQ(ch(10, 40), 'K');
    }
}

TEST_F(Bios, ScrollWindowBeyondTheScreenStaysInsideIt) {
    bios_set_mode(pc, 3);
    letter_rows();
    uint8_t before = pc.video.memory[80 * 25 * 2]; // first byte after the visible page
    bios_scroll_up(pc, 1, 20, 70, 255, 255, 0x07);
    EXPECT_EQ(ch(24, 79), ' ');
    EXPECT_EQ(ch(20, 79), 'V');
    EXPECT_EQ(pc.video.memory[80 * 25 * 2], before);
}

TEST_F(Bios, Mode4ScrollMovesCharacterRowsAndFillsWithColour) {
    bios_set_mode(pc, 4);
    // Mark scan line 8 (top of character row 1) and 15 (its bottom) in byte 3.
    pc.video.memory[(8 / 2) * 80 + 3] = 0xAA;
    pc.video.memory[0x2000 + (15 / 2) * 80 + 3] = 0x55;
    bios_scroll_up(pc, 1, 0, 0, 24, 39, 0x02);
    EXPECT_EQ(mode4_byte(0, 3), 0xAA);
    EXPECT_EQ(mode4_byte(7, 3), 0x55);
    EXPECT_EQ(mode4_byte(8, 3), 0);
    for (int s = 192; s < 200; ++s) EXPECT_EQ(mode4_byte(s, 40), 0xAA) << s; // colour 2 fill
    bios_scroll_down(pc, 1, 0, 0, 24, 39, 0x00);
    EXPECT_EQ(mode4_byte(8, 3), 0xAA);
    EXPECT_EQ(mode4_byte(0, 3), 0);
}

TEST_F(Bios, WriteCharAttrWritesCountCellsWithoutMovingTheCursor) {
    bios_set_mode(pc, 3);
    bios_set_cursor(pc, 0, 3, 78);
    bios_write_char_attr(pc, 0, 'x', 0x4F, 4);
    EXPECT_EQ(ch(3, 78), 'x');
    EXPECT_EQ(ch(3, 79), 'x');
    EXPECT_EQ(ch(4, 0), 'x'); // the cells follow each other in memory
    EXPECT_EQ(ch(4, 1), 'x');
    EXPECT_EQ(ch(4, 2), ' ');
    EXPECT_EQ(attr(4, 1), 0x4F);
    EXPECT_EQ(bios_read_cursor(pc, 0).row, 3);
    EXPECT_EQ(bios_read_cursor(pc, 0).col, 78);
    bios_set_cursor(pc, 0, 24, 79);
    bios_write_char_attr(pc, 0, 'y', 0x07, 1000); // stops at the end of the 4 KiB page
    EXPECT_EQ(ch(24, 79), 'y');
    EXPECT_EQ(pc.video.memory[4094], 'y');
    EXPECT_EQ(pc.video.memory[4096], ' ');
}

TEST_F(Bios, WriteCharAttrInMode4DrawsThePcGlyph) {
    bios_set_mode(pc, 4);
    bios_set_cursor(pc, 0, 0, 0);
    bios_write_char_attr(pc, 0, 0xDB, 0x02, 2); // full block in colour 2, two cells
    for (int s = 0; s < 8; ++s)
        for (int b = 0; b < 4; ++b) EXPECT_EQ(mode4_byte(s, b), 0xAA);
    EXPECT_EQ(mode4_byte(0, 4), 0);
    bios_write_char_attr(pc, 0, 0xDB, 0x83, 1); // exclusive-or colour 3 on colour 2 gives 1
    EXPECT_EQ(mode4_byte(3, 0), 0x55);
}

TEST_F(Bios, TeletypeWrapsAndScrollsAtTheBottom) {
    bios_set_mode(pc, 3);
    bios_set_cursor(pc, 0, 10, 79);
    bios_teletype(pc, 'q', 0);
    EXPECT_EQ(ch(10, 79), 'q');
    EXPECT_EQ(bios_read_cursor(pc, 0).row, 11);
    EXPECT_EQ(bios_read_cursor(pc, 0).col, 0);

    letter_rows();
    bios_set_cursor(pc, 0, 24, 79);
    bios_teletype(pc, 'z', 0);
    EXPECT_EQ(ch(23, 79), 'z'); // the whole screen went up one line
    EXPECT_EQ(ch(0, 0), 'B');
    EXPECT_EQ(ch(24, 0), ' ');
    EXPECT_EQ(bios_read_cursor(pc, 0).row, 24);
    EXPECT_EQ(bios_read_cursor(pc, 0).col, 0);
}

TEST_F(Bios, TeletypeControlCharacters) {
    bios_set_mode(pc, 3);
    bios_set_cursor(pc, 0, 5, 0);
    bios_teletype(pc, 8, 0); // backspace stops at column 0
    EXPECT_EQ(bios_read_cursor(pc, 0).col, 0);
    bios_teletype(pc, 'a', 0);
    bios_teletype(pc, 'b', 0);
    bios_teletype(pc, 8, 0);
    EXPECT_EQ(bios_read_cursor(pc, 0).col, 1);
    EXPECT_EQ(ch(5, 1), 'b'); // backspace moves, it does not erase
    bios_teletype(pc, 10, 0);
    EXPECT_EQ(bios_read_cursor(pc, 0).row, 6);
    EXPECT_EQ(bios_read_cursor(pc, 0).col, 1);
    bios_teletype(pc, 13, 0);
    EXPECT_EQ(bios_read_cursor(pc, 0).col, 0);
    bios_teletype(pc, 7, 0);
    EXPECT_EQ(pc.beeps, 1u);
    EXPECT_EQ(ch(6, 0), ' ');
}
} // namespace
