// The cell model of the ATASCII screen and the operations over it: storing and drawing cells,
// the inverse-video cursor, scrolling, clearing and redrawing.
#include "atascii/screen.h"
#include "atascii/screen_internal.h"
#include "display/gfx.h"
#include "display/text_console.h"
#include <cstring>

namespace {
constexpr uint8_t SPACE = 0x20;

bool cell_in_screen(int row, int col) {
    return row >= 0 && row < ATASCII_ROWS && col >= 0 && col < ATASCII_COLUMNS;
}
int clamp_to(int v, int lo, int hi) {
    return v < lo ? lo : v > hi ? hi : v;
}

// cell_put at (row, col), leaving the cursor variables alone.
void cell_put_at(Glyphex& g, int row, int col, uint8_t code, int set_colour, int clear_colour) {
    if (cell_in_screen(row, col)) cell_store_draw(g, row, col, code, set_colour, clear_colour);
}
} // namespace

void cell_put(Glyphex& g, uint8_t code, int set_colour, int clear_colour) {
    // Callers keep the cursor inside; never draw outside.
    cell_put_at(g, g.term.cursor_row, g.term.cursor_col, code, set_colour, clear_colour);
}

uint8_t cell_get(const Glyphex& g, int row, int col) {
    return cell_in_screen(row, col) ? g.atascii.cells[row][col] : SPACE;
}

void row_clear(Glyphex& g, int row) {
    if (row < 0 || row >= ATASCII_ROWS) return;
    for (uint8_t& c : g.atascii.cells[row]) c = SPACE;
    g.atascii.row_end[row] = 0;
}

void cursor_show(Glyphex& g, int row, int col) {
    // A cursor that a caller left outside the screen is shown on its nearest cell.
    cursor_show_on(g, clamp_to(row, 0, ATASCII_ROWS - 1), clamp_to(col, 0, ATASCII_COLUMNS - 1));
}

void cursor_hide(Glyphex& g) {
    AtasciiScreen& s = g.atascii;
    if (s.cursor_shown == 1) {
        int row = s.cursor_shown_row, col = s.cursor_shown_col;
        uint8_t v = uint8_t(cell_get(g, row, col) ^ 0x80);
        if (v == 0) v = SPACE;
        cell_put_at(g, row, col, v, 3, 0);
    }
    s.cursor_shown = 0;
}

void cursor_move(Glyphex& g, int row, int col) {
    cursor_hide(g);
    cursor_show(g, row, col);
}

namespace {
// The rows kept on the screen, the cursor hidden, and the pixels of rows top..bottom moved one
// row by the video BIOS scroll (filling with colour 0); false when no row is left to move. The
// caller copies the model.
bool scroll_pixels(Glyphex& g, int& top, int& bottom, bool up, int lines = 1) {
    top = clamp_to(top, 0, ATASCII_ROWS - 1);
    bottom = clamp_to(bottom, 0, ATASCII_ROWS - 1);
    if (top > bottom) return false;
    cursor_hide(g);
    uint8_t saved_attribute = g.console.text_attribute;
    g.console.text_attribute = 0;
    if (up)
        scroll_up(g, lines, top, 0, bottom, atascii_last_column(g));
    else
        scroll_down(g, lines, top, 0, bottom, atascii_last_column(g));
    g.console.text_attribute = saved_attribute;
    return true;
}
} // namespace

void atascii_scroll_up(Glyphex& g, int top, int bottom) {
    if (!scroll_pixels(g, top, bottom, true)) return;
    AtasciiScreen& s = g.atascii;
    for (int r = top; r < bottom; ++r) {
        for (int c = 0; c < ATASCII_COLUMNS; ++c) s.cells[r][c] = s.cells[r + 1][c];
        s.row_end[r] = s.row_end[r + 1];
    }
    row_clear(g, bottom);
    cursor_show(g, g.term.cursor_row, g.term.cursor_col);
}

void atascii_scroll_up_rows(Glyphex& g, int top, int bottom, int lines) {
    top = clamp_to(top, 0, ATASCII_ROWS - 1);
    bottom = clamp_to(bottom, 0, ATASCII_ROWS - 1);
    lines = clamp_to(lines, 1, bottom - top);
    if (bottom <= top || !scroll_pixels(g, top, bottom, true, lines)) return;
    AtasciiScreen& s = g.atascii;
    std::memmove(s.cells[top], s.cells[top + lines],
                 std::size_t(bottom + 1 - top - lines) * ATASCII_COLUMNS);
    std::memmove(&s.row_end[top], &s.row_end[top + lines],
                 std::size_t(bottom + 1 - top - lines) * sizeof s.row_end[0]);
    for (int r = bottom - lines + 1; r <= bottom; ++r) row_clear(g, r);
}

