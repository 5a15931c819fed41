/*
 * Puts modes, margins, tab stops and parser state back to defaults while taking the cursor
 * position from the display, so a reset does not home it.
 */
#include "vt100/reset.h"
#include "display/text_console.h"
#include "vt100/state.h"

void vt_reset(Glyphex& g) {
    Vt100State& vt = g.vt;
    TerminalState& t = g.term;
    vt.keypad_app = 0;
    vt.cursor_keys_app = 0;
    t.auto_wrap = 1;
    vt.ansi_mode = 1;
    vt.cursor_key_format = FORMAT_CURSOR_NORMAL;
    vt.keypad_format = FORMAT_KEYPAD_ANSI;
    t.scroll_top = 0;
    vt.origin_top = 0;
    t.scroll_bottom = 23;
    vt.origin_bottom = 23;
    vt.new_line_mode = g.settings.new_line_default == 'Y' ? 1 : 0;
    vt.origin_mode = 0;
    vt.param_index = 0;

    for (int16_t& stop : t.tab_stops) stop = 0;
    int width = g.settings.tab_width;
    // Width 8 marks columns 7, 15, 23 and so on; at zero the loop would never advance.
    if (width > 0)
        for (int col = width - 1; col < TAB_COLUMNS; col += width) t.tab_stops[col] = 1;

    // High byte is the row, low byte the column: 1289 gives row 5, column 9.
    uint16_t position = read_cursor(g);
    t.cursor_row = int16_t(position / 256);
    t.cursor_col = int16_t(position % 256);
    vt.parser_state = VT_GROUND;
}

void vt_startup(Glyphex& g) {
    vt_reset(g);
    // The reset rewinds only the index; the parameter values themselves are zeroed here.
    for (int16_t& p : g.vt.params) p = 0;
    g.vt.param_index = 0;
    set_bios_cursor(g, g.term.cursor_row, g.term.cursor_col);
}
