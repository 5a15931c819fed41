// The screen save: the 25 rows of cells, each followed by EOL, appended to the screen file.
#include "atascii/screen_save.h"
#include "atascii/screen.h"
#include "display/gfx.h"
#include "display/text_console.h"
#include "pc/dos.h"
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

namespace {
// Beep and "Could not open screen file " on the status line; the cursor stays where it was.
void show_failure(Glyphex& g) {
    int16_t saved_row = g.term.cursor_row, saved_col = g.term.cursor_col;
    status_bar_clear(g);
    dos_putc(g.pc, 7);
    set_bios_cursor(g, ATASCII_STATUS_ROW, 0);
    gfx_draw_text(g, 0, 7, "Could not open screen file ", 0, 1, ROP_REPLACE);
    g.term.cursor_row = saved_row;
    g.term.cursor_col = saved_col;
    set_bios_cursor(g, saved_row, saved_col);
}
} // namespace

void screen_save(Glyphex& g) {
    FILE* f = dos_fopen(g.pc, g.settings.screen_name, "ab");
    if (!f) {
        show_failure(g);
        return;
    }
    // The whole screen is appended or none of it: a file that took only part of it is cut
    // back, so every screen in it stays at its place.
    long before = dos_fsize(g.pc, f);
    uint8_t screen[ATASCII_ROWS * (ATASCII_COLUMNS + 1)];
    uint8_t* p = screen;
    for (int r = 0; r < ATASCII_ROWS; ++r) {
        for (int c = 0; c < ATASCII_COLUMNS; ++c) *p++ = g.atascii.cells[r][c];
        *p++ = ATASCII_EOL;
    }
    bool ok =
        dos_fwrite(g.pc, screen, sizeof screen, f) == sizeof screen && dos_fflush(g.pc, f) == 0;
    if (!ok && before >= 0) dos_ftruncate(g.pc, f, before);
    ok = dos_fclose(g.pc, f) == 0 && ok;
    if (!ok) {
        int error = errno;
        show_failure(g);
        pc_notice(g.pc, std::string("screen not saved: ") + std::strerror(error) +
                            "; the screen file is as it was");
    }
}