void atascii_scroll_down(Glyphex& g, int top, int bottom) {
    if (!scroll_pixels(g, top, bottom, false)) return;
    AtasciiScreen& s = g.atascii;
    for (int r = bottom - 1; r >= top; --r) {
        for (int c = 0; c < ATASCII_COLUMNS; ++c) s.cells[r + 1][c] = s.cells[r][c];
        s.row_end[r + 1] = s.row_end[r];
    }
    row_clear(g, top); // the cursor row in every use
    cursor_show(g, g.term.cursor_row, g.term.cursor_col);
}

void atascii_clear(Glyphex& g) {
    cursor_hide(g);
    gfx_clear(g, 0);
    for (int r = 0; r < ATASCII_ROWS; ++r) row_clear(g, r);
    g.term.cursor_row = 0;
    g.term.cursor_col = 0;
    set_bios_cursor(g, 0, 0);
    cursor_move(g, 0, 0);
}

void atascii_redraw(Glyphex& g) {
    AtasciiScreen& s = g.atascii;
    gfx_clear(g, 0);
    // Only columns up to row_end are visited; it is read afresh since cell_put may lower it.
    for (int r = 0; r < ATASCII_ROWS; ++r)
        for (int c = 0; c <= s.row_end[r] && c < ATASCII_COLUMNS; ++c)
            cell_put_at(g, r, c, s.cells[r][c], 3, 0);
    g.term.cursor_row = s.cursor_shown_row;
    g.term.cursor_col = s.cursor_shown_col;
    cursor_move(g, g.term.cursor_row, g.term.cursor_col);
}

void atascii_load(Glyphex& g, const uint8_t cells[ATASCII_ROWS][ATASCII_COLUMNS]) {
    AtasciiScreen& s = g.atascii;
    for (int r = 0; r < ATASCII_ROWS; ++r) {
        s.row_end[r] = 0;
        for (int c = 0; c < ATASCII_COLUMNS; ++c) {
            s.cells[r][c] = cells[r][c];
            if (cells[r][c] != ' ') s.row_end[r] = int16_t(c);
        }
    }
    // The cells replace whatever the cursor stood on; it is shown next at the home position.
    s.cursor_shown = 0;
    s.cursor_shown_row = 0;
    s.cursor_shown_col = 0;
    s.atascii_wrap_pending = 0;
    g.term.cursor_row = 0;
    g.term.cursor_col = 0;
}

void atascii_write(Glyphex& g, const uint8_t* text, int set_colour, int clear_colour) {
    // The text goes where the cursor is, brought onto the screen first; it wraps after the right
    // margin but never below row 24: what does not fit there is dropped, and the cursor stays on
    // the last cell of row 24.
    int last = atascii_last_column(g);
    g.term.cursor_row = int16_t(clamp_to(g.term.cursor_row, 0, ATASCII_ROWS - 1));
    g.term.cursor_col = int16_t(clamp_to(g.term.cursor_col, 0, last));
    for (; *text; ++text) {
        atascii_forget_cursor_over(g, g.term.cursor_row, g.term.cursor_col);
        cell_put(g, *text, set_colour, clear_colour);
        if (g.term.cursor_col < last) {
            ++g.term.cursor_col;
        } else if (g.term.cursor_row < ATASCII_ROWS - 1) {
            g.term.cursor_col = 0;
            ++g.term.cursor_row;
        } else {
            return;
        }
    }
}

void atascii_write(Glyphex& g, const char* text, int set_colour, int clear_colour) {
    atascii_write(g, reinterpret_cast<const uint8_t*>(text), set_colour, clear_colour);
}

void atascii_blank_to_margin(Glyphex& g, int set_colour, int clear_colour) {
    int row = g.term.cursor_row;
    int start = g.term.cursor_col;
    if (row < 0 || row >= ATASCII_ROWS || start < 0 || start >= ATASCII_COLUMNS) return;
    for (int col = start; col <= atascii_last_column(g); ++col) {
        set_bios_cursor(g, row, col);
        atascii_forget_cursor_over(g, row, col);
        g.term.cursor_col = int16_t(col);
        cell_put(g, SPACE, set_colour, clear_colour);
    }
    g.term.cursor_col = int16_t(start);
    g.atascii.row_end[row] = int16_t(start);
    set_bios_cursor(g, row, start);
}
