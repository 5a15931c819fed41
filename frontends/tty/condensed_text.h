#pragma once
// The condensed lettering on the bottom row of the ATASCII screen (the status line, the screen
// file's error message): Atari glyphs drawn 6 pixels apart, so that each covers the two
// rightmost columns of the one before. It fits no 8x8 cell, so it is read here from the row's
// pixels, as runs of text at the pixel where each starts.
#include "pc/adapter.h"
#include <array>
#include <cstdint>
#include <string>
#include <vector>

struct CondensedRun {
    int x = 0;        // pixel column of the first glyph
    std::string text; // ATASCII codes 0x20 to 0x7E
};

struct CondensedRow {
    uint8_t ink = 0, bar = 0; // colour indices of the letters and of what they are drawn on
    std::vector<CondensedRun> runs;
    // The cells of the row that hold only the bar and the letters; the others (the cursor, say)
    // are something else.
    std::array<bool, 40> lettering{};
};

// Reads the condensed lettering of one row of the mode 4 screen. True when the row holds some,
// and every pixel of the cells it spans is explained by it: the runs drawn again on the bar at
// their places give exactly those pixels.
bool read_condensed_row(const VideoAdapter& v, int row, CondensedRow& out);
