#pragma once
// The graphics layer: video modes, palettes, pixels and Atari glyphs in CGA mode 4.
//
// Coordinates: x 0..319 from the left, y 0..199 from the bottom up (y = 199 is scan line 0).
// Pixels are written into the frame buffer at gfx_segment, which must be the CGA's (0xB800);
// with any other segment nothing is drawn. Pixels outside the screen are not drawn.
#include "core/glyphex.h"
#include "pc/pc.h"
#include <cstdint>
#include <cstring>

enum RasterOp : uint8_t {
    ROP_REPLACE = 0,
    ROP_AND = 1,
    ROP_OR = 2,
    ROP_XOR = 3, // any value above 3 acts as ROP_AND
};

// Pixels per character of gfx_draw_text: glyphs are 8 wide, so each overlaps the one before.
constexpr int GFX_TEXT_PITCH = 6;

// Set the video mode through the BIOS (which clears the screen); the frame buffer segment is
// 0xB800 from then on.
void gfx_set_mode(Glyphex& g, uint8_t mode);
// Select the palette, then the background (graphics) or border (text) colour.
void gfx_set_colors(Glyphex& g, uint8_t palette, uint8_t background);
// Byte offset in the mode-4 frame buffer of the pixel (x, y), which must be on the screen.
uint16_t gfx_pixel_offset(int x, int y);
// Write one pixel of colour 0..3 under the raster operation.
void gfx_plot(Glyphex& g, int x, int y, int colour, uint8_t op);
// Fill the whole 16 KiB frame buffer with the colour.
void gfx_clear(Glyphex& g, int colour);
// Draw the 8x8 Atari glyph of code 0..127 with its top-left pixel at (x, y): set bits in the set
// colour, clear bits in the clear colour, all 64 pixels. A code of 128 or more draws the glyph
// of its low 7 bits.
void gfx_draw_glyph(Glyphex& g, int x, int y, int code, int set_colour, int clear_colour,
                    uint8_t op);
// The frame-buffer bytes of every glyph in every pair of colours, made once: for colour pair
// (set, clear) and code 0..127, its 8 scan lines of two bytes each, the left byte first. A
// glyph at a byte boundary is written (or combined) a whole byte at a time from them. The font
// never changes, nor do the colour numbers' bits (a palette only changes what a monitor shows
// for them), so the table holds for the whole run.
struct GfxGlyphBytes {
    uint8_t bytes[16][128][16]; // [set * 4 + clear][code][2 * scan line + byte]
    GfxGlyphBytes();
};
extern const GfxGlyphBytes gfx_glyph_table;
inline const uint8_t* gfx_glyph_bytes(int code, int set_colour, int clear_colour) {
    return gfx_glyph_table.bytes[(set_colour & 3) * 4 + (clear_colour & 3)][code & 0x7F];
}

// gfx_draw_glyph of the code's low 7 bits into text cell (row 0..24, column 0..39) of the 40x25
// grid of 8x8 cells, top-left pixel at (8 * col, 199 - 8 * row), under ROP_REPLACE: its 16
// bytes stored whole. A cell off the grid is not drawn. Inline: the ATASCII screen draws two
// cells a character.
inline void gfx_draw_cell(Glyphex& g, int row, int col, int code, int set_colour,
                          int clear_colour) {
    if (unsigned(row) >= 25 || unsigned(col) >= 40 || g.gfx_segment != VIDEO_SEGMENT) return;
    // Scan line 8 * row + r: the even ones from the first bank on, the odd ones from the second.
    uint8_t* first =
        pc_video_memory(g.pc) + std::size_t(row) * 4 * CGA_LINE_BYTES + std::size_t(col) * 2;
    uint8_t* second = first + CGA_ODD_BANK;
    const uint8_t* bytes = gfx_glyph_bytes(code, set_colour, clear_colour);
    std::memcpy(first, bytes, 2);
    std::memcpy(second, bytes + 2, 2);
    std::memcpy(first + CGA_LINE_BYTES, bytes + 4, 2);
    std::memcpy(second + CGA_LINE_BYTES, bytes + 6, 2);
    std::memcpy(first + 2 * CGA_LINE_BYTES, bytes + 8, 2);
    std::memcpy(second + 2 * CGA_LINE_BYTES, bytes + 10, 2);
    std::memcpy(first + 3 * CGA_LINE_BYTES, bytes + 12, 2);
    std::memcpy(second + 3 * CGA_LINE_BYTES, bytes + 14, 2);
}
// Draw a zero-terminated string of codes at a pitch of 6 pixels (condensed lettering).
void gfx_draw_text(Glyphex& g, int x, int y, const char* text, int set_colour, int clear_colour,
                   uint8_t op);
