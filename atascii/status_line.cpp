// The status line in row 24 of either emulation screen: a bar of colour 1 with condensed
// lettering on the ATASCII graphics screen, a reverse-video row on the VT100 text screen.
#include "atascii/screen.h"
#include "atascii/screen_save.h"
#include "display/gfx.h"
#include "display/text_console.h"
#include <cstring>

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

void status_bar_clear(Glyphex& g) {
    AtasciiScreen& s = g.atascii;
    uint8_t* row = s.cells[ATASCII_STATUS_ROW];
    uint8_t kept[ATASCII_COLUMNS];
    std::memcpy(kept, row, sizeof kept);
    // The bar takes the cursor off the row; the cell under it is kept as cursor_hide leaves it.
    if (s.cursor_shown == 1 && s.cursor_shown_row == ATASCII_STATUS_ROW &&
        s.cursor_shown_col >= 0 && s.cursor_shown_col < ATASCII_COLUMNS) {
        uint8_t under = uint8_t(kept[s.cursor_shown_col] ^ 0x80);
        kept[s.cursor_shown_col] = under == 0 ? 0x20 : under;
    }
    cursor_to(g, ATASCII_STATUS_ROW, 0);
    atascii_blank_to_margin(g, 1, 1);
    // The bar is drawn; the cells under it are put back, as atascii_load counts their end.
    std::memcpy(row, kept, sizeof kept);
    s.row_end[ATASCII_STATUS_ROW] = 0;
    for (int c = 0; c < ATASCII_COLUMNS; ++c)
        if (kept[c] != 0x20) s.row_end[ATASCII_STATUS_ROW] = int16_t(c);
}

void draw_status_line(Glyphex& g) {
    uint8_t saved_attribute = g.console.text_attribute;
    int16_t saved_row = g.term.cursor_row, saved_col = g.term.cursor_col;
    bool graphics = g.term.graphics_screen == 1;
    const char* capture = g.run.capture_on == 1 ? "Capture ON" : "Capture OFF";

    g.console.text_attribute = STATUS_ATTRIBUTE;
    cursor_to(g, ATASCII_STATUS_ROW, 0);
    if (graphics)
        status_bar_clear(g);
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
