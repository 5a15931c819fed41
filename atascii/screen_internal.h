#pragma once
// Helpers shared by the files of the ATASCII screen; not for other subsystems.
#include "core/glyphex.h"
#include "display/gfx.h"

// The last column a cell operation may use: the right margin, kept within the 40 columns.
inline int atascii_last_column(const Glyphex& g) {
    int m = g.term.right_margin;
    return m < 0 ? 0 : m > ATASCII_COLUMNS - 1 ? ATASCII_COLUMNS - 1 : m;
}
// A write over the cell of the shown cursor replaces the cursor's inverted code, so the cursor
// no longer stands there: it counts as hidden, and a later hide does not flip the new code.
inline void atascii_forget_cursor_over(Glyphex& g, int row, int col) {
    AtasciiScreen& s = g.atascii;
    if (s.cursor_shown == 1 && s.cursor_shown_row == row && s.cursor_shown_col == col)
        s.cursor_shown = 0;
}

// The code stored in the cell (row, col), which must be on the screen, with row_end kept, and
// its glyph drawn (bit 7: colours exchanged): cell_put's work, inline for the printable path.
inline void cell_store_draw(Glyphex& g, int row, int col, uint8_t code, int set_colour,
                            int clear_colour) {
    AtasciiScreen& s = g.atascii;
    s.cells[row][col] = code;
    int16_t& end = s.row_end[row];
    if (end < col) end = int16_t(col);
    if (code == 0x20 && end == col) end = int16_t(col > 0 ? col - 1 : 0);
    if (code >= 0x80)
        gfx_draw_cell(g, row, col, code - 0x80, clear_colour, set_colour);
    else
        gfx_draw_cell(g, row, col, code, set_colour, clear_colour);
}

// cursor_show at (row, col), which must be on the screen.
inline void cursor_show_on(Glyphex& g, int row, int col) {
    AtasciiScreen& s = g.atascii;
    if (g.settings.graphics_cursor == 1) {
        uint8_t v = s.cells[row][col];
        if (v == 0) v = 0x20;
        cell_store_draw(g, row, col, uint8_t(v ^ 0x80), 3, 0);
        s.cursor_shown = 1;
    }
    s.cursor_shown_row = int16_t(row);
    s.cursor_shown_col = int16_t(col);
}

// The region's rows top..bottom moved up `lines` rows at once (at most bottom - top), as that
// many single scrolls leave them when every row that comes in is written whole before the next
// one: the cursor taken off and not shown again, the rows that leave the top of the screen
// kept in the history in order, the rows that come in cleared.
void atascii_scroll_up_rows(Glyphex& g, int top, int bottom, int lines);
