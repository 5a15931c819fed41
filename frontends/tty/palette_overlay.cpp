/*
 * Shows a table of all 256 glyph codes in a framed box over the terminal picture and moves a
 * choice through it with the keys. The key handler only changes the chosen code and reports what
 * happened, so a move shows once the caller draws again. Drawing paints the glyphs into a private
 * CGA screen, has the reader turn that into terminal cells and keeps those cells. They are made
 * anew only after a configure or a change of the colour select. The mark on the chosen glyph goes
 * onto copies, so moving it leaves the kept cells valid.
 */
#include "frontends/tty/palette_overlay.h"
#include "fonts/fonts.h"
#include "frontends/common/editor.h"
#include "frontends/common/palette_layout.h"

namespace {
// The frame: 44 columns, from row 1 to row 21, centred.
constexpr int BOX_COLUMNS = 44;
constexpr int BOX_ROW0 = 1, BOX_ROWS = 21;
constexpr int BOX_COL0 = (TTY_COLUMNS - BOX_COLUMNS) / 2;
constexpr int GRID_COL0 = BOX_COL0 + (BOX_COLUMNS - 2 * PALETTE_COLUMNS) / 2;
constexpr int GRID_ROW0 = BOX_ROW0 + 1;
constexpr uint8_t FRAME_FG = 15, TEXT_FG = 7, NAME_FG = 11, MARK = 14, MARK_ON_YELLOW = 12;

// Both the character and the scan code must match, and a named key that has no PC pair matches
// nothing.
bool same_key(const PcKey& k, PcNamedKey named) {
    std::optional<PcKey> want = pc_named_key(named, MOD_NONE);
    return want && want->ch == k.ch && want->scan == k.scan;
}

// Clips before the right border's column, so long text never overwrites the frame. Each byte
// becomes one cell, so a multi-byte UTF-8 character would come out as several.
void put_text(TtyPicture& out, int row, int col, const std::string& text, uint8_t fg) {
    for (std::size_t i = 0; i < text.size() && col + int(i) < BOX_COL0 + BOX_COLUMNS - 1; ++i)
        out.at(row, col + int(i)) = TtyCell{char32_t(uint8_t(text[i])), fg, 0, false};
}
} // namespace

void TtyPalette::configure(bool atari_colors, bool common_glyphs) {
    reader_.set_atari_colors(atari_colors);
    reader_.set_common_glyphs(common_glyphs);
    // The kept cells were read with the old settings, so the next draw must read them again.
    drawn_ = false;
}

TtyPalette::Answer TtyPalette::key(const PcKey& k) {
    int col = chosen_ % PALETTE_COLUMNS, row = chosen_ / PALETTE_COLUMNS;
    if (same_key(k, PcNamedKey::Left))
        col = (col + PALETTE_COLUMNS - 1) % PALETTE_COLUMNS;
    else if (same_key(k, PcNamedKey::Right))
        col = (col + 1) % PALETTE_COLUMNS;
    else if (same_key(k, PcNamedKey::Up))
        row = (row + PALETTE_ROWS - 1) % PALETTE_ROWS;
    else if (same_key(k, PcNamedKey::Down))
        row = (row + 1) % PALETTE_ROWS;
    else if (same_key(k, PcNamedKey::Enter))
        return Answer::Pick;
    else if (same_key(k, PcNamedKey::Esc))
        return Answer::Close;
    else
        return Answer::None;
    // Both parts wrap within their ranges, so Left in column 0 goes to the last column of the same
    // row.
    chosen_ = row * PALETTE_COLUMNS + col;
    return Answer::Moved;
}

void TtyPalette::draw(const VideoAdapter& v, TtyPicture& out) {
    if (!drawn_ || drawn_select_ != v.color_select) {
        // Each glyph in colour 3 on colour 0, the inverse ones the other way round, as the
        // Atari screen draws a typed character; then read as the screen is.
        grid_ = VideoAdapter{};
        grid_.mode = 4;
        grid_.color_select = v.color_select;
        for (int code = 0; code < 256; ++code) {
            int row = code / PALETTE_COLUMNS, col = code % PALETTE_COLUMNS;
            for (int y = 0; y < 8; ++y) {
                // The low seven bits pick the shape and the top bit inverts it: code 0x81 is glyph
                // 1 inverted.
                uint8_t bits = atari_font[(code & 0x7F) * 8 + y];
                if (code & 0x80) bits = uint8_t(~bits);
                uint16_t pixels = 0;
                for (int x = 0; x < 8; ++x)
                    pixels = uint16_t(pixels << 2 | ((bits & (0x80 >> x)) ? 3 : 0));
                // Eight pixels of two bits fill two bytes, hence col * 2. The leftmost pixel is in
                // the top bits, so the high byte goes first: bits 0x81 give 0xC003, stored as C0
                // 03.
                uint8_t* at = grid_.memory + cga_scan_line(row * 8 + y) + col * 2;
                at[0] = uint8_t(pixels >> 8);
                at[1] = uint8_t(pixels);
            }
        }
        reader_.read(grid_, cells_);
        drawn_select_ = v.color_select;
        drawn_ = true;
    }
    for (int r = 0; r < BOX_ROWS; ++r)
        for (int c = 0; c < BOX_COLUMNS; ++c) {
            bool top = r == 0, bottom = r == BOX_ROWS - 1, left = c == 0,
                 right = c == BOX_COLUMNS - 1;
            TtyCell cell{U' ', FRAME_FG, 0, false};
            if (top || bottom || left || right)
                cell.ch = top && left       ? U'╔'
                          : top && right    ? U'╗'
                          : bottom && left  ? U'╚'
                          : bottom && right ? U'╝'
                          : top || bottom   ? U'═'
                                            : U'║';
            out.at(BOX_ROW0 + r, BOX_COL0 + c) = cell;
        }
    put_text(out, BOX_ROW0, BOX_COL0 + 2, " Glyph palette ", FRAME_FG);
    // The paper of the glyphs is the blank's background; the chosen one's paper is marked.
    const uint8_t paper = cells_.at(2, 0).bg;
    const uint8_t mark = paper == MARK ? MARK_ON_YELLOW : MARK;
    for (int row = 0; row < PALETTE_ROWS; ++row)
        for (int col = 0; col < 2 * PALETTE_COLUMNS; ++col) {
            TtyCell cell = cells_.at(row, col);
            // A glyph is two cells wide, so col / 2 gives its column.
            if (row * PALETTE_COLUMNS + col / 2 == chosen_) {
                if (cell.bg == paper) cell.bg = mark;
                if (cell.fg == paper) cell.fg = mark;
            }
            out.at(GRID_ROW0 + row, GRID_COL0 + col) = cell;
        }
    GlyphName name = editor_glyph_name(uint8_t(chosen_));
    std::string keys = name.typeable ? name.keys_text : "a control code: no key draws it";
    put_text(out, GRID_ROW0 + PALETTE_ROWS + 1, BOX_COL0 + 2,
             palette_code_text(chosen_) + "  " + keys, NAME_FG);
    put_text(out, GRID_ROW0 + PALETTE_ROWS + 2, BOX_COL0 + 2,
             "arrows choose, Enter types, Esc closes", TEXT_FG);
    out.cursor_visible = false;
}
