// The graphics layer over the CGA frame buffer of mode 4: 320x200 pixels of 2 bits, four to a
// byte (leftmost pixel in bits 7-6), scan lines laid out as the adapter keeps them
// (cga_scan_line). y counts from the bottom of the screen.
#include "display/gfx.h"
#include "fonts/fonts.h"
#include "pc/video_bios.h"
#include <array>
#include <cstring>

namespace {
constexpr int SCREEN_WIDTH = 320;
constexpr int SCREEN_HEIGHT = 200;

// The frame buffer that pixel writes go to, or nullptr when gfx_segment is not the CGA's: no
// other memory of the PC is modelled, so nothing is drawn then.
uint8_t* frame_buffer(Glyphex& g) {
    return g.gfx_segment == VIDEO_SEGMENT ? pc_video_memory(g.pc) : nullptr;
}

bool on_screen(int x, int y) {
    return x >= 0 && x < SCREEN_WIDTH && y >= 0 && y < SCREEN_HEIGHT;
}

// Write colour into the two bits of pixel (x & 3) of byte b under the raster operation.
void combine(uint8_t& b, int x, int colour, uint8_t op) {
    int shift = 2 * (x & 3);
    uint8_t bits = uint8_t(((colour & 3) << 6) >> shift);
    uint8_t keep = uint8_t(~(0xC0 >> shift));
    switch (op) {
    case ROP_REPLACE:
        b = uint8_t((b & keep) | bits);
        break;
    case ROP_OR:
        b = uint8_t(b | bits);
        break;
    case ROP_XOR:
        b = uint8_t(b ^ bits);
        break;
    default: // ROP_AND, and every value above 3
        b = uint8_t(b & (keep | bits));
        break;
    }
}

// Read-modify-write of one pixel in fb; (x, y) is on the screen.
void plot(uint8_t* fb, int x, int y, int colour, uint8_t op) {
    combine(fb[gfx_pixel_offset(x, y)], x, colour, op);
}

const uint8_t* glyph_bytes_of(int code, int set_colour, int clear_colour) {
    return gfx_glyph_bytes(code, set_colour, clear_colour);
}

// The eight scan lines of a glyph alternate between the two banks: rows 0, 2, 4, 6 are 80
// bytes apart from `first` on, rows 1, 3, 5, 7 from `second` on.
template <typename Combine>
void write_glyph_bytes(uint8_t* first, uint8_t* second, const uint8_t* bytes, Combine combine) {
    for (int k = 0; k < 4; ++k, first += 80, second += 80, bytes += 4) {
        combine(first[0], bytes[0]);
        combine(first[1], bytes[1]);
        combine(second[0], bytes[2]);
        combine(second[1], bytes[3]);
    }
}

// A glyph whose left edge is the left edge of a frame-buffer byte covers two whole bytes of
// each of its scan lines, so each byte takes the raster operation once for its four pixels:
// the same result as four pixel writes, since each pixel's bits are combined on their own.
void draw_glyph_aligned(uint8_t* fb, int x, int y, int code, int set_colour, int clear_colour,
                        uint8_t op) {
    const uint8_t* bytes = glyph_bytes_of(code, set_colour, clear_colour);
    uint8_t* first = fb + gfx_pixel_offset(x, y);
    uint8_t* second = fb + gfx_pixel_offset(x, y - 1);
    switch (op) {
    case ROP_REPLACE:
        write_glyph_bytes(first, second, bytes, [](uint8_t& b, uint8_t v) { b = v; });
        break;
    case ROP_OR:
        write_glyph_bytes(first, second, bytes, [](uint8_t& b, uint8_t v) { b = uint8_t(b | v); });
        break;
    case ROP_XOR:
        write_glyph_bytes(first, second, bytes, [](uint8_t& b, uint8_t v) { b = uint8_t(b ^ v); });
        break;
    default: // ROP_AND, and every value above 3
        write_glyph_bytes(first, second, bytes, [](uint8_t& b, uint8_t v) { b = uint8_t(b & v); });
        break;
    }
}

// 64 pixel writes, row by row; pixels off the screen are left out. A glyph wholly on the screen
// at a byte boundary is written a byte at a time instead.
void draw_glyph(uint8_t* fb, int x, int y, int code, int set_colour, int clear_colour, uint8_t op) {
    const uint8_t* rows = &atari_font[(code & 0x7F) * 8];
    bool inside = on_screen(x, y) && on_screen(x + 7, y - 7);
    if (inside && (x & 3) == 0) {
        draw_glyph_aligned(fb, x, y, code, set_colour, clear_colour, op);
        return;
    }
    for (int r = 0; r < 8; ++r) {
        int py = y - r;
        if (inside) {
            // The scan line's address once; each pixel is still its own read-modify-write.
            uint8_t* line = fb + gfx_pixel_offset(0, py);
            for (int c = 0; c < 8; ++c) {
                int px = x + c;
                combine(line[px >> 2], px, (rows[r] & (0x80 >> c)) ? set_colour : clear_colour, op);
            }
            continue;
        }
        for (int c = 0; c < 8; ++c) {
            int px = x + c;
            if (!on_screen(px, py)) continue;
            plot(fb, px, py, (rows[r] & (0x80 >> c)) ? set_colour : clear_colour, op);
        }
    }
}
} // namespace

