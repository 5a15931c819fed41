// Terminal reset and start-up initialisation.
#include "display/text_console.h"
#include "pc/video_bios.h"
#include "support/test_pc.h"
#include "vt100/reset.h"
#include "vt100/state.h"
#include <gtest/gtest.h>

namespace {
// Puts marked values into the terminal's state, runs vt_reset or vt_startup, and checks which
// fields return to defaults and which survive. Both take the cursor position from the BIOS cursor,
// so that is placed first. Tab stops are compared as a list of zero-based columns.
std::vector<int> stops(const Glyphex& g) {
    std::vector<int> s;
    for (int c = 0; c < TAB_COLUMNS; ++c)
        if (g.term.tab_stops[c]) s.push_back(c);
    return s;
}

TEST(VtReset, SetsModesTabStopsAndTakesTheCursorFromTheConsole) {
    TestMachine m;
    bios_set_mode(m.pc, 3);
    Glyphex& g = m.g;
    g.term.tab_stops[3] = 1;
    g.vt.ansi_mode = 0;
    g.vt.cursor_key_format = FORMAT_CURSOR_VT52;
    g.vt.new_line_mode = 1;
    // The parameters, the saved cursor and the text attribute get values unlike the defaults, so
    // that being left alone can be told from being reset.
    g.vt.params[2] = 42;
    g.vt.saved_row = 5;
    g.vt.parser_state = VT_CSI;
    g.console.text_attribute = 0x1E;
    set_bios_cursor(g, 4, 9);
    vt_reset(g);
    // The stray stop at column 3 must be gone. Stops sit one column before each multiple of the
    // width, here 8 - 1, 16 - 1 and so on.
    EXPECT_EQ(stops(g), (std::vector<int>{7, 15, 23, 31, 39, 47, 55, 63, 71, 79}));
    EXPECT_EQ(g.term.cursor_row, 4);
    EXPECT_EQ(g.term.cursor_col, 9);
    // read_cursor packs the row into the high byte: 4 * 256 + 9 is 1033.
    EXPECT_EQ(read_cursor(g), 4 * 256 + 9);
    EXPECT_EQ(g.vt.ansi_mode, 1);
    EXPECT_STREQ(g.vt.cursor_key_format, "\\e[%c");
    EXPECT_STREQ(g.vt.keypad_format, "\\eO%c");
    EXPECT_EQ(g.vt.new_line_mode, 0);
    EXPECT_EQ(g.term.scroll_top, 0);
    EXPECT_EQ(g.term.scroll_bottom, 23);
    EXPECT_EQ(g.vt.origin_bottom, 23);
    EXPECT_EQ(g.term.auto_wrap, 1);
    EXPECT_EQ(g.vt.parser_state, VT_GROUND);
    // Left as they were.
    EXPECT_EQ(g.vt.params[2], 42);
    EXPECT_EQ(g.vt.saved_row, 5);
    EXPECT_EQ(g.console.text_attribute, 0x1E);
}

TEST(VtReset, NewLineDefaultAndOtherTabWidths) {
    TestMachine m;
    m.g.settings.new_line_default = 'Y';
    m.g.settings.tab_width = 20;
    vt_reset(m.g);
    EXPECT_EQ(m.g.vt.new_line_mode, 1);
    EXPECT_EQ(stops(m.g), (std::vector<int>{19, 39, 59, 79}));
}

TEST(VtStartup, ClearsParamsAndPlacesTheCursorWhereItWasRead) {
    TestMachine m;
    bios_set_mode(m.pc, 3);
    m.g.vt.params[5] = 7;
    m.g.vt.param_index = 3;
    set_bios_cursor(m.g, 23, 0);
    vt_startup(m.g);
    // Start-up clears the collected parameters, which vt_reset leaves as they are.
    for (int16_t p : m.g.vt.params) EXPECT_EQ(p, 0);
    EXPECT_EQ(m.g.vt.param_index, 0);
    EXPECT_EQ(read_cursor(m.g), 23 * 256);
    EXPECT_EQ(m.g.term.cursor_row, 23);
    EXPECT_EQ(m.g.vt.saved_row, 0);
    EXPECT_EQ(m.g.vt.saved_col, 0);
}
} // namespace
