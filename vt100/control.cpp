// The VT100 and VT52 control functions. They change the cursor, the modes and the attribute in
// the record and the screen through the console primitives; the replies go back into the
// parser. Which of them a sequence selects, and in which mode, is the parser's table.
#include "vt100/control.h"
#include "display/text_console.h"
#include "vt100/encode.h"
// The replies below go out through the port (feed_format); without a host they re-enter the
// parser's entry point while the parser is still handling the sequence that asked for them.
#include "vt100/input.h"
#include "vt100/state.h"

namespace {

constexpr int LAST_ROW = 23;
constexpr int LAST_COL = 79;
constexpr int SCREEN_CELLS = 24 * 80;

using VtAction = void (*)(Glyphex&);

// Spaces in text_attribute over the rectangle; the console cursor stays.
void blank(Glyphex& g, int top, int left, int bottom, int right) {
    scroll_up(g, 0, top, left, bottom, right);
}
void scroll_region_up(Glyphex& g) {
    scroll_up(g, 1, g.term.scroll_top, 0, g.term.scroll_bottom, LAST_COL);
}
void scroll_region_down(Glyphex& g) {
    scroll_down(g, 1, g.term.scroll_top, 0, g.term.scroll_bottom, LAST_COL);
}

bool row_in_region(const Glyphex& g) {
    return g.term.cursor_row >= g.term.scroll_top && g.term.cursor_row <= g.term.scroll_bottom;
}

// The repeat count of a cursor move: 0 (or a negative, wrapped value) moves once. No move
// takes more than 79 steps, so larger counts end at the same stop.
int move_count(const Glyphex& g) {
    int n = g.vt.params[0];
    if (n <= 0) n = 1;
    return n > LAST_COL + 1 ? LAST_COL + 1 : n;
}

// A 1-based position parameter made 0-based: 0 and 1 are the first row or column; a negative
// value (a VT52 coordinate below 31, a number that wrapped past 32767) is the first one too.
int zero_based(int16_t& param) {
    int v = param;
    if (v != 0) --v;
    if (v < 0) v = 0;
    param = int16_t(v);
    return v;
}

// Modes of SM and RM; '?' is skipped by the parser, so DEC private numbers share the table.
void cursor_keys_application(Glyphex& g) {
    g.vt.cursor_keys_app = 1;
    g.vt.cursor_key_format = FORMAT_CURSOR_APP;
}
void cursor_keys_normal(Glyphex& g) {
    g.vt.cursor_keys_app = 0;
    g.vt.cursor_key_format = FORMAT_CURSOR_NORMAL;
}
void enter_vt52(Glyphex& g) {
    g.vt.ansi_mode = 0;
    g.vt.cursor_key_format = FORMAT_CURSOR_VT52;
    g.vt.keypad_format = FORMAT_KEYPAD_VT52;
}
void screen_reverse(Glyphex& g) {
    g.console.text_attribute = 0x70;
}
void screen_normal(Glyphex& g) {
    g.console.text_attribute = 0x07;
}
void origin_on(Glyphex& g) {
    g.vt.origin_mode = 1;
    g.vt.origin_top = g.term.scroll_top;
    g.vt.origin_bottom = g.term.scroll_bottom;
    move_cursor(g, g.term.scroll_top, 0);
}
void origin_off(Glyphex& g) {
    g.vt.origin_mode = 0;
    g.vt.origin_top = 0;
    g.vt.origin_bottom = LAST_ROW;
    move_cursor(g, 0, 0);
}
void wrap_on(Glyphex& g) {
    g.term.auto_wrap = 1;
}
void wrap_off(Glyphex& g) {
    g.term.auto_wrap = 0;
}
void new_line_on(Glyphex& g) {
    g.vt.new_line_mode = 1;
}
void new_line_off(Glyphex& g) {
    g.vt.new_line_mode = 0;
}

struct ModeEntry {
    int16_t mode;
    VtAction set;   // SM
    VtAction reset; // RM
};
constexpr ModeEntry MODE_TABLE[] = {
    {1, cursor_keys_application, cursor_keys_normal},
    {2, nullptr, enter_vt52},
    {5, screen_reverse, screen_normal},
    {6, origin_on, origin_off},
    {7, wrap_on, wrap_off},
    {20, new_line_on, new_line_off},
};

// Each of the six parameters in turn; a number that the table names has its effect at once.
void apply_modes(Glyphex& g, bool set) {
    for (int i = 0; i < VT_PARAMS; ++i)
        for (const ModeEntry& m : MODE_TABLE)
            if (m.mode == g.vt.params[i]) {
                VtAction action = set ? m.set : m.reset;
                if (action) action(g);
            }
}

bool param_present(const Glyphex& g, int16_t value) {
    for (int16_t p : g.vt.params)
        if (p == value) return true;
    return false;
}

} // namespace