GfxGlyphBytes::GfxGlyphBytes() {
    // Each font row's eight bits widened to two-bit fields of ones, worked out by the compiler,
    // so that the start-up makes the 16 K rows with a lookup each.
    static constexpr auto WIDE = [] {
        std::array<uint16_t, 256> wide{};
        for (int b = 0; b < 256; ++b)
            for (int c = 0; c < 8; ++c)
                if (b & (0x80 >> c)) wide[b] = uint16_t(wide[b] | (3 << (14 - 2 * c)));
        return wide;
    }();
    for (int pair = 0; pair < 16; ++pair) {
        uint16_t set = uint16_t((pair >> 2) * 0x5555), clear = uint16_t((pair & 3) * 0x5555);
        for (int code = 0; code < 128; ++code)
            for (int r = 0; r < 8; ++r) {
                uint16_t wide = WIDE[atari_font[code * 8 + r]];
                uint16_t v = uint16_t((set & wide) | (clear & ~wide));
                bytes[pair][code][2 * r] = uint8_t(v >> 8);
                bytes[pair][code][2 * r + 1] = uint8_t(v);
            }
    }
}
// Made when the program starts: the font is constant data, there before any initialiser runs.
const GfxGlyphBytes gfx_glyph_table;

void gfx_set_mode(Glyphex& g, uint8_t mode) {
    g.gfx_segment = VIDEO_SEGMENT;
    bios_set_mode(g.pc, mode);
}

void gfx_set_colors(Glyphex& g, uint8_t palette, uint8_t background) {
    bios_set_palette(g.pc, 1, palette);
    bios_set_palette(g.pc, 0, background);
}

uint16_t gfx_pixel_offset(int x, int y) {
    int s = SCREEN_HEIGHT - 1 - y;
    return uint16_t(cga_scan_line(s) + std::size_t(x >> 2));
}

void gfx_plot(Glyphex& g, int x, int y, int colour, uint8_t op) {
    if (!on_screen(x, y)) return;
    if (uint8_t* fb = frame_buffer(g)) plot(fb, x, y, colour, op);
}

void gfx_clear(Glyphex& g, int colour) {
    uint8_t* fb = frame_buffer(g);
    if (!fb) return;
    uint8_t byte = uint8_t((colour & 3) * 0x55);
    for (std::size_t i = 0; i < VIDEO_MEMORY_SIZE; ++i) fb[i] = byte;
}

void gfx_draw_glyph(Glyphex& g, int x, int y, int code, int set_colour, int clear_colour,
                    uint8_t op) {
    if (uint8_t* fb = frame_buffer(g)) draw_glyph(fb, x, y, code, set_colour, clear_colour, op);
}

void gfx_draw_text(Glyphex& g, int x, int y, const char* text, int set_colour, int clear_colour,
                   uint8_t op) {
    uint8_t* fb = frame_buffer(g);
    if (!fb) return;
    for (; *text; ++text, x += GFX_TEXT_PITCH)
        draw_glyph(fb, x, y, uint8_t(*text), set_colour, clear_colour, op);
}
