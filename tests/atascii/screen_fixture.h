#pragma once
// A machine with the ATASCII screen up, as the emulation loop sets it up after start-up, and
// readings of the frame buffer that do not go through the graphics layer.
#include "atascii/screen.h"
#include "display/gfx.h"
#include "fonts/fonts.h"
#include "frontends/common/glyph_reader.h"
#include "shell/atascii_loop.h"
#include "support/test_pc.h"
#include <array>
#include <string>

struct AtasciiMachine : TestMachine {
    AtasciiMachine() {
        gfx_set_mode(g, 4); // as at start-up
        atascii_clear(g);
        gfx_set_mode(g, 2);
        atascii_screen_set_up(g);
    }
    void put(std::initializer_list<int> codes) {
        for (int c : codes) atascii_put(g, uint8_t(c));
    }
    void put_text(const std::string& text) {
        for (char c : text) atascii_put(g, uint8_t(c));
    }
    // Cursor to (row, col) as a caller of the model would put it there.
    void at(int row, int col) {
        g.term.cursor_row = int16_t(row);
        g.term.cursor_col = int16_t(col);
        cursor_move(g, row, col);
    }
};

// The 16 frame-buffer bytes of the cell at (row, col): 8 scan lines from the top, 2 bytes each.
inline std::array<uint8_t, 16> cell_bytes(const Pc& pc, int row, int col) {
    std::array<uint8_t, 16> out{};
    for (int r = 0; r < 8; ++r) {
        int s = row * 8 + r;
        int offset = (s & 1) * 0x2000 + (s >> 1) * 80 + col * 2;
        out[r * 2] = pc.video.memory[offset];
        out[r * 2 + 1] = pc.video.memory[offset + 1];
    }
    return out;
}

// The 16 bytes that the Atari glyph of code (bit 7 clear) shows in set colour on clear colour.
inline std::array<uint8_t, 16> glyph_bytes(int code, int set, int clear) {
    std::array<uint8_t, 16> out{};
    for (int r = 0; r < 8; ++r) {
        uint16_t word = 0;
        for (int c = 0; c < 8; ++c) {
            int colour = (atari_font[code * 8 + r] & (0x80 >> c)) ? set : clear;
            word = uint16_t(word | (colour << (14 - 2 * c)));
        }
        out[r * 2] = uint8_t(word >> 8);
        out[r * 2 + 1] = uint8_t(word);
    }
    return out;
}

// What a cell holding the ATASCII code looks like: bit 7 set shows colour 0 on colour 3.
inline std::array<uint8_t, 16> shown_bytes(int code) {
    return code & 0x80 ? glyph_bytes(code & 0x7F, 0, 3) : glyph_bytes(code, 3, 0);
}

// A row of the screen as a person reads it: the ATASCII code of each cell (inverse cells with
// bit 7), '?' where a cell is no Atari glyph.
inline std::string screen_row(const Pc& pc, int row, int from = 0, int to = 39) {
    std::string s;
    for (int c = from; c <= to; ++c) {
        CellReading r = read_mode4_cell(pc.video, row, c);
        if (r.kind != CellReading::Atari) {
            s += '?';
            continue;
        }
        s += char(r.inverse ? (r.code | 0x80) : r.code);
    }
    return s;
}
