#pragma once
// What the terminal shows for the CGA: 80x25 character cells with CGA colours, read from the
// adapter the way a monitor would show it. Text modes keep their characters (code page 437 to
// Unicode); in mode 4 each 8x8 cell is recognised from its pixels and takes two columns (an
// Atari graphics glyph the pair of characters of cell_pairs.h); a cell that is no glyph, and
// the 640x200 mode, are drawn with block elements.
#include "pc/adapter.h"
#include <array>
#include <cstdint>

constexpr int TTY_COLUMNS = 80;
constexpr int TTY_ROWS = 25;

// Colours 16 to 19 of a cell: the Atari screen's colours 0 to 3 in the Atari's own colours.
constexpr uint8_t TTY_ATARI_COLORS = 16;

struct TtyCell {
    char32_t ch = U' ';
    uint8_t fg = 7; // CGA colour 0..15, or TTY_ATARI_COLORS + 0..3
    uint8_t bg = 0;
    bool blink = false;
    bool operator==(const TtyCell&) const = default;
};

struct TtyPicture {
    std::array<TtyCell, TTY_COLUMNS * TTY_ROWS> cells;
    bool cursor_visible = false;
    int cursor_row = 0;
    int cursor_col = 0;
    TtyCell& at(int row, int col) { return cells[std::size_t(row * TTY_COLUMNS + col)]; }
};

// Reads the adapter into a picture. Keeps what it read of each mode 4 cell so that cells whose
// bytes did not change are not recognised again. The condensed lettering of the bottom row of
// the mode 4 screen (the status line) is shown as text.
class CellReader {
  public:
    void read(const VideoAdapter& v, TtyPicture& out);
    // Draw the Atari graphics with the characters that common fonts have only, not those of
    // Symbols for Legacy Computing (see cell_pairs.h).
    void set_common_glyphs(bool on) {
        common_glyphs_ = on;
        cache_mode_ = 0xFF;
    }
    // Show the mode 4 screen in the Atari's colours (TTY_ATARI_COLORS) or the CGA's.
    void set_atari_colors(bool on) {
        atari_colors_ = on;
        cache_mode_ = 0xFF;
    }

  private:
    void read_status_row(const VideoAdapter& v, TtyPicture& out, bool changed);

    struct Mode4Cache {
        uint8_t bytes[16] = {};
        TtyCell left, right;
        bool valid = false;
    };
    std::array<Mode4Cache, 40 * 25> cache_;
    uint8_t cache_color_select_ = 0;
    uint8_t cache_mode_ = 0xFF;
    bool common_glyphs_ = false;
    bool atari_colors_ = false;
    bool status_text_ = false;                  // the bottom row holds condensed lettering
    std::array<TtyCell, TTY_COLUMNS> status_{}; // and shows like this
};
