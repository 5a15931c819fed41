#pragma once
// The ATASCII screen: a 40x25 grid of Atari character cells kept in the record (AtasciiScreen)
// and drawn cell by cell with the Atari glyphs in CGA mode 4, with the cursor, the status line
// and the ATASCII screen-control codes.
//
// Every cell operation stays inside rows 0..24 and columns 0..39: a cursor that a caller left
// outside that range is brought back into it before any cell is touched.
#include "atascii/tables.h"
#include "core/glyphex.h"
#include <cstddef>
#include <cstdint>

constexpr uint8_t ATASCII_STATUS_ROW = 24;

// One ATASCII code: written to the capture stream when capture is on (by the translation
// mode), then drawn at the cursor or carried out as a control code.
void atascii_put(Glyphex& g, uint8_t code);
// Whether atascii_put draws a code as one cell at the cursor (no control code, no EOL).
bool atascii_code_draws(uint8_t code);
// atascii_put of each of n codes that all draw, leaving the screen, the model, the history and
// the cursor as they would: the cursor is drawn at the end only (each code draws the cell the
// cursor stood on) and a run of whole rows off the bottom of the region scrolls it once.
void atascii_put_drawn(Glyphex& g, const uint8_t* codes, std::size_t n);
// A typed key or a dump byte (low 8 bits): translated ASCII to ATASCII, bit 7 added when
// inverse is on (except for the four cursor codes), then atascii_put.
void atascii_put_key(Glyphex& g, int code);
// The ATASCII code that atascii_put_key shows for a key or byte.
uint8_t atascii_key_code(const Glyphex& g, int code);
uint8_t atascii_key_code(int code, bool inverse); // with inverse on or off
// Clear the graphics screen and the model, cursor home.
void atascii_clear(Glyphex& g);
// Draw the whole model again and show the cursor where it was last shown.
void atascii_redraw(Glyphex& g);
// Put saved cells into the model as they are (bit 7 included), with the cursor home and not
// shown; nothing is drawn until the next redraw.
void atascii_load(Glyphex& g, const uint8_t cells[ATASCII_ROWS][ATASCII_COLUMNS]);
// cell_put of each code at the cursor, wrapping after the right margin; never scrolls and
// leaves the cursor state alone.
void atascii_write(Glyphex& g, const uint8_t* text, int set_colour, int clear_colour);
void atascii_write(Glyphex& g, const char* text, int set_colour, int clear_colour);
// Spaces in the given colours from the cursor column to the right margin of the cursor row;
// the cursor column and the row's end are the starting column afterwards.
void atascii_blank_to_margin(Glyphex& g, int set_colour, int clear_colour);
// Row 24 of the emulation screen in use: on the ATASCII graphics screen (graphics_screen 1) a
// bar of colour 1 with "GLYPHEX/ATASCII " and the capture state in condensed lettering, on the
// text screen a reverse-video row with "VT100/ASCII " and the capture state. Leaves the cursor,
// the BIOS cursor and text_attribute as it found them.
void draw_status_line(Glyphex& g);

// The cursor: an inverse-video cell, shown only while graphics_cursor is 1.
void cursor_hide(Glyphex& g);
void cursor_show(Glyphex& g, int row, int col);
// cursor_hide, then cursor_show at (row, col).
void cursor_move(Glyphex& g, int row, int col);

// Store a code in the cell at the cursor, keep row_end, draw its glyph (bit 7: colours
// exchanged).
void cell_put(Glyphex& g, uint8_t code, int set_colour, int clear_colour);
// The stored code of a cell (0x20 for a position outside the screen).
uint8_t cell_get(const Glyphex& g, int row, int col);
// Model only: the row becomes 40 spaces with row_end 0; nothing is drawn.
void row_clear(Glyphex& g, int row);
// Scroll rows top..bottom one line up (down) on the screen and in the model; the vacated row
// is blank.
void atascii_scroll_up(Glyphex& g, int top, int bottom);
void atascii_scroll_down(Glyphex& g, int top, int bottom);
