#pragma once
// The video BIOS (INT 10h) of the IBM PC over the emulated CGA. One function a BIOS service;
// register arguments are 8 bits wide, as in the real call.
#include "pc/pc.h"
#include <cstdint>

// 00h: set the mode, clear the memory, home every cursor, colour select 0x30.
void bios_set_mode(Pc& pc, uint8_t mode);
// 0Bh: BH = 0 sets bits 0-4 of the colour select from BL; BH = 1 sets bit 5 from bit 0 of BL.
void bios_set_palette(Pc& pc, uint8_t bh, uint8_t bl);
// 02h / 03h: cursor of a page. Inline: the console moves the cursor after every character.
inline void bios_set_cursor(Pc& pc, uint8_t page, uint8_t row, uint8_t col) {
    page &= VIDEO_PAGES - 1;
    pc.video.cursor_row[page] = row;
    pc.video.cursor_col[page] = col;
    ++pc.video.generation;
}
struct BiosCursor {
    uint8_t row, col;
};
inline BiosCursor bios_read_cursor(Pc& pc, uint8_t page) {
    page &= VIDEO_PAGES - 1;
    return {pc.video.cursor_row[page], pc.video.cursor_col[page]};
}
// 06h / 07h: scroll the window (top, left)..(bottom, right) up or down by lines, filling with
// attribute fill (in mode 4, colour fill & 3). 0 lines, or more than the window has, blanks it.
// A scroll up of a window as wide as the screen from row 0 keeps the rows it pushes off the top
// in pc.scrollback.
void bios_scroll_up(Pc& pc, uint8_t lines, uint8_t top, uint8_t left, uint8_t bottom, uint8_t right,
                    uint8_t fill);
void bios_scroll_down(Pc& pc, uint8_t lines, uint8_t top, uint8_t left, uint8_t bottom,
                      uint8_t right, uint8_t fill);
// 09h: write ch with attribute attr count times from the cursor of page, without moving it.
// In mode 4 the PC glyph is drawn in colour attr & 3; bit 7 of attr exclusive-ors it on.
void bios_write_chars(Pc& pc, uint8_t page, uint8_t ch, uint8_t attr, uint16_t count);
// The same, inline for the console's every character: one cell of an 80-column text page
// (four pages of 2048 cells) is stored without the general path's geometry.
inline void bios_write_char_attr(Pc& pc, uint8_t page, uint8_t ch, uint8_t attr, uint16_t count) {
    VideoAdapter& v = pc.video;
    page &= VIDEO_PAGES - 1;
    if (count != 1 || (v.mode != 2 && v.mode != 3) || page >= 4) {
        bios_write_chars(pc, page, ch, attr, count);
        return;
    }
    unsigned cell = v.cursor_row[page] * 80u + v.cursor_col[page];
    if (cell < 0x800) {
        uint8_t* p = v.memory + page * 0x1000u + cell * 2;
        p[0] = ch;
        p[1] = attr;
    }
    ++v.generation;
}
// 0Eh: teletype output on the active page; color is used in graphics modes.
void bios_teletype(Pc& pc, uint8_t ch, uint8_t color);
// 0Fh: mode, columns, active page.
struct BiosVideoState {
    uint8_t mode, columns, page;
};
BiosVideoState bios_video_state(Pc& pc);
