#pragma once
// Text console primitives over the video BIOS: geometry globals, cursor, clearing, scrolling
// and character output with the console's own wrap and scroll.
#include "core/glyphex.h"
#include "pc/video_bios.h"
#include <cstdint>

void read_video_state(Glyphex& g);
// The cursor has two homes: the shared cursor of the record (term.cursor_row and cursor_col),
// which the menus and both emulations keep, and the BIOS cursor that the screen shows.
// Move only the BIOS cursor of the display page to (row, col).
void set_bios_cursor(Glyphex& g, int row, int col);
// Move the BIOS cursor to where the shared cursor is.
void place_cursor(Glyphex& g);
// Move the shared cursor and the BIOS cursor to (row, col).
void move_cursor(Glyphex& g, int row, int col);
// Row in the high byte, column in the low byte.
uint16_t read_cursor(Glyphex& g);
void clear_screen(Glyphex& g);
void clear_to_eol(Glyphex& g);
void scroll_up(Glyphex& g, int lines, int top, int left, int bottom, int right);
void scroll_down(Glyphex& g, int lines, int top, int left, int bottom, int right);
// A character with the attribute at the BIOS cursor, which moves on; past the last column it
// goes to the next row, and past the last row rows 0..23 scroll (row 24 keeps its contents).
// Inline: the VT100 screen writes every character through it.
inline void write_char(Glyphex& g, int attribute, int ch) {
    uint8_t page = g.console.display_page;
    bios_write_char_attr(g.pc, page, uint8_t(ch), uint8_t(attribute), 1);
    BiosCursor c = bios_read_cursor(g.pc, page);
    uint8_t row = c.row, col = uint8_t(c.col + 1);
    if (col >= g.console.screen_columns) {
        col = 0;
        row = uint8_t(row + 1);
        if (row >= g.console.screen_rows) {
            // Only the working area scrolls; row 24 keeps its contents.
            scroll_up(g, 1, 0, 0, 23, 79);
            row = 23;
            col = 0;
        }
    }
    bios_set_cursor(g.pc, page, row, col);
}
void write_string(Glyphex& g, int attribute, const char* text);
