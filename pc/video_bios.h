#pragma once
// The video BIOS (INT 10h) of the IBM PC over the emulated CGA. One function a BIOS service;
// register arguments are 8 bits wide, as in the real call.
#include "pc/pc.h"
#include <cstdint>

// 00h: set the mode, clear the memory, home every cursor, colour select 0x30.
void bios_set_mode(Pc& pc, uint8_t mode);
// 0Bh: BH = 0 sets bits 0-4 of the colour select from BL; BH = 1 sets bit 5 from bit 0 of BL.
void bios_set_palette(Pc& pc, uint8_t bh, uint8_t bl);
// 02h / 03h: cursor of a page.
void bios_set_cursor(Pc& pc, uint8_t page, uint8_t row, uint8_t col);
struct BiosCursor {
    uint8_t row, col;
};
BiosCursor bios_read_cursor(Pc& pc, uint8_t page);
// 06h / 07h: scroll the window (top, left)..(bottom, right) up or down by lines, filling with
// attribute fill (in mode 4, colour fill & 3). 0 lines, or more than the window has, blanks it.
void bios_scroll_up(Pc& pc, uint8_t lines, uint8_t top, uint8_t left, uint8_t bottom, uint8_t right,
                    uint8_t fill);
void bios_scroll_down(Pc& pc, uint8_t lines, uint8_t top, uint8_t left, uint8_t bottom,
                      uint8_t right, uint8_t fill);
// 09h: write ch with attribute attr count times from the cursor of page, without moving it.
// In mode 4 the PC glyph is drawn in colour attr & 3; bit 7 of attr exclusive-ors it on.
void bios_write_char_attr(Pc& pc, uint8_t page, uint8_t ch, uint8_t attr, uint16_t count);
// 0Eh: teletype output on the active page; color is used in graphics modes.
void bios_teletype(Pc& pc, uint8_t ch, uint8_t color);
// 0Fh: mode, columns, active page.
struct BiosVideoState {
    uint8_t mode, columns, page;
};
BiosVideoState bios_video_state(Pc& pc);
