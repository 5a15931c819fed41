/* The reference for the ATASCII dump: a file of printable ATASCII codes drawn the plain way,
 * pixel by pixel, into a CGA mode-4 frame buffer of its own, with the same Atari font at the
 * same cells as the ATASCII screen (40 columns, text rows 0 to 23, the cell of row r and column
 * c with its top-left pixel at x = 8c, scan line 8r). For each character: the cursor cell is
 * drawn back in its own colours, the character is drawn, and the cursor (the next cell in
 * inverse video) is drawn; each is an 8x8 glyph of 64 two-bit pixels, every pixel a
 * read-modify-write of the byte at its own address. A code with bit 7 is drawn in inverse
 * video. After column 39 the cursor goes to the start of the next row; the character after a
 * wrap off row 23 first scrolls rows 0 to 23 up by one, as the screen does.
 *
 * At the end the frame buffer (16384 bytes) is written to OUT, so that the caller can check
 * that both sides drew the same picture.
 *
 *   pixel_glyphs FILE OUT */
#include <stdint.h>
#include <stdio.h>
#include <string.h>

/* The font of GLYPHEX's font library: a global array, so its name is the same in C. */
extern const uint8_t atari_font[1024];

enum { COLUMNS = 40, ROWS = 25, TEXT_BOTTOM = 23, SPACE = 0x20, PIECE = 4096 };

static uint8_t fb[0x4000];
static uint8_t cells[ROWS][COLUMNS];
static int row, col;
static int cursor_row, cursor_col; /* where the cursor is drawn */

/* One pixel: x 0..319 from the left, y 0..199 from the bottom. */
static void plot(int x, int y, int colour) {
    int s = 199 - y;
    unsigned offset = (unsigned)((s & ~1) * 40 + ((s & 1) ? 0x2000 : 0) + (x >> 2));
    int shift = 2 * (x & 3);
    uint8_t bits = (uint8_t)((colour << 6) >> shift);
    uint8_t keep = (uint8_t) ~(0xC0 >> shift);
    fb[offset] = (uint8_t)((fb[offset] & keep) | bits);
}

/* The cell's code drawn at its place: colour 3 on 0, exchanged for a code with bit 7. */
static void draw_cell(int r, int c, uint8_t code) {
    const uint8_t* glyph = &atari_font[(code & 0x7F) * 8];
    int set = (code & 0x80) ? 0 : 3, clear = 3 - set;
    int x = 8 * c, y = 199 - 8 * r;
    for (int i = 0; i < 8; ++i)
        for (int j = 0; j < 8; ++j) plot(x + j, y - i, (glyph[i] & (0x80 >> j)) ? set : clear);
}

static void put_cell(int r, int c, uint8_t code) {
    cells[r][c] = code;
    draw_cell(r, c, code);
}

/* The cursor is the cell's code with bit 7 exchanged (a heart under it shows as a space). */
static void cursor_show(int r, int c) {
    if (r > ROWS - 1) r = ROWS - 1;
    uint8_t v = cells[r][c];
    if (v == 0) v = SPACE;
    put_cell(r, c, (uint8_t)(v ^ 0x80));
    cursor_row = r;
    cursor_col = c;
}

static void cursor_hide(void) {
    uint8_t v = (uint8_t)(cells[cursor_row][cursor_col] ^ 0x80);
    if (v == 0) v = SPACE;
    put_cell(cursor_row, cursor_col, v);
}

static uint8_t* scan_line(int s) {
    return &fb[(s & 1) * 0x2000 + (s >> 1) * 80];
}

/* Rows 0..23 one text row up, row 23 blank; the cursor is taken off before and shown after. */
static void scroll_up(void) {
    cursor_hide();
    for (int s = 0; s < 8 * TEXT_BOTTOM; ++s) memmove(scan_line(s), scan_line(s + 8), 80);
    for (int s = 8 * TEXT_BOTTOM; s < 8 * (TEXT_BOTTOM + 1); ++s) memset(scan_line(s), 0, 80);
    memmove(cells[0], cells[1], sizeof cells[0] * TEXT_BOTTOM);
    memset(cells[TEXT_BOTTOM], SPACE, sizeof cells[0]);
    cursor_show(row, col);
}

static void put(uint8_t code) {
    if (row > TEXT_BOTTOM) {
        row = TEXT_BOTTOM;
        scroll_up();
    }
    cursor_hide();
    put_cell(row, col, code);
    if (++col == COLUMNS) {
        col = 0;
        ++row;
    }
    cursor_show(row, col);
}

int main(int argc, char** argv) {
    if (argc != 3) {
        fprintf(stderr, "usage: pixel_glyphs FILE OUT\n");
        return 2;
    }
    FILE* in = fopen(argv[1], "rb");
    if (!in) {
        perror(argv[1]);
        return 1;
    }
    memset(cells, SPACE, sizeof cells);
    cursor_show(0, 0);
    static uint8_t piece[PIECE];
    size_t n;
    while ((n = fread(piece, 1, sizeof piece, in)) > 0)
        for (size_t i = 0; i < n; ++i) put(piece[i]);
    fclose(in);
    FILE* out = fopen(argv[2], "wb");
    if (!out || fwrite(fb, 1, sizeof fb, out) != sizeof fb || fclose(out) != 0) {
        perror(argv[2]);
        return 1;
    }
    return 0;
}
