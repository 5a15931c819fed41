#pragma once
// The graphics layer: video modes, palettes, pixels and Atari glyphs in CGA mode 4.
#include "core/glyphex.h"
#include <cstdint>

// Set the video mode through the BIOS (which clears the screen); the frame buffer segment is
// 0xB800 from then on.
void gfx_set_mode(Glyphex& g, uint8_t mode);
// Select the palette, then the background (graphics) or border (text) colour.
void gfx_set_colors(Glyphex& g, uint8_t palette, uint8_t background);
