#include "pc/render.h"
#include "fonts/fonts.h"
#include <cmath>
#include <cstring>

namespace {
constexpr uint32_t CGA_RGB[16] = {0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA,
                                  0xAA5500, 0xAAAAAA, 0x555555, 0x5555FF, 0x55FF55, 0x55FFFF,
                                  0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF};
// The Atari's default screen: characters in the luminance of colour register 1 ($CA) and the
// hue of register 2 ($94), on register 2; the status bar a paler blue between the two.
constexpr uint32_t ATARI_RGB[4] = {0x1A5AB0, 0x6FA8E8, 0x4C86D0, 0x9CD0FF};
// The BIOS's cursor: scan lines 6 and 7 of the 8-line cell.
constexpr int CURSOR_FIRST_LINE = 6;
constexpr int CURSOR_LAST_LINE = 7;

// For each byte of a glyph's row, its eight pixels as masks: all ones where a bit is set.
struct RowMasks {
    uint32_t masks[256][8];
    constexpr RowMasks() : masks() {
        for (int b = 0; b < 256; ++b)
            for (int c = 0; c < 8; ++c) masks[b][c] = (b & (0x80 >> c)) ? 0xFFFFFFFFu : 0;
    }
};
constexpr RowMasks ROW_MASKS;

void render_text(const VideoAdapter& v, BlinkPhase phase, Picture& out) {
    int cols = mode_columns(v.mode);
    out.width = cols * 8;
    out.height = 200;
    // Every pixel is written below: no need to clear the picture first.
    out.pixels.resize(std::size_t(out.width) * out.height);
    const uint8_t* page = v.memory + (v.active_page * mode_page_size(v.mode)) % VIDEO_MEMORY_SIZE;
    int crow = v.cursor_row[v.active_page], ccol = v.cursor_col[v.active_page];
    for (int row = 0; row < 25; ++row) {
        for (int col = 0; col < cols; ++col) {
            const uint8_t* cell = page + (row * cols + col) * 2;
            uint8_t ch = cell[0], attr = cell[1];
            uint32_t fg = CGA_RGB[attr & 0x0F], bg = CGA_RGB[(attr >> 4) & 0x07];
            if ((attr & 0x80) && !phase.characters_on) fg = bg;
            const uint8_t* glyph = &pc_font_8x8[ch * 8];
            bool cursor = phase.cursor_on && row == crow && col == ccol;
            for (int r = 0; r < 8; ++r) {
                uint8_t bits = glyph[r];
                uint32_t on = fg;
                if (cursor && r >= CURSOR_FIRST_LINE && r <= CURSOR_LAST_LINE) {
                    // The cursor lines show in the foreground colour, blinking or not.
                    bits = 0xFF;
                    on = CGA_RGB[attr & 0x0F];
                }
                uint32_t* dst = &out.pixels[std::size_t(row * 8 + r) * out.width + col * 8];
                // The foreground where the glyph's bit is set, through the row's masks.
                uint32_t flip = on ^ bg;
                const uint32_t* mask = ROW_MASKS.masks[bits];
                for (int c = 0; c < 8; ++c) dst[c] = bg ^ (flip & mask[c]);
            }
        }
    }
}

void render_graphics(const VideoAdapter& v, Picture& out, Mode4Colors palette) {
    bool hires = v.mode == 6;
    out.width = hires ? 640 : 320;
    out.height = 200;
    out.pixels.resize(std::size_t(out.width) * out.height);
    uint32_t colors[4];
    if (hires) {
        colors[0] = 0;
        colors[1] = CGA_RGB[v.color_select & 0x0F];
    } else {
        for (int i = 0; i < 4; ++i) colors[i] = mode4_rgb(v, i, palette);
    }
    // Each byte holds 4 pixels (8 in mode 6): turn all 256 byte values into pixels once.
    int per_byte = hires ? 8 : 4;
    uint32_t expanded[256][8];
    for (int b = 0; b < 256; ++b)
        for (int p = 0; p < per_byte; ++p)
            expanded[b][p] = hires ? colors[(b >> (7 - p)) & 1] : colors[(b >> (6 - 2 * p)) & 3];
    for (int s = 0; s < 200; ++s) {
        const uint8_t* line = v.memory + cga_scan_line(s);
        uint32_t* dst = &out.pixels[std::size_t(s) * out.width];
        for (int b = 0; b < 80; ++b, dst += per_byte)
            std::memcpy(dst, expanded[line[b]], sizeof(uint32_t) * per_byte);
    }
}

} // namespace

BlinkPhase blink_phase_at(double seconds) {
    long frame = long(std::floor(seconds * CGA_FRAME_RATE));
    return {(frame / CGA_CHAR_BLINK_FRAMES) % 2 == 0, (frame / CGA_CURSOR_BLINK_FRAMES) % 2 == 0};
}

uint32_t cga_rgb(int color) {
    return CGA_RGB[color & 0x0F];
}

int mode4_color(const VideoAdapter& v, int index) {
    if (index == 0) return v.color_select & 0x0F;
    int intensity = (v.color_select & 0x10) ? 8 : 0;
    if (v.mode == 5) {
        static constexpr int MODE5[4] = {0, 3, 4, 7}; // cyan, red, white
        return MODE5[index] + intensity;
    }
    int palette = (v.color_select & 0x20) ? 1 : 0;
    return 2 * index + palette + intensity;
}

uint32_t mode4_rgb(const VideoAdapter& v, int index, Mode4Colors colors) {
    if (colors == Mode4Colors::Atari) return ATARI_RGB[index & 3];
    return CGA_RGB[mode4_color(v, index & 3)];
}

uint32_t border_rgb(const VideoAdapter& v, Mode4Colors colors) {
    if (colors == Mode4Colors::Atari && (v.mode == 4 || v.mode == 5)) return 0x000000;
    return border_rgb(v);
}

uint32_t border_rgb(const VideoAdapter& v) {
    if (v.mode == 6) return 0;
    return CGA_RGB[v.color_select & 0x0F];
}

void render_adapter(const VideoAdapter& v, BlinkPhase phase, Picture& out, Mode4Colors colors) {
    if (mode_is_text(v.mode))
        render_text(v, phase, out);
    else
        render_graphics(v, out, v.mode == 6 ? Mode4Colors::Cga : colors);
}
