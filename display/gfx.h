#pragma once
// The graphics layer: video modes, palettes, pixels and Atari glyphs in CGA mode 4.
//
// Coordinates: x 0..319 from the left, y 0..199 from the bottom up (y = 199 is scan line 0).
// Pixels are written into the frame buffer at gfx_segment, which must be the CGA's (0xB800);
// with any other segment nothing is drawn. Pixels outside the screen are not drawn.
#include "core/glyphex.h"
#include <cstdint>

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
// Draw a zero-terminated string of codes at a pitch of 6 pixels (condensed lettering).
void gfx_draw_text(Glyphex& g, int x, int y, const char* text, int set_colour, int clear_colour,
                   uint8_t op);
