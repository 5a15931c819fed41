/*
 * Draws the glyph panel into a picture and turns mouse events into outcomes for the caller to act
 * on. draw_palette repaints the whole panel from its arguments and keeps no state. MouseTools
 * holds the state between events: a press on the screen starts a drag, moves stretch its block,
 * and the release reports a click or a block.
 */
#include "frontends/sdl/palette.h"
#include "fonts/fonts.h"
#include "frontends/common/palette_layout.h"
#include <algorithm>

namespace {
// Points outside the picture are dropped, so a frame or a text may run over an edge without a
// check by its caller.
void put(Picture& p, int x, int y, uint32_t rgb) {
    if (x >= 0 && y >= 0 && x < p.width && y < p.height)
        p.pixels[std::size_t(y) * p.width + std::size_t(x)] = rgb;
}

// The frame in the gap around code's cell.
void frame_cell(Picture& p, int code, uint32_t rgb) {
    int x = 0, y = 0;
    palette_cell_origin(code, x, y);
    for (int i = -1; i <= 8; ++i) {
        put(p, x + i, y - 1, rgb);
        put(p, x + i, y + 8, rgb);
        put(p, x - 1, y + i, rgb);
        put(p, x + 8, y + i, rgb);
    }
}

void put_text(Picture& p, int x, int y, const std::string& text, uint32_t rgb) {
    for (std::size_t i = 0; i < text.size(); ++i) {
        const uint8_t* glyph = &pc_font_8x8[std::size_t(uint8_t(text[i])) * 8];
        for (int row = 0; row < 8; ++row)
            for (int bit = 0; bit < 8; ++bit)
                if (glyph[row] & (0x80 >> bit)) put(p, x + int(i) * 8 + bit, y + row, rgb);
    }
}
} // namespace

void draw_palette(const VideoAdapter& v, Mode4Colors colors, const PaletteMarks& marks,
                  Picture& out) {
    out.width = PALETTE_WIDTH;
    out.height = PALETTE_HEIGHT;
    out.pixels.assign(std::size_t(out.width) * out.height, PALETTE_GROUND);
    const uint32_t ink = mode4_rgb(v, 3, colors), paper = mode4_rgb(v, 0, colors);
    for (int code = 0; code < 256; ++code) {
        int x = 0, y = 0;
        palette_cell_origin(code, x, y);
        // The font is indexed by the low seven bits and bit 7 swaps the colours: code 0xC1 takes
        // the shape of 0x41 with ink and paper exchanged.
        const uint8_t* glyph = &atari_font[std::size_t(code & 0x7F) * 8];
        bool inverse = code & 0x80;
        for (int row = 0; row < 8; ++row)
            for (int bit = 0; bit < 8; ++bit) {
                bool set = (glyph[row] & (0x80 >> bit)) != 0;
                put(out, x + bit, y + row, set != inverse ? ink : paper);
            }
    }
    // With both marks on one glyph only the current one's frame is drawn; it also goes last, so it
    // stays on top where frames meet.
    if (marks.hover >= 0 && marks.hover != marks.current)
        frame_cell(out, marks.hover, PALETTE_HOVER);
    if (marks.current >= 0) frame_cell(out, marks.current, PALETTE_CURRENT);
    for (std::size_t i = 0; i < marks.lines.size() && int(i) < PALETTE_TEXT_LINES; ++i) {
        std::string text = marks.lines[i].text.substr(0, PALETTE_TEXT_COLUMNS);
        put_text(out, PALETTE_TEXT_X, PALETTE_TEXT_Y + int(i) * PALETTE_TEXT_PITCH, text,
                 marks.lines[i].rgb);
    }
}

MouseTools::Outcome MouseTools::press(const Place& at, int button, bool editable) {
    Outcome out;
    if (at.code >= 0 && panel_shown_) {
        // Left: type it; right: only choose it for a fill. Either way it is the current glyph.
        set_current(at.code);
        if (button == 1 && editable) {
            out.act = Act::Pick;
            out.code = at.code;
        }
        return out;
    }
    if (button != 1 || !at.on_screen || !editable) return out;
    clear_selection();
    dragging_ = true;
    anchor_col_ = at.col;
    anchor_row_ = at.row;
    block_ = {at.col, at.row, at.col, at.row};
    return out;
}

MouseTools::Outcome MouseTools::move(const Place& at, bool editable) {
    int hover = panel_shown_ ? at.code : -1;
    if (hover != hover_) {
        hover_ = hover;
        changed_ = true;
    }
    Outcome out;
    if (!dragging_) return out;
    if (!editable) {
        clear_selection();
        return out;
    }
    // Off the screen the block follows the nearest cell (at has it).
    CellBlock b{anchor_col_, anchor_row_, at.col, at.row};
    // The anchor stays put during a drag, so comparing the moving corner is enough. Going back to
    // the anchor cell makes selected_ false again, and the release then counts as a click.
    if (b.col1 != block_.col1 || b.row1 != block_.row1) {
        block_ = b;
        selected_ = b.col0 != b.col1 || b.row0 != b.row1;
        changed_ = true;
    }
    return out;
}

MouseTools::Outcome MouseTools::release(const Place& at, int button, bool editable) {
    Outcome out;
    if (button != 1 || !dragging_) return out;
    // Takes in the release point, which may have had no move of its own. If the screen is no
    // longer editable, this also drops the selection.
    move(at, editable);
    dragging_ = false;
    if (!editable) return out;
    if (!selected_) {
        out.act = Act::MoveCursor;
        out.col = anchor_col_;
        out.row = anchor_row_;
        return out;
    }
    out.act = Act::Select;
    // block_ keeps the corners in drag order; only the outcome is sorted. A drag from column 10,
    // row 5 to column 3, row 8 reports 3, 5, 10, 8.
    out.block = {std::min(block_.col0, block_.col1), std::min(block_.row0, block_.row1),
                 std::max(block_.col0, block_.col1), std::max(block_.row0, block_.row1)};
    return out;
}
