#pragma once
// Text console primitives over the video BIOS: geometry globals, cursor, clearing, scrolling
// and character output with the console's own wrap and scroll.
#include "core/glyphex.h"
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
void write_char(Glyphex& g, int attribute, int ch);
void write_string(Glyphex& g, int attribute, const char* text);
