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
// The general case: any mode, the end of a row.
void write_char_general(Glyphex& g, int attribute, int ch);
// The common case of write_char, inline for the VT100 screen's every character: in the
// 80-column text modes, away from the end of the row, the BIOS's write and cursor move in one
// (the cursor read once, the stores after the loads, the two services' counts of changes added
// at once). False, with nothing done, in any other case.
inline bool write_char_within_row(Glyphex& g, int attribute, int ch) {
    VideoAdapter& v = g.pc.video;
    const unsigned page = g.console.display_page;
    if (page >= 4 || (v.mode & ~1) != 2) return false;
    const unsigned row = v.cursor_row[page], col = v.cursor_col[page];
    const unsigned cell = row * 80u + col;
    if (col + 1 >= g.console.screen_columns || cell >= 0x800) return false;
    uint8_t* p = v.memory + (page << 12) + cell * 2;
    p[0] = uint8_t(ch);
    p[1] = uint8_t(attribute);
    v.cursor_col[page] = uint8_t(col + 1);
    v.generation += 2;
    return true;
}
inline void write_char(Glyphex& g, int attribute, int ch) {
    if (!write_char_within_row(g, attribute, ch)) write_char_general(g, attribute, ch);
}
void write_string(Glyphex& g, int attribute, const char* text);
