#pragma once
// A VT100 screen for tests: the real record over the real PC in 80x25 text mode, the terminal
// freshly reset with the cursor at the top left, and bytes fed through vt_input.
#include "display/text_console.h"
#include "pc/video_bios.h"
#include "support/test_pc.h"
#include "vt100/input.h"
#include "vt100/reset.h"
#include <string>
#include <string_view>

struct VtScreen : TestMachine {
    VtScreen() {
        bios_set_mode(pc, 3);
        set_bios_cursor(g, 0, 0);
        vt_startup(g);
    }
    void feed(std::string_view bytes) {
        for (char c : bytes) vt_input(g, uint8_t(c));
    }
    // The terminal's cursor and the console (BIOS) cursor, as "row,col".
    std::string cursor() const {
        return std::to_string(g.term.cursor_row) + "," + std::to_string(g.term.cursor_col);
    }
    std::string console_cursor() {
        uint16_t c = read_cursor(g);
        return std::to_string(c / 256) + "," + std::to_string(c % 256);
    }
    // Row text without the trailing blanks.
    std::string line(int row) const {
        std::string s = row_text(row);
        s.erase(s.find_last_not_of(' ') + 1);
        return s;
    }
    // Fill rows 0..23 with a letter per row ('a' on row 0 ...), attribute 7, cursor home.
    // Auto-wrap is off meanwhile, so no wrap is left pending.
    void fill_rows() {
        feed("\x1b[?7l");
        for (int r = 0; r < 24; ++r) {
            feed("\x1b[" + std::to_string(r + 1) + "H");
            feed(std::string(80, char('a' + r % 26)));
        }
        feed("\x1b[?7h\x1b[H");
    }
};
