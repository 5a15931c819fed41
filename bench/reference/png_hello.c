/* The reference of GLYPHEX's start-up: the least a program that reads a file and writes a PNG
 * does. It links libc and libpng only, reads IN whole and writes OUT with libpng's defaults:
 * an 8x8 grey picture, or with WIDTH and HEIGHT a picture of four palette colours of that size
 * (as a CGA screen at 320x200 is), its pixels from IN's bytes.
 *
 *   png_hello IN OUT [WIDTH HEIGHT] */
#include <png.h>
#include <stdio.h>
#include <stdlib.h>

enum { MOST = 4096 };

int main(int argc, char** argv) {
    if (argc != 3 && argc != 5) {
        fprintf(stderr, "usage: png_hello IN OUT [WIDTH HEIGHT]\n");
        return 2;
    }
    int width = argc == 5 ? atoi(argv[3]) : 8, height = argc == 5 ? atoi(argv[4]) : 8;
    if (width < 1 || width > MOST || height < 1 || height > MOST) {
        fprintf(stderr, "png_hello: WIDTH and HEIGHT from 1 to %d\n", MOST);
        return 2;
    }
    FILE* in = fopen(argv[1], "rb");
    if (!in) {
        perror(argv[1]);
        return 1;
    }
    static unsigned char bytes[MOST];
    size_t have = fread(bytes, 1, sizeof bytes, in);
    fclose(in);
    if (have == 0) bytes[have++] = 0;
    FILE* out = fopen(argv[2], "wb");
    if (!out) {
        perror(argv[2]);
        return 1;
    }
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, NULL, NULL, NULL);
    png_infop info = png ? png_create_info_struct(png) : NULL;
    if (!info || setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, info ? &info : NULL);
        fclose(out);
        return 1;
    }
    png_init_io(png, out);
    if (argc == 5) {
        png_color palette[4] = {{0, 0, 0}, {0, 170, 170}, {170, 0, 170}, {170, 170, 170}};
        png_set_IHDR(png, info, (png_uint_32)width, (png_uint_32)height, 2, PNG_COLOR_TYPE_PALETTE,
                     PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
        png_set_PLTE(png, info, palette, 4);
    } else {
        png_set_IHDR(png, info, (png_uint_32)width, (png_uint_32)height, 8, PNG_COLOR_TYPE_GRAY,
                     PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    }
    png_write_info(png, info);
    if (argc == 5) png_set_packing(png); /* one index a byte here */
    static unsigned char row[MOST];
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            unsigned char b = bytes[(size_t)(y / 8 * (width / 8) + x / 8) % have];
            row[x] = argc == 5 ? (unsigned char)((b >> (x % 8)) & 1 ? 3 : 0) : b;
        }
        png_write_row(png, row);
    }
    png_write_end(png, NULL);
    png_destroy_write_struct(&png, &info);
    return fclose(out) == 0 ? 0 : 1;
}
