// atascii_put: the capture write, then the ATASCII control codes by a dispatch table, or the
// printable path with its pending wrap at the right margin.
#include "atascii/screen.h"
#include "atascii/screen_internal.h"
#include "atascii/tables.h"
#include "core/capture.h"
#include "display/text_console.h"
#include "pc/dos.h"
#include "pc/scrollback.h"
#include <array>

namespace {
constexpr uint8_t SPACE = 0x20;
constexpr int TEXT_BOTTOM = ATASCII_ROWS - 2; // row 23, the last row that scrolls

int16_t& row_of(Glyphex& g) {
    return g.term.cursor_row;
}
int16_t& col_of(Glyphex& g) {
    return g.term.cursor_col;
}
// The scroll region of the ATASCII screen, kept within rows 0..23.
int region_bottom(const Glyphex& g) {
    int b = g.term.scroll_bottom;
    return b < 0 ? 0 : b > TEXT_BOTTOM ? TEXT_BOTTOM : b;
}
int region_top(const Glyphex& g) {
    int t = g.term.scroll_top;
    int b = region_bottom(g);
    return t < 0 ? 0 : t > b ? b : t;
}

void capture(Glyphex& g, uint8_t code) {
    if (g.run.capture_on != 1) return;
    switch (g.settings.translation) {
    case TRANSLATION_CRLF:
        if (code == ATASCII_EOL) {
            capture_byte(g, 0x0D);
            capture_byte(g, 0x0A);
        } else {
            capture_byte(g, code);
        }
        break;
    case TRANSLATION_ALL:
        if (code == ATASCII_EOL) {
            capture_byte(g, 0x0D);
            capture_byte(g, to_ascii(0x0A));
        } else {
            capture_byte(g, to_ascii(code & 0x7F));
        }
        break;
    default:
        capture_byte(g, code);
        break;
    }
}

// A drawable code at the cursor, which is on the screen and at most on the region's bottom row;
// the cursor moves on, wrapping after the right margin.
inline void draw_at_cursor(Glyphex& g, uint8_t c) {
    AtasciiScreen& s = g.atascii;
    // The cell is drawn whole: a cursor shown on it needs no drawing off first.
    int row = row_of(g), col = col_of(g);
    if (s.cursor_shown == 1) {
        if (s.cursor_shown_row == row && s.cursor_shown_col == col)
            s.cursor_shown = 0;
        else
            cursor_hide(g);
    }
    cell_store_draw(g, row, col, c, 3, 0);
    if (++col > atascii_last_column(g)) {
        col = 0;
        ++row;
        s.atascii_wrap_pending = 1;
    }
    row_of(g) = int16_t(row);
    col_of(g) = int16_t(col);
    // Row 24 at most: a wrap off the bottom row of the region waits for the next character.
    cursor_show_on(g, row < ATASCII_ROWS ? row : ATASCII_ROWS - 1, col);
}

// The printable path's rarer half, out of line so that the common one stays small: the scroll
// deferred from a wrap off the bottom row (or a caller's cursor below it), and EOL.
[[gnu::noinline]] void printable_scrolling_or_eol(Glyphex& g, uint8_t c) {
    int top = region_top(g), bottom = region_bottom(g);
    if (row_of(g) > bottom) {
        row_of(g) = int16_t(bottom);
        set_bios_cursor(g, row_of(g), col_of(g));
        atascii_scroll_up(g, top, bottom);
    }
    if (c == ATASCII_EOL) {
        col_of(g) = 0;
        ++row_of(g);
        if (row_of(g) > bottom) {
            row_of(g) = int16_t(bottom);
            atascii_scroll_up(g, top, bottom);
        }
        cursor_move(g, row_of(g), col_of(g));
        return;
    }
    draw_at_cursor(g, c);
}

void printable(Glyphex& g, uint8_t c) {
    AtasciiScreen& s = g.atascii;
    if (s.atascii_wrap_pending == 1) {
        if (c == ATASCII_EOL) return; // every EOL right after a wrap is discarded
        s.atascii_wrap_pending = 0;
    }
    if (c == ATASCII_EOL || row_of(g) > region_bottom(g))
        printable_scrolling_or_eol(g, c);
    else
        draw_at_cursor(g, c);
}

void cursor_up(Glyphex& g) {
    row_of(g) = int16_t(row_of(g) <= 0 ? TEXT_BOTTOM : row_of(g) - 1);
    cursor_move(g, row_of(g), col_of(g));
}
void cursor_down(Glyphex& g) {
    row_of(g) = int16_t(row_of(g) >= TEXT_BOTTOM ? 0 : row_of(g) + 1);
    cursor_move(g, row_of(g), col_of(g));
}
void cursor_left(Glyphex& g) {
    int last = atascii_last_column(g);
    col_of(g) = int16_t(col_of(g) <= 0 ? last : col_of(g) > last ? last : col_of(g) - 1);
    cursor_move(g, row_of(g), col_of(g));
}
void cursor_right(Glyphex& g) {
    col_of(g) = int16_t(col_of(g) >= atascii_last_column(g) ? 0 : col_of(g) + 1);
    cursor_move(g, row_of(g), col_of(g));
}

void clear_screen_code(Glyphex& g) {
    atascii_clear(g);
    draw_status_line(g);
}

// The character left of the cursor becomes a space and the cursor stands on it.
void backspace(Glyphex& g) {
    if (col_of(g) <= 0) return;
    --col_of(g);
    set_bios_cursor(g, row_of(g), col_of(g));
    printable(g, SPACE);
    --col_of(g);
    cursor_move(g, row_of(g), col_of(g));
}

void tab(Glyphex& g) {
    int last = atascii_last_column(g);
    while (col_of(g) < last) {
        ++col_of(g);
        if (g.term.tab_stops[col_of(g)]) break;
    }
    cursor_move(g, row_of(g), col_of(g));
}

// Delete and insert line act on the scroll region from the cursor row down. On row 24, below
// the region, there is nothing to scroll: no cell changes and the cursor goes to column 0.
void delete_line(Glyphex& g) {
    int bottom = region_bottom(g);
    // The cursor goes to column 0 first, so the row that moves up into the cursor row keeps all
    // of its characters (the cursor only ever stands on column 0 of it).
    col_of(g) = 0;
    // The deleted row leaves the screen, but it did not scroll off: the history keeps nothing.
    ScrollbackHold hold(g.pc.scrollback);
    if (row_of(g) <= bottom) atascii_scroll_up(g, row_of(g), bottom);
    cursor_move(g, row_of(g), col_of(g));
}

void insert_line(Glyphex& g) {
    int bottom = region_bottom(g);
    bool in_region = row_of(g) <= bottom;
    if (in_region) atascii_scroll_down(g, row_of(g), bottom);
    col_of(g) = 0;
    cursor_hide(g);
    if (in_region) cell_put(g, SPACE, 3, 0);
    cursor_show(g, row_of(g), 0);
}

void clear_tab_stop(Glyphex& g) {
    set_tab_stop_at_cursor(g.term, 0);
}
void set_tab_stop(Glyphex& g) {
    set_tab_stop_at_cursor(g.term, 1);
}

void bell(Glyphex& g) {
    dos_putc(g.pc, 7);
    set_bios_cursor(g, row_of(g), col_of(g));
}

// The characters right of the cursor move one cell left; a heart moved so becomes a space.
void delete_character(Glyphex& g) {
    cursor_hide(g);
    int row = row_of(g);
    int e = g.atascii.row_end[row], s = col_of(g);
    if (s <= e) {
        for (int i = s; i < e; ++i) {
            uint8_t v = g.atascii.cells[row][i + 1];
            col_of(g) = int16_t(i);
            cell_put(g, v == 0 ? SPACE : v, 3, 0);
        }
        col_of(g) = int16_t(e);
        cell_put(g, SPACE, 3, 0);
    }
    col_of(g) = int16_t(s);
    cursor_show(g, row, s);
}

// The characters from the cursor on move one cell right and a space takes the cursor cell. On
// a full row the character in the last column has nowhere to go and is lost.
void insert_character(Glyphex& g) {
    cursor_hide(g);
    int row = row_of(g);
    int e = g.atascii.row_end[row], s = col_of(g);
    int last = atascii_last_column(g);
    for (int i = (e + 1 > last ? last : e + 1); i > s; --i) {
        col_of(g) = int16_t(i);
        cell_put(g, g.atascii.cells[row][i - 1], 3, 0);
    }
    col_of(g) = int16_t(s);
    set_bios_cursor(g, row, s);
    cell_put(g, SPACE, 3, 0);
    cursor_show(g, row, s);
}

struct ControlCode {
    uint8_t code;
    void (*action)(Glyphex&);
};
// The ATASCII screen-control codes; EOL (0x9B) goes through the printable path.
constexpr ControlCode CONTROL_CODES[] = {
    {0x1C, cursor_up},         {0x1D, cursor_down},      {0x1E, cursor_left},  {0x1F, cursor_right},
    {0x7D, clear_screen_code}, {0x7E, backspace},        {0x7F, tab},          {0x9C, delete_line},
    {0x9D, insert_line},       {0x9E, clear_tab_stop},   {0x9F, set_tab_stop}, {0xFD, bell},
    {0xFE, delete_character},  {0xFF, insert_character},
};

// The action of each code by its value; none for the codes that are drawn.
constexpr auto CONTROL_ACTIONS = [] {
    std::array<void (*)(Glyphex&), 256> actions{};
    for (const ControlCode& cc : CONTROL_CODES) actions[cc.code] = cc.action;
    return actions;
}();

// A cursor that a caller left outside the screen (row 25 after a message on row 24, a column
// past the margin) is brought back onto it before any cell is touched. Row 24 stays 24: the
// printable path scrolls from there.
void keep_cursor_on_screen(Glyphex& g) {
    int last = atascii_last_column(g);
    if (row_of(g) < 0) row_of(g) = 0;
    if (row_of(g) > ATASCII_ROWS - 1) row_of(g) = ATASCII_ROWS - 1;
    if (col_of(g) < 0) col_of(g) = 0;
    if (col_of(g) > last) col_of(g) = int16_t(last);
}
} // namespace

