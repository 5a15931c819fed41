#pragma once
// Reads the character cells of the mode 4 screen from their pixels, as a person looking at
// the monitor would: each 8x8 cell is an Atari glyph (normal or inverse), a PC glyph, or
// neither (the condensed status line, pictures).
#include "pc/adapter.h"
#include <cstdint>

struct CellReading {
    enum Kind { Atari, Pc, Unknown } kind = Unknown;
    uint8_t code = 0;      // glyph code (Atari 0..127, PC 0..255)
    bool inverse = false;  // Atari glyph drawn with its colours exchanged
    uint8_t set_color = 0; // colour index 0..3 of the glyph's set pixels
    uint8_t clear_color = 0;
    uint8_t rows[8] = {};   // the set pixels, top row first, bit 7 leftmost
    bool two_colors = true; // false when the cell has more than two colours (rows then shows
                            // the pixels that differ from clear_color)
};

CellReading read_mode4_cell(const VideoAdapter& v, int row, int col);
// The Unicode character a reading shows: the Atari or PC glyph's closest character, a blank
// for PC 0, and '?' for a cell that is neither.
char32_t reading_unicode(const CellReading& r);
