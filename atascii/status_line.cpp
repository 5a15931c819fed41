// The status line in row 24 of either emulation screen: a bar of colour 1 with condensed
// lettering on the ATASCII graphics screen, a reverse-video row on the VT100 text screen.
#include "atascii/screen.h"
#include "display/gfx.h"
#include "display/text_console.h"

namespace {
constexpr uint8_t STATUS_ATTRIBUTE = 0x70; // black on light grey
constexpr int STATUS_TEXT_Y = 7;           // top pixel row of the bottom character row
constexpr int CAPTURE_TEXT_X = 215;

void cursor_to(Glyphex& g, int row, int col) {
    g.term.cursor_row = int16_t(row);
    g.term.cursor_col = int16_t(col);
    set_bios_cursor(g, row, col);
}
} // namespace

void draw_status_line(Glyphex& g) {
    uint8_t saved_attribute = g.console.text_attribute;
    int16_t saved_row = g.term.cursor_row, saved_col = g.term.cursor_col;
    bool graphics = g.term.graphics_screen == 1;
    const char* capture = g.run.capture_on == 1 ? "Capture ON" : "Capture OFF";

    g.console.text_attribute = STATUS_ATTRIBUTE;
    cursor_to(g, ATASCII_STATUS_ROW, 0);
    if (graphics)
        atascii_blank_to_margin(g, 1, 1);
    else
        clear_to_eol(g);

    cursor_to(g, ATASCII_STATUS_ROW, 0);
    if (graphics)
        gfx_draw_text(g, 0, STATUS_TEXT_Y, "GLYPHEX/ATASCII ", 0, 1, ROP_REPLACE);
    else
        write_string(g, STATUS_ATTRIBUTE, "VT100/ASCII ");

    int capture_col = g.term.right_margin - 13;
    cursor_to(g, ATASCII_STATUS_ROW, capture_col < 0 ? 0 : capture_col);
    if (graphics)
        gfx_draw_text(g, CAPTURE_TEXT_X, STATUS_TEXT_Y, capture, 0, 1, ROP_REPLACE);
    else
        write_string(g, STATUS_ATTRIBUTE, capture);

    cursor_to(g, saved_row, saved_col);
    g.console.text_attribute = saved_attribute;
}
