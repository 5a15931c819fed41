/* The reference for the VT100 dump: a file fed to libvterm's screen layer, 24 rows of 80
 * columns, in pieces of 4096 bytes (the pieces a terminal's read would deliver). At the end the
 * screen's text goes to standard output, one line of 80 characters a row, so that the caller can
 * check that both sides drew the same screen.
 *
 *   vterm_screen_feed FILE */
#include <stdio.h>
#include <vterm.h>

enum { ROWS = 24, COLUMNS = 80, PIECE = 4096 };

int main(int argc, char** argv) {
    if (argc != 2) {
        fprintf(stderr, "usage: vterm_screen_feed FILE\n");
        return 2;
    }
    FILE* in = fopen(argv[1], "rb");
    if (!in) {
        perror(argv[1]);
        return 1;
    }
    VTerm* vt = vterm_new(ROWS, COLUMNS);
    vterm_set_utf8(vt, 0);
    VTermScreen* screen = vterm_obtain_screen(vt);
    vterm_screen_reset(screen, 1);
    static char piece[PIECE];
    char discard[256];
    size_t n;
    while ((n = fread(piece, 1, sizeof piece, in)) > 0) {
        vterm_input_write(vt, piece, n);
        while (vterm_output_read(vt, discard, sizeof discard) > 0) {
        }
    }
    fclose(in);
    for (int row = 0; row < ROWS; ++row) {
        char line[COLUMNS + 2];
        for (int col = 0; col < COLUMNS; ++col) {
            VTermScreenCell cell;
            VTermPos pos = {row, col};
            vterm_screen_get_cell(screen, pos, &cell);
            uint32_t ch = cell.chars[0];
            line[col] = ch >= 0x20 && ch < 0x7F ? (char)ch : ' ';
        }
        line[COLUMNS] = '\n';
        line[COLUMNS + 1] = 0;
        fputs(line, stdout);
    }
    vterm_free(vt);
    return 0;
}
