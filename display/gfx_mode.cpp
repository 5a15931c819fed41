/*
 * Sets the video mode and colours through BIOS calls and points gfx_segment at the CGA frame
 * buffer.
 */
#include "display/gfx.h"
#include "pc/video_bios.h"

void gfx_set_mode(Glyphex& g, uint8_t mode) {
    g.gfx_segment = VIDEO_SEGMENT;
    bios_set_mode(g.pc, mode);
}

void gfx_set_colors(Glyphex& g, uint8_t palette, uint8_t background) {
    bios_set_palette(g.pc, 1, palette);
    bios_set_palette(g.pc, 0, background);
}
