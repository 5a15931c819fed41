/*
 * Draws text through video BIOS calls, taking page, size and attribute from g.console.
 * read_video_state fills the mode, columns, page and attribute there, but not screen_rows, so it
 * belongs before the calls that use them. move_cursor stores the shared cursor of g.term and
 * passes it on to the BIOS, while character output reads and advances the BIOS cursor alone, so
 * the two can differ until place_cursor is called.
 */
#include "display/text_console.h"
#include "pc/video_bios.h"

void read_video_state(Glyphex& g) {
    BiosVideoState s = bios_video_state(g.pc);
    g.console.startup_video_mode = s.mode;
    g.console.screen_columns = s.columns;
    g.console.display_page = s.page;
    // Text modes 0..3 and 7 get grey on black; graphics modes get 0, as the fill byte is pixel
    // data there.
    g.console.text_attribute = (s.mode < 4 || s.mode == 7) ? 7 : 0;
}

void set_bios_cursor(Glyphex& g, int row, int col) {
    bios_set_cursor(g.pc, g.console.display_page, uint8_t(row), uint8_t(col));
}

void place_cursor(Glyphex& g) {
    set_bios_cursor(g, g.term.cursor_row, g.term.cursor_col);
}

void move_cursor(Glyphex& g, int row, int col) {
    g.term.cursor_row = int16_t(row);
    g.term.cursor_col = int16_t(col);
    place_cursor(g);
}

uint16_t read_cursor(Glyphex& g) {
    BiosCursor c = bios_read_cursor(g.pc, g.console.display_page);
    return uint16_t(c.row * 256 + c.col);
}

void clear_screen(Glyphex& g) {
    // Zero lines asks the BIOS to blank the whole window, whose corners are inclusive.
    bios_scroll_up(g.pc, 0, 0, 0, uint8_t(g.console.screen_rows - 1),
                   uint8_t(g.console.screen_columns - 1), g.console.text_attribute);
}

void clear_to_eol(Glyphex& g) {
    BiosCursor c = bios_read_cursor(g.pc, g.console.display_page);
    // From the cursor to the end of the row: column 70 of 80 gives 10 blanks.
    uint8_t count = uint8_t(uint8_t(g.console.screen_columns) - c.col);
    bios_write_char_attr(g.pc, g.console.display_page, ' ', g.console.text_attribute, count);
}

void scroll_up(Glyphex& g, int lines, int top, int left, int bottom, int right) {
    bios_scroll_up(g.pc, uint8_t(lines), uint8_t(top), uint8_t(left), uint8_t(bottom),
                   uint8_t(right), g.console.text_attribute);
}

void scroll_down(Glyphex& g, int lines, int top, int left, int bottom, int right) {
    bios_scroll_down(g.pc, uint8_t(lines), uint8_t(top), uint8_t(left), uint8_t(bottom),
                     uint8_t(right), g.console.text_attribute);
}

void write_char_general(Glyphex& g, int attribute, int ch) {
    uint8_t page = g.console.display_page;
    // This BIOS write leaves the cursor in place, so the position read next is still the
    // character's own cell.
    bios_write_char_attr(g.pc, page, uint8_t(ch), uint8_t(attribute), 1);
    BiosCursor c = bios_read_cursor(g.pc, page);
    uint8_t row = c.row, col = uint8_t(c.col + 1);
    if (col >= g.console.screen_columns) {
        col = 0;
        row = uint8_t(row + 1);
        if (row >= g.console.screen_rows) {
            // Only the working area scrolls; row 24 keeps its contents.
            scroll_up(g, 1, 0, 0, 23, 79);
            row = 23;
            col = 0;
        }
    }
    bios_set_cursor(g.pc, page, row, col);
}

void write_string(Glyphex& g, int attribute, const char* text) {
    for (; *text; ++text) write_char(g, attribute, uint8_t(*text));
}
