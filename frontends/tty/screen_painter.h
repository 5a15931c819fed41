#pragma once
// Brings the terminal from what it shows to a new picture in few bytes: it keeps a copy of what
// the terminal shows, rewrites only the cells that differ, and sends colour changes and cursor
// moves only where they are needed, choosing the shortest move.
#include "frontends/tty/screen_cells.h"
#include <string>

enum class ColorDepth { Ansi16, Xterm256, TrueColor };
// From COLORTERM (truecolor, 24bit) and TERM (*256color*).
ColorDepth color_depth_from(const char* colorterm, const char* term);

class ScreenPainter {
  public:
    explicit ScreenPainter(ColorDepth depth);
    // The terminal's contents are unknown: the next paint clears it and writes every cell.
    void invalidate() { valid_ = false; }
    // Append the bytes that make the terminal show picture.
    void paint(const TtyPicture& picture, std::string& out);
    // A line shown below the picture (on the terminal's 26th row, which the picture leaves
    // alone), written with every full paint; empty for none.
    void set_hint(const std::string& text) {
        if (text != hint_) valid_ = false;
        hint_ = text;
    }
    // The rows of the picture the terminal has room for (from the top; a cursor below them is
    // not shown).
    void set_rows(int rows) {
        if (rows != rows_) valid_ = false;
        rows_ = rows;
    }

  private:
    void move_to(int row, int col, std::string& out);
    void set_colors(const TtyCell& cell, std::string& out);
    void put(const TtyCell& cell, int row, int col, std::string& out);

    std::string fg_[TTY_ATARI_COLORS + 4], bg_[TTY_ATARI_COLORS + 4]; // SGR of each cell colour
    TtyPicture shadow_;                                               // what the terminal shows
    bool valid_ = false;
    int row_ = -1, col_ = -1; // the terminal's cursor; -1 when not known
    int fg_now_ = -1, bg_now_ = -1;
    bool blink_now_ = false;
    int cursor_shown_ = -1; // -1 unknown
    std::string hint_;
    int rows_ = TTY_ROWS;
};
