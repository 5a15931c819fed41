// The screen save: the 25 rows of cells, each followed by EOL, appended to the screen file.
#include "atascii/screen_save.h"
#include "atascii/screen.h"
#include "display/gfx.h"
#include "display/text_console.h"
#include "pc/dos.h"
#include <cstdio>

void screen_save(Glyphex& g) {
    FILE* f = dos_fopen(g.pc, g.settings.screen_name, "ab");
    if (!f) {
        int16_t saved_row = g.term.cursor_row, saved_col = g.term.cursor_col;
        g.term.cursor_row = ATASCII_STATUS_ROW;
        g.term.cursor_col = 0;
        set_bios_cursor(g, ATASCII_STATUS_ROW, 0);
        atascii_blank_to_margin(g, 1, 1);
        dos_putc(g.pc, 7);
        set_bios_cursor(g, ATASCII_STATUS_ROW, 0);
        gfx_draw_text(g, 0, 7, "Could not open screen file ", 0, 1, ROP_REPLACE);
        g.term.cursor_row = saved_row;
        g.term.cursor_col = saved_col;
        set_bios_cursor(g, saved_row, saved_col);
        return;
    }
    uint8_t row[ATASCII_COLUMNS + 1];
    for (int r = 0; r < ATASCII_ROWS; ++r) {
        for (int c = 0; c < ATASCII_COLUMNS; ++c) row[c] = g.atascii.cells[r][c];
        row[ATASCII_COLUMNS] = ATASCII_EOL;
        dos_fwrite(g.pc, row, sizeof row, f);
    }
    dos_fclose(g.pc, f);
}
