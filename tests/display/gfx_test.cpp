// The graphics layer over the CGA memory: pixel addresses, raster operations, clearing, glyphs
// and condensed text, checked byte by byte in the frame buffer.
#include <gtest/gtest.h>

#include "atascii/screen_fixture.h"
#include "display/gfx.h"
#include "fonts/fonts.h"
#include "pc/video_bios.h"
#include "support/test_pc.h"
#include <algorithm>
#include <cstring>
#include <vector>

namespace {

struct GfxMachine : TestMachine {
    GfxMachine() { gfx_set_mode(g, 4); }
    const uint8_t* fb() const { return pc.video.memory; }
};

struct PixelCase {
    int x, y;
    uint16_t offset;
    int shift; // bits 7-shift and 6-shift
};

TEST(GfxPlot, PixelAddressesOfTheCorners) {
    const PixelCase cases[] = {
        {0, 199, 0x0000, 0}, {319, 0, 0x3F3F, 6},   {1, 198, 0x2000, 2}, {4, 199, 0x0001, 0},
        {0, 0, 0x3EF0, 0},   {319, 199, 0x004F, 6}, {2, 197, 0x0050, 4}, {7, 196, 0x2051, 6},
    };
    for (const PixelCase& c : cases) {
        GfxMachine m;
        gfx_plot(m.g, c.x, c.y, 3, ROP_REPLACE);
        for (std::size_t i = 0; i < VIDEO_MEMORY_SIZE; ++i) {
            uint8_t want = i == c.offset ? uint8_t(0xC0 >> c.shift) : 0;
            ASSERT_EQ(m.fb()[i], want) << "pixel " << c.x << "," << c.y << " byte " << i;
        }
        EXPECT_EQ(gfx_pixel_offset(c.x, c.y), c.offset);
    }
}

TEST(GfxPlot, RasterOperationsOnOnePixel) {
    struct OpCase {
        uint8_t op;
        int colour;
        uint8_t before, after; // the byte of pixel (1, 199): bits 5-4
    };
    const OpCase cases[] = {
        {ROP_REPLACE, 1, 0xFF, 0xDF}, {ROP_REPLACE, 2, 0x00, 0x20}, {ROP_REPLACE, 0, 0x30, 0x00},
        {ROP_AND, 1, 0xFF, 0xDF},     {ROP_AND, 2, 0x10, 0x00},     {ROP_AND, 3, 0x9B, 0x9B},
        {ROP_OR, 1, 0x20, 0x30},      {ROP_OR, 0, 0x9B, 0x9B},      {ROP_XOR, 3, 0x9B, 0xAB},
        {ROP_XOR, 1, 0x30, 0x20},     {7, 2, 0xFF, 0xEF},           {200, 0, 0xFF, 0xCF},
    };
    for (const OpCase& c : cases) {
        GfxMachine m;
        m.pc.video.memory[0] = c.before;
        gfx_plot(m.g, 1, 199, c.colour, c.op);
        EXPECT_EQ(m.fb()[0], c.after) << "op " << int(c.op) << " colour " << c.colour;
    }
}

TEST(GfxPlot, XorTwiceRestoresTheByte) {
    GfxMachine m;
    m.pc.video.memory[0x2000 + 80 + 3] = 0x5A;
    gfx_plot(m.g, 13, 196, 3, ROP_XOR);
    EXPECT_EQ(m.fb()[0x2000 + 80 + 3], 0x5A ^ 0x30);
    gfx_plot(m.g, 13, 196, 3, ROP_XOR);
    EXPECT_EQ(m.fb()[0x2000 + 80 + 3], 0x5A);
}

TEST(GfxPlot, OffTheScreenOrOffTheFrameBufferDrawsNothing) {
    GfxMachine m;
    const int outside[][2] = {{-1, 0}, {320, 0}, {0, -1}, {0, 200}, {-5000, 30000}};
    for (auto& p : outside) gfx_plot(m.g, p[0], p[1], 3, ROP_REPLACE);
    m.g.gfx_segment = 0xA000;
    gfx_plot(m.g, 0, 199, 3, ROP_REPLACE);
    gfx_draw_glyph(m.g, 0, 199, 0x41, 3, 0, ROP_REPLACE);
    gfx_clear(m.g, 3);
    for (std::size_t i = 0; i < VIDEO_MEMORY_SIZE; ++i) ASSERT_EQ(m.fb()[i], 0) << i;
}

TEST(GfxClear, FillsAllSixteenKilobytes) {
    const uint8_t want[] = {0x00, 0x55, 0xAA, 0xFF};
    for (int colour : {1, 0, 2, 3}) {
        GfxMachine m;
        for (std::size_t i = 0; i < VIDEO_MEMORY_SIZE; ++i) m.pc.video.memory[i] = uint8_t(i * 7);
        gfx_clear(m.g, colour);
        for (std::size_t i = 0; i < VIDEO_MEMORY_SIZE; ++i) ASSERT_EQ(m.fb()[i], want[colour]);
    }
}

TEST(GfxMode, EveryModeChangeSetsTheSegment) {
    for (uint8_t mode : {2, 4}) {
        TestMachine m;
        EXPECT_EQ(m.g.gfx_segment, 0);
        gfx_set_mode(m.g, mode);
        EXPECT_EQ(m.g.gfx_segment, 0xB800);
        EXPECT_EQ(m.pc.video.mode, mode);
    }
}

TEST(GfxMode, ColoursSelectPaletteThenBackground) {
    TestMachine m;
    gfx_set_mode(m.g, 4);
    gfx_set_colors(m.g, 1, 3);
    EXPECT_EQ(m.pc.video.color_select & 0x3F, 0x20 | 3);
    gfx_set_colors(m.g, 0, 5);
    EXPECT_EQ(m.pc.video.color_select & 0x3F, 5);
}

TEST(GfxGlyph, CapitalAByteByByteInCellZero) {
    GfxMachine m;
    gfx_draw_glyph(m.g, 0, 199, 0x41, 3, 0, ROP_REPLACE);
    // Rows 00 18 3C 66 66 7E 66 00 in colour 3 on colour 0: two bytes a scan line.
    const uint8_t want[16] = {0x00, 0x00, 0x03, 0xC0, 0x0F, 0xF0, 0x3C, 0x3C,
                              0x3C, 0x3C, 0x3F, 0xFC, 0x3C, 0x3C, 0x00, 0x00};
    auto got = cell_bytes(m.pc, 0, 0);
    for (int i = 0; i < 16; ++i) EXPECT_EQ(got[i], want[i]) << i;
    // Even scan lines in the first bank, odd ones in the second.
    EXPECT_EQ(m.fb()[0x2000], 0x03);
    EXPECT_EQ(m.fb()[80 + 1], 0xF0);
}

TEST(GfxGlyph, AllSixtyFourPixelsAreWritten) {
    // A blank with clear colour 1 is a solid block of colour 1; with set 0 and clear 3 of 3.
    GfxMachine m;
    gfx_clear(m.g, 2);
    gfx_draw_glyph(m.g, 312, 7, 0x20, 3, 1, ROP_REPLACE);
    for (uint8_t b : cell_bytes(m.pc, 24, 39)) EXPECT_EQ(b, 0x55);
    gfx_draw_glyph(m.g, 312, 7, 0x20, 0, 3, ROP_REPLACE);
    for (uint8_t b : cell_bytes(m.pc, 24, 39)) EXPECT_EQ(b, 0xFF);
    // The neighbours keep colour 2.
    for (uint8_t b : cell_bytes(m.pc, 24, 38)) EXPECT_EQ(b, 0xAA);
    for (uint8_t b : cell_bytes(m.pc, 23, 39)) EXPECT_EQ(b, 0xAA);
}

TEST(GfxGlyph, EveryGlyphInEveryColourPair) {
    GfxMachine m;
    for (int code = 0; code < 128; ++code) {
        int set = code % 4, clear = (code / 4) % 4;
        int row = code / 40, col = code % 40;
        gfx_draw_glyph(m.g, 8 * col, 199 - 8 * row, code, set, clear, ROP_REPLACE);
        EXPECT_EQ(cell_bytes(m.pc, row, col), glyph_bytes(code, set, clear)) << code;
    }
}

TEST(GfxGlyph, CodesOf128AndMoreDrawTheirLowSevenBits) {
    GfxMachine m;
    gfx_draw_glyph(m.g, 8, 199, 0xC1, 3, 0, ROP_REPLACE);
    gfx_draw_glyph(m.g, 16, 199, 0xFF, 3, 0, ROP_REPLACE);
    EXPECT_EQ(cell_bytes(m.pc, 0, 1), glyph_bytes(0x41, 3, 0));
    EXPECT_EQ(cell_bytes(m.pc, 0, 2), glyph_bytes(0x7F, 3, 0));
}

TEST(GfxGlyph, ClippedAtTheEdgesOfTheScreen) {
    GfxMachine m;
    // Half off the right edge and half below the bottom: only the visible quarter is drawn.
    gfx_draw_glyph(m.g, 316, 3, 0x20, 0, 3, ROP_REPLACE);
    int lit = 0;
    for (std::size_t i = 0; i < VIDEO_MEMORY_SIZE; ++i) lit += __builtin_popcount(m.fb()[i]);
    EXPECT_EQ(lit, 4 * 4 * 2);
    EXPECT_EQ(m.fb()[gfx_pixel_offset(316, 0)], 0xFF);
}

// The glyph written pixel by pixel through gfx_plot: the rule that every way of drawing a glyph
// must give byte for byte.
void plot_glyph(Glyphex& g, int x, int y, int code, int set, int clear, uint8_t op) {
    const uint8_t* rows = &atari_font[(code & 0x7F) * 8];
    for (int r = 0; r < 8; ++r)
        for (int c = 0; c < 8; ++c)
            gfx_plot(g, x + c, y - r, (rows[r] & (0x80 >> c)) ? set : clear, op);
}

// Every byte of the frame buffer different, so that no raster operation can hide a wrong bit.
void fill_with_pattern(uint8_t* fb) {
    uint32_t state = 7;
    for (std::size_t i = 0; i < VIDEO_MEMORY_SIZE; ++i) {
        state = state * 1103515245u + 12345u;
        fb[i] = uint8_t(state >> 16);
    }
}

TEST(GfxGlyph, ByteForBytePixelByPixelOverCodesColoursOperationsAndPositions) {
    // Cells on byte boundaries (the ATASCII screen's), positions inside a byte on either bank,
    // and glyphs hanging over each edge of the screen; no two overlap.
    const int positions[][2] = {
        {0, 199},  {312, 7},   {160, 100}, {164, 57},  {41, 150}, {82, 150}, {123, 149},
        {-3, 120}, {316, 120}, {317, 60},  {200, 203}, {240, 3},  {-5, 204},
    };
    const uint8_t ops[] = {ROP_REPLACE, ROP_AND, ROP_OR, ROP_XOR, 4, 200};
    GfxMachine drawn, plotted;
    std::vector<uint8_t> pattern(VIDEO_MEMORY_SIZE);
    fill_with_pattern(pattern.data());
    for (int code = 0; code < 256; ++code)
        for (int colours = 0; colours < 16; ++colours)
            for (uint8_t op : ops) {
                int set = colours % 4, clear = colours / 4;
                std::memcpy(drawn.pc.video.memory, pattern.data(), VIDEO_MEMORY_SIZE);
                std::memcpy(plotted.pc.video.memory, pattern.data(), VIDEO_MEMORY_SIZE);
                for (const auto& p : positions) {
                    gfx_draw_glyph(drawn.g, p[0], p[1], code, set, clear, op);
                    plot_glyph(plotted.g, p[0], p[1], code, set, clear, op);
                }
                ASSERT_EQ(std::memcmp(drawn.fb(), plotted.fb(), VIDEO_MEMORY_SIZE), 0)
                    << "code " << code << " set " << set << " clear " << clear << " op " << int(op);
            }
}

// A text cell's bytes stored whole are the glyph drawn pixel by pixel at the cell, for every
// code, colour pair and cell; a cell off the grid, or another segment, draws nothing.
TEST(GfxCell, EachCellIsItsGlyphPixelByPixel) {
    GfxMachine drawn, plotted;
    fill_with_pattern(drawn.pc.video.memory);
    fill_with_pattern(plotted.pc.video.memory);
    for (int colours = 0; colours < 16; ++colours)
        for (int cell = 0; cell < 1000; ++cell) {
            int row = cell / 40, col = cell % 40, code = (cell * 7 + colours) % 256;
            gfx_draw_cell(drawn.g, row, col, code, colours % 4, colours / 4);
            plot_glyph(plotted.g, 8 * col, 199 - 8 * row, code, colours % 4, colours / 4,
                       ROP_REPLACE);
            ASSERT_EQ(std::memcmp(drawn.fb(), plotted.fb(), VIDEO_MEMORY_SIZE), 0)
                << "row " << row << " col " << col << " code " << code << " colours " << colours;
        }
    const int outside[][2] = {{-1, 0}, {25, 0}, {0, -1}, {0, 40}, {1000, 1000}};
    for (const auto& c : outside) gfx_draw_cell(drawn.g, c[0], c[1], 0x41, 3, 0);
    drawn.g.gfx_segment = 0xA000;
    gfx_draw_cell(drawn.g, 0, 0, 0x41, 3, 0);
    EXPECT_EQ(std::memcmp(drawn.fb(), plotted.fb(), VIDEO_MEMORY_SIZE), 0);
}

TEST(GfxGlyph, OtherSegmentDrawsNothing) {
    GfxMachine m;
    fill_with_pattern(m.pc.video.memory);
    std::vector<uint8_t> before(m.fb(), m.fb() + VIDEO_MEMORY_SIZE);
    m.g.gfx_segment = 0xA000;
    for (int code = 0; code < 256; ++code)
        for (uint8_t op : {uint8_t(ROP_REPLACE), uint8_t(ROP_AND), uint8_t(ROP_OR),
                           uint8_t(ROP_XOR), uint8_t(9)}) {
            gfx_draw_glyph(m.g, 8 * (code % 40), 199 - 8 * (code / 40 % 25), code, 3, 1, op);
            gfx_draw_glyph(m.g, 3 + code % 300, 100, code, 2, 1, op);
        }
    gfx_draw_text(m.g, 0, 199, "AB", 3, 0, ROP_REPLACE);
    EXPECT_TRUE(std::equal(before.begin(), before.end(), m.fb()));
}

TEST(GfxText, CondensedStringOverlapsTwoColumns) {
    GfxMachine m;
    gfx_clear(m.g, 1);
    gfx_draw_text(m.g, 0, 199, "AB", 3, 0, ROP_REPLACE);
    // A at x 0..7, then B at x 6..13 over A's two rightmost columns.
    for (int r = 0; r < 8; ++r) {
        uint8_t a = atari_font[0x41 * 8 + r], b = atari_font[0x42 * 8 + r];
        for (int x = 0; x < 16; ++x) {
            int want;
            if (x < 6)
                want = (a & (0x80 >> x)) ? 3 : 0;
            else if (x < 14)
                want = (b & (0x80 >> (x - 6))) ? 3 : 0;
            else
                want = 1; // untouched
            int s = r;
            uint8_t byte = m.fb()[(s & 1) * 0x2000 + (s >> 1) * 80 + x / 4];
            EXPECT_EQ((byte >> (6 - 2 * (x % 4))) & 3, want) << "row " << r << " x " << x;
        }
    }
}

TEST(GfxText, EmptyStringDrawsNothing) {
    GfxMachine m;
    gfx_draw_text(m.g, 0, 199, "", 3, 3, ROP_REPLACE);
    for (std::size_t i = 0; i < VIDEO_MEMORY_SIZE; ++i) ASSERT_EQ(m.fb()[i], 0);
}

} // namespace