void vt_cuu(Glyphex& g) {
    for (int n = move_count(g); n > 0; --n)
        if (g.term.cursor_row > g.vt.origin_top)
            move_cursor(g, g.term.cursor_row - 1, g.term.cursor_col);
}

void vt_cud(Glyphex& g) {
    for (int n = move_count(g); n > 0; --n)
        if (g.term.cursor_row < g.vt.origin_bottom)
            move_cursor(g, g.term.cursor_row + 1, g.term.cursor_col);
}

void vt_cuf(Glyphex& g) {
    for (int n = move_count(g); n > 0; --n)
        if (g.term.cursor_col < LAST_COL) move_cursor(g, g.term.cursor_row, g.term.cursor_col + 1);
}

void vt_cub(Glyphex& g) {
    for (int n = move_count(g); n > 0; --n)
        if (g.term.cursor_col > 0) move_cursor(g, g.term.cursor_row, g.term.cursor_col - 1);
}

void vt_cup(Glyphex& g) {
    int row = zero_based(g.vt.params[0]) + g.vt.origin_top;
    int col = zero_based(g.vt.params[1]);
    if (row > LAST_ROW) row = LAST_ROW;
    if (col > LAST_COL) col = LAST_COL;
    // In origin mode a row below the region stops at the region's last row.
    if (row > g.vt.origin_bottom) row = g.vt.origin_bottom;
    move_cursor(g, row, col);
}

void vt_ed(Glyphex& g) {
    if (!row_in_region(g)) return;
    const TerminalState& t = g.term;
    switch (g.vt.params[0]) {
    case 0:
        blank(g, t.cursor_row, t.cursor_col, t.cursor_row, LAST_COL);
        if (t.cursor_row < t.scroll_bottom)
            blank(g, t.cursor_row + 1, 0, t.scroll_bottom, LAST_COL);
        break;
    case 1:
        if (t.cursor_row > t.scroll_top) blank(g, t.scroll_top, 0, t.cursor_row - 1, LAST_COL);
        blank(g, t.cursor_row, 0, t.cursor_row, t.cursor_col);
        break;
    case 2:
        blank(g, t.scroll_top, 0, t.scroll_bottom, LAST_COL);
        break;
    default:
        break;
    }
}

void vt_el(Glyphex& g) {
    if (!row_in_region(g)) return;
    const TerminalState& t = g.term;
    switch (g.vt.params[0]) {
    case 0:
        blank(g, t.cursor_row, t.cursor_col, t.cursor_row, LAST_COL);
        break;
    case 1:
        blank(g, t.cursor_row, 0, t.cursor_row, t.cursor_col);
        break;
    case 2:
        blank(g, t.cursor_row, 0, t.cursor_row, LAST_COL);
        break;
    default:
        break;
    }
}

void vt_ind(Glyphex& g) {
    if (g.term.cursor_row < g.term.scroll_bottom)
        move_cursor(g, g.term.cursor_row + 1, g.term.cursor_col);
    else
        scroll_region_up(g);
}

void vt_nel(Glyphex& g) {
    int row = g.term.cursor_row;
    if (row < g.term.scroll_bottom)
        ++row;
    else
        scroll_region_up(g);
    move_cursor(g, row, 0);
}

void vt_ri(Glyphex& g) {
    int row = g.term.cursor_row;
    if (row > g.term.scroll_top)
        --row;
    else
        scroll_region_down(g);
    move_cursor(g, row, g.term.cursor_col);
}

