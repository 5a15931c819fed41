/* The floor of the ATASCII dump: for each byte of a file, the 16 bytes of its glyph copied into
 * a CGA mode-4 frame buffer of its own, and nothing else. The glyphs (the Atari font's, 8 scan
 * lines of two bytes, colour 3 on 0, exchanged for a code with bit 7) are made beforehand; the
 * cell advances as the ATASCII screen's does (40 columns, text rows 0 to 23, scan line 8r of
 * row r in the adapter's two banks) and goes back to the top-left cell after the last one of
 * row 23 instead of scrolling. No cursor, no control code, no model of the cells: what is left
 * is the least work a screen that shows every byte can do.
 *
 * At the end the frame buffer (16384 bytes) is written to OUT, so that the copies are kept.
 *
 *   blit_glyphs FILE OUT */
#include <stdint.h>
#include <stdio.h>
#include <string.h>

/* The font of GLYPHEX's font library: a global array, so its name is the same in C. */
extern const uint8_t atari_font[1024];

enum { COLUMNS = 40, TEXT_ROWS = 24, ODD_BANK = 0x2000, LINE_BYTES = 80, PIECE = 4096 };

static uint8_t fb[0x4000];
static uint8_t glyphs[256][16];

static void make_glyphs(void) {
    for (int code = 0; code < 256; ++code) {
        const uint8_t* rows = &atari_font[(code & 0x7F) * 8];
        for (int r = 0; r < 8; ++r) {
            uint16_t word = 0;
            for (int x = 0; x < 8; ++x)
                if (rows[r] & (0x80 >> x)) word = (uint16_t)(word | 3u << (14 - 2 * x));
            if (code & 0x80) word = (uint16_t)~word;
            glyphs[code][2 * r] = (uint8_t)(word >> 8);
            glyphs[code][2 * r + 1] = (uint8_t)word;
        }
    }
}

int main(int argc, char** argv) {
    if (argc != 3) {
        fprintf(stderr, "usage: blit_glyphs FILE OUT\n");
        return 2;
    }
    FILE* in = fopen(argv[1], "rb");
    if (!in) {
        perror(argv[1]);
        return 1;
    }
    make_glyphs();
    static uint8_t piece[PIECE];
    int row = 0, col = 0;
    size_t n;
    while ((n = fread(piece, 1, sizeof piece, in)) > 0)
        for (size_t i = 0; i < n; ++i) {
            const uint8_t* glyph = glyphs[piece[i]];
            /* Scan line 8 * row + s: the even ones in the first bank, the odd in the second. */
            uint8_t* cell = &fb[row * 4 * LINE_BYTES + col * 2];
            for (int k = 0; k < 4; ++k) {
                memcpy(cell + k * LINE_BYTES, glyph + 4 * k, 2);
                memcpy(cell + ODD_BANK + k * LINE_BYTES, glyph + 4 * k + 2, 2);
            }
            if (++col == COLUMNS) {
                col = 0;
                if (++row == TEXT_ROWS) row = 0;
            }
        }
    fclose(in);
    FILE* out = fopen(argv[2], "wb");
    if (!out || fwrite(fb, 1, sizeof fb, out) != sizeof fb || fclose(out) != 0) {
        perror(argv[2]);
        return 1;
    }
    return 0;
}
