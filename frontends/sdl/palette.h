#pragma once
// The window's tools for drawing on the Atari screen with the mouse: the glyph palette's panel
// beside the picture (the 256 glyphs in the screen's font and colours, the one under the mouse
// named, the current one marked), and the selection of a rectangle of cells, which the window
// outlines over the picture (the emulated screen is untouched).
#include "pc/adapter.h"
#include "pc/render.h"
#include <cstdint>
#include <string>
#include <vector>

// A rectangle of cells of the Atari screen, corners included.
struct CellBlock {
    int col0 = 0, row0 = 0, col1 = 0, row1 = 0;
};

// What the panel shows besides the glyphs.
struct PaletteMarks {
    int current = -1; // the glyph a fill puts down, framed; -1 for none
    int hover = -1;   // the glyph under the mouse, framed lighter; -1 for none
    struct Line {
        std::string text;
        uint32_t rgb = 0;
    };
    std::vector<Line> lines; // under the grid, PALETTE_TEXT_LINES at most
};

constexpr uint32_t PALETTE_GROUND = 0x555555;
constexpr uint32_t PALETTE_CURRENT = 0xFFFF55;
constexpr uint32_t PALETTE_HOVER = 0xFFFFFF;
constexpr uint32_t PALETTE_TEXT = 0xAAAAAA;
constexpr uint32_t PALETTE_LABEL = 0x55FFFF;
constexpr uint32_t SELECTION_INK = 0xFFFF55; // the outline of the selected block

// The panel's picture (PALETTE_WIDTH x PALETTE_HEIGHT): each glyph set in colour 3 on colour 0
// of mode 4 as v selects them (the inverse ones the other way round), as the screen draws it.
void draw_palette(const VideoAdapter& v, Mode4Colors colors, const PaletteMarks& marks,
                  Picture& out);

// The mouse over the window, and what it has chosen: the state behind the panel and the
// selection. It knows places, not the program: the front end turns what it reports into keys.
class MouseTools {
  public:
    // Where a point of the window is: a cell of the Atari screen's 40x24, a glyph of the panel,
    // or neither.
    struct Place {
        bool on_screen = false;
        int col = 0, row = 0; // the cell, or off the screen the nearest one
        int code = -1;        // the panel's glyph
    };
    // What a press, move or release asks for.
    enum class Act { None, MoveCursor, Pick, Select };
    struct Outcome {
        Act act = Act::None;
        int col = 0, row = 0; // MoveCursor: the cell
        int code = -1;        // Pick: the glyph
        CellBlock block;      // Select: the block
    };

    bool panel_shown() const { return panel_shown_; }
    void set_panel_shown(bool shown) {
        panel_shown_ = shown;
        changed_ = true;
    }
    int current() const { return current_; }
    void set_current(int code) {
        current_ = code & 0xFF;
        changed_ = true;
    }
    int hover() const { return hover_; }
    bool has_selection() const { return selected_; }
    const CellBlock& selection() const { return block_; }
    void clear_selection() {
        if (selected_ || dragging_) changed_ = true;
        selected_ = dragging_ = false;
    }

    // Button 1 (left) or 3 (right) went down, moved, or came up at place. The Atari screen's
    // cells take part only while editable (the ATASCII loop shows).
    Outcome press(const Place& at, int button, bool editable);
    Outcome move(const Place& at, bool editable);
    Outcome release(const Place& at, int button, bool editable);

    // Something the window shows changed since the last call.
    bool take_changed() {
        bool c = changed_;
        changed_ = false;
        return c;
    }
    bool changed() const { return changed_; }

  private:
    bool panel_shown_ = false;
    int current_ = 0x20; // a blank: a fill clears until a glyph is chosen
    int hover_ = -1;
    bool dragging_ = false;
    int anchor_col_ = 0, anchor_row_ = 0;
    bool selected_ = false;
    CellBlock block_;
    bool changed_ = true;
};