void vt_hts(Glyphex& g) {
    set_tab_stop_at_cursor(g.term, 1);
}

void vt_tbc(Glyphex& g) {
    if (g.vt.params[0] == 0) set_tab_stop_at_cursor(g.term, 0);
    if (g.vt.params[0] == 3)
        for (int16_t& stop : g.term.tab_stops) stop = 0;
}

void vt_sm(Glyphex& g) {
    apply_modes(g, true);
}

void vt_rm(Glyphex& g) {
    apply_modes(g, false);
}

void vt_sgr(Glyphex& g) {
    bool underline = param_present(g, 4), reverse = param_present(g, 7);
    uint8_t attribute = underline ? (reverse ? 0x71 : 0x01) : (reverse ? 0x70 : 0x07);
    if (param_present(g, 1)) attribute |= 0x09;
    if (param_present(g, 5)) attribute |= 0x80;
    g.console.text_attribute = attribute;
}

void vt_decstbm(Glyphex& g) {
    int top = zero_based(g.vt.params[0]);
    int bottom = g.vt.params[1];
    if (bottom != 0) --bottom;
    if (bottom <= top) return;
    if (bottom > LAST_ROW) bottom = LAST_ROW;
    // A top on row 23 with the bottom cut to row 23 makes a region of that one row; a top below
    // row 23 would leave the region upside down and is ignored.
    if (bottom < top) return;
    g.term.scroll_top = int16_t(top);
    g.term.scroll_bottom = int16_t(bottom);
    bool origin = g.vt.origin_mode == 1;
    g.vt.origin_top = origin ? g.term.scroll_top : int16_t(0);
    g.vt.origin_bottom = origin ? g.term.scroll_bottom : int16_t(LAST_ROW);
    move_cursor(g, g.vt.origin_top, 0);
}

void vt_decsc(Glyphex& g) {
    g.vt.saved_row = g.term.cursor_row;
    g.vt.saved_col = g.term.cursor_col;
    g.vt.saved_attribute = g.console.text_attribute;
}

void vt_decrc(Glyphex& g) {
    g.console.text_attribute = g.vt.saved_attribute;
    move_cursor(g, g.vt.saved_row, g.vt.saved_col);
}

void vt_enter_ansi(Glyphex& g) {
    g.vt.ansi_mode = 1;
    g.vt.keypad_format = FORMAT_KEYPAD_ANSI;
    g.vt.cursor_key_format = g.vt.cursor_keys_app == 1 ? FORMAT_CURSOR_APP : FORMAT_CURSOR_NORMAL;
}

void vt_dsr(Glyphex& g) {
    if (g.vt.params[0] == 5) feed_format(g, "\\e[0n");
    if (g.vt.params[0] == 6)
        feed_format(g, "\\e[%d;%dR",
                    {int16_t(g.term.cursor_row + 1), int16_t(g.term.cursor_col + 1)});
}

void vt_da(Glyphex& g) {
    feed_format(g, "\\e[?1;0c");
}

void vt_identify(Glyphex& g) {
    feed_format(g, "\\e/Z");
}

void vt_decaln(Glyphex& g) {
    set_bios_cursor(g, 0, 0);
    for (int i = 0; i < SCREEN_CELLS; ++i) write_char(g, g.console.text_attribute, 'E');
    place_cursor(g);
}

void vt52_up(Glyphex& g) {
    if (g.term.cursor_row > 0) move_cursor(g, g.term.cursor_row - 1, g.term.cursor_col);
}

void vt52_down(Glyphex& g) {
    if (g.term.cursor_row < LAST_ROW) move_cursor(g, g.term.cursor_row + 1, g.term.cursor_col);
}

void vt52_right(Glyphex& g) {
    if (g.term.cursor_col < LAST_COL) move_cursor(g, g.term.cursor_row, g.term.cursor_col + 1);
}

void vt52_left(Glyphex& g) {
    if (g.term.cursor_col != 0) move_cursor(g, g.term.cursor_row, g.term.cursor_col - 1);
}

void vt52_home(Glyphex& g) {
    move_cursor(g, 0, 0);
}

void vt52_reverse_line_feed(Glyphex& g) {
    vt_ri(g);
}