void atascii_put(Glyphex& g, uint8_t code) {
    capture(g, code);
    keep_cursor_on_screen(g);
    if (auto action = CONTROL_ACTIONS[code])
        action(g);
    else
        printable(g, code);
}

bool atascii_code_draws(uint8_t code) {
    return code != ATASCII_EOL && !CONTROL_ACTIONS[code];
}

void atascii_put_drawn(Glyphex& g, const uint8_t* codes, std::size_t n) {
    if (g.run.capture_on == 1) {
        for (std::size_t i = 0; i < n; ++i) atascii_put(g, codes[i]);
        return;
    }
    if (n == 0) return;
    AtasciiScreen& s = g.atascii;
    keep_cursor_on_screen(g); // as the first code's atascii_put; the codes keep it there
    const int last = atascii_last_column(g), width = last + 1;
    const int top = region_top(g), bottom = region_bottom(g);
    int row = row_of(g), col = col_of(g);
    // The cursor that the last code would have shown on (row, col) is not drawn: the next code
    // draws that cell whole, or it is shown at the end.
    bool cursor_owed = false;
    std::size_t i = 0;
    while (i < n) {
        s.atascii_wrap_pending = 0;
        if (row > bottom) {
            // The scroll deferred from a wrap off the bottom row takes off the cursor that the
            // wrap showed below it: shown and taken off once, as it would be before each scroll.
            if (cursor_owed) cursor_show_on(g, row < ATASCII_ROWS ? row : ATASCII_ROWS - 1, col);
            cursor_owed = false;
            row_of(g) = int16_t(bottom);
            set_bios_cursor(g, bottom, col);
            std::size_t whole = col == 0 ? (n - i) / std::size_t(width) : 0;
            int lines = int(whole < std::size_t(bottom - top) ? whole : std::size_t(bottom - top));
            if (lines >= 2) {
                // That many wraps in a row: the region moves up once for all of them, and the
                // rows come in drawn whole.
                atascii_scroll_up_rows(g, top, bottom, lines);
                for (int r = bottom - lines + 1; r <= bottom; ++r)
                    for (int c = 0; c < width; ++c) cell_store_draw(g, r, c, codes[i++], 3, 0);
                row = bottom + 1;
                col = 0;
                s.atascii_wrap_pending = 1;
                cursor_owed = true;
                continue;
            }
            row = bottom;
            col_of(g) = int16_t(col);
            atascii_scroll_up(g, top, bottom); // shows the cursor on (row, col) again
        }
        if (s.cursor_shown == 1) {
            if (s.cursor_shown_row == row && s.cursor_shown_col == col)
                s.cursor_shown = 0; // the cell is drawn whole
            else
                cursor_hide(g);
        }
        // The rest of the row, or of the codes.
        std::size_t room = std::size_t(width - col), m = n - i < room ? n - i : room;
        for (std::size_t k = 0; k < m; ++k) cell_store_draw(g, row, col++, codes[i++], 3, 0);
        if (col > last) {
            col = 0;
            ++row;
            s.atascii_wrap_pending = 1;
        }
        cursor_owed = true;
    }
    row_of(g) = int16_t(row);
    col_of(g) = int16_t(col);
    cursor_show_on(g, row < ATASCII_ROWS ? row : ATASCII_ROWS - 1, col);
}

uint8_t atascii_key_code(const Glyphex& g, int code) {
    return atascii_key_code(code, g.term.inverse == 1);
}
uint8_t atascii_key_code(int code, bool inverse) {
    uint8_t c = to_atascii(unsigned(code) & 0xFF);
    if (inverse && !(c >= 0x1C && c <= 0x1F)) c |= 0x80;
    return c;
}

void atascii_put_key(Glyphex& g, int code) {
    atascii_put(g, atascii_key_code(g, code));
}
