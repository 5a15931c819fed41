/*
 * Turns the adapter's memory into a picture of 80x25 terminal cells, choosing the way by video
 * mode: characters and attributes in text modes, pixels in modes 4, 5 and 6, blanks in other
 * modes. In modes 4 and 5 the bytes of each 8x8 cell are compared with those of the last call, and
 * the cell is recognised again only when they or the settings differ. The bottom row then gets a
 * second reading as condensed lettering, which builds on the cells already written and so has to
 * come last.
 */
#include "frontends/tty/screen_cells.h"
#include "fonts/fonts.h"
#include "frontends/common/glyph_reader.h"
#include "frontends/tty/cell_pairs.h"
#include "frontends/tty/condensed_text.h"
#include "pc/render.h"
#include <algorithm>
#include <cstring>
#include <utility>

namespace {
// Indexed by the sum of the quadrants that are on: 1 upper left, 2 upper right, 4 lower left, 8
// lower right. So 1 + 4 = 5 is the left half block.
constexpr char32_t QUADRANTS[16] = {
    U' ',      U'\u2598', U'\u259D', U'\u2580', U'\u2596', U'\u258C', U'\u259E', U'\u259B',
    U'\u2597', U'\u259A', U'\u2590', U'\u259C', U'\u2584', U'\u2599', U'\u259F', U'\u2588'};

// Set pixels of a w x h block of an 8x8 shape (bit 7 of a row is its leftmost pixel).
int count_pixels(const uint8_t rows[8], int x0, int y0, int w, int h) {
    int n = 0;
    for (int y = y0; y < y0 + h; ++y)
        for (int x = x0; x < x0 + w; ++x) n += (rows[y] >> (7 - x)) & 1;
    return n;
}

// A terminal column that shows the pixels at x0 of a shape with quadrants: a quadrant is on
// when at least half of its pixels are.
char32_t quadrants_of(const uint8_t rows[8], int x0, int width) {
    int half = width / 2;
    // A quadrant is half x 4 pixels: with width 4 that is 8 pixels and a threshold of 4, with
    // width 8 it is 16 pixels and a threshold of 8.
    int threshold = half * 4 / 2;
    unsigned bits = 0;
    if (count_pixels(rows, x0, 0, half, 4) >= threshold) bits |= 1;
    if (count_pixels(rows, x0 + half, 0, half, 4) >= threshold) bits |= 2;
    if (count_pixels(rows, x0, 4, half, 4) >= threshold) bits |= 4;
    if (count_pixels(rows, x0 + half, 4, half, 4) >= threshold) bits |= 8;
    return QUADRANTS[bits];
}

TtyCell text_cell(uint8_t ch, uint8_t attr) {
    TtyCell c;
    c.ch = ch == 0 ? U' ' : cp437_unicode[ch];
    // Attribute 0x1E gives foreground 14 on background 1. Bit 7 is the blink, which leaves three
    // bits for the background.
    c.fg = attr & 0x0F;
    c.bg = (attr >> 4) & 0x07;
    c.blink = (attr & 0x80) != 0;
    return c;
}

void read_text(const VideoAdapter& v, TtyPicture& out) {
    int cols = mode_columns(v.mode);
    int width = TTY_COLUMNS / cols; // terminal columns per cell
    const uint8_t* page = v.memory + (v.active_page * mode_page_size(v.mode)) % VIDEO_MEMORY_SIZE;
    for (int row = 0; row < TTY_ROWS; ++row) {
        for (int col = 0; col < cols; ++col) {
            const uint8_t* cell = page + (row * cols + col) * 2;
            TtyCell c = text_cell(cell[0], cell[1]);
            out.at(row, col * width) = c;
            // In 40 columns the character stands in the left terminal column; the right one is a
            // blank on the same background, so the colour runs on without gaps.
            if (width == 2) out.at(row, col * width + 1) = TtyCell{U' ', c.fg, c.bg, false};
        }
    }
    int crow = v.cursor_row[v.active_page], ccol = v.cursor_col[v.active_page];
    out.cursor_visible = crow < TTY_ROWS && ccol < cols;
    out.cursor_row = crow;
    out.cursor_col = ccol * width;
}

// The cell colour of mode 4 colour index 0..3.
uint8_t mode4_cell_color(const VideoAdapter& v, int index, bool atari) {
    return atari ? uint8_t(TTY_ATARI_COLORS + (index & 3)) : uint8_t(mode4_color(v, index));
}

void read_mode4_cell_pair(const VideoAdapter& v, int row, int col, bool common, bool atari,
                          TtyCell& left, TtyCell& right) {
    CellReading r = read_mode4_cell(v, row, col);
    uint8_t fg = mode4_cell_color(v, r.set_color, atari),
            bg = mode4_cell_color(v, r.clear_color, atari);
    left = right = TtyCell{U' ', fg, bg, false};
    if (r.kind == CellReading::Unknown) {
        // The blocks draw the colour that has fewer pixels, so thin strokes show either way.
        uint8_t rows[8];
        // With 50 of the 64 pixels set, the 14 clear ones are drawn instead and the two colours
        // change places; at exactly 32 the shape stays as it is.
        int set = count_pixels(r.rows, 0, 0, 8, 8);
        for (int y = 0; y < 8; ++y) rows[y] = set > 32 ? uint8_t(~r.rows[y]) : r.rows[y];
        if (set > 32) std::swap(left.fg, left.bg);
        right = left;
        left.ch = quadrants_of(rows, 0, 4);
        right.ch = quadrants_of(rows, 4, 4);
        return;
    }
    if (r.kind == CellReading::Atari) {
        const CellPair& pair = atari_cell_pair(r.code, common);
        left.ch = pair.left.ch;
        right.ch = pair.right.ch;
        // Each column swaps its colours by itself, so one half of a glyph can be inverse while the
        // other is not.
        if (pair.left.swapped) std::swap(left.fg, left.bg);
        if (pair.right.swapped) std::swap(right.fg, right.bg);
        return;
    }
    left.ch = reading_unicode(r);
    right.ch = continuation_column(left.ch, r.rows);
}

void read_hires(const VideoAdapter& v, TtyPicture& out) {
    uint8_t fg = v.color_select & 0x0F;
    for (int row = 0; row < TTY_ROWS; ++row) {
        for (int col = 0; col < TTY_COLUMNS; ++col) {
            uint8_t rows[8];
            for (int y = 0; y < 8; ++y) {
                int s = row * 8 + y;
                // One byte of a scan line is 8 pixels and fills one terminal column, so each
                // quadrant stands for 4 x 4 pixels.
                rows[y] = v.memory[cga_scan_line(s) + col];
            }
            out.at(row, col) = TtyCell{quadrants_of(rows, 0, 8), fg, 0, false};
        }
    }
}
} // namespace

void CellReader::read(const VideoAdapter& v, TtyPicture& out) {
    out.cursor_visible = false;
    if (mode_is_text(v.mode)) {
        read_text(v, out);
        return;
    }
    if (v.mode == 6) {
        read_hires(v, out);
        return;
    }
    if (v.mode != 4 && v.mode != 5) {
        out.cells.fill(TtyCell{});
        return;
    }
    // Cached cells hold finished characters and colours, so a new mode or colour select makes them
    // all stale. The setters for glyphs and colours put 0xFF in cache_mode_, which is neither 4
    // nor 5, and so bring about the same clearing here.
    if (v.mode != cache_mode_ || v.color_select != cache_color_select_) {
        for (Mode4Cache& c : cache_) c.valid = false;
        cache_mode_ = v.mode;
        cache_color_select_ = v.color_select;
    }
    bool status_changed = false;
    for (int row = 0; row < TTY_ROWS; ++row) {
        for (int col = 0; col < 40; ++col) {
            Mode4Cache& c = cache_[std::size_t(row * 40 + col)];
            uint8_t bytes[16];
            for (int y = 0; y < 8; ++y) {
                int s = row * 8 + y;
                std::memcpy(bytes + 2 * y, v.memory + cga_scan_line(s) + col * 2, 2);
            }
            if (!c.valid || std::memcmp(bytes, c.bytes, sizeof bytes) != 0) {
                read_mode4_cell_pair(v, row, col, common_glyphs_, atari_colors_, c.left, c.right);
                if (row == TTY_ROWS - 1) status_changed = true;
                std::memcpy(c.bytes, bytes, sizeof bytes);
                c.valid = true;
            }
            out.at(row, col * 2) = c.left;
            out.at(row, col * 2 + 1) = c.right;
        }
    }
    read_status_row(v, out, status_changed);
}

// When the row did not change, the kept status_ is still laid over it, because read() has just
// written the ordinary cells there again.
void CellReader::read_status_row(const VideoAdapter& v, TtyPicture& out, bool changed) {
    constexpr int row = TTY_ROWS - 1;
    if (changed) {
        CondensedRow lettering;
        status_text_ = read_condensed_row(v, row, lettering);
        if (status_text_) {
            // The bar in its colour under the cells of the lettering, each run as text from
            // the terminal column nearest its first pixel, one character a column.
            uint8_t fg = mode4_cell_color(v, lettering.ink, atari_colors_);
            uint8_t bg = mode4_cell_color(v, lettering.bar, atari_colors_);
            for (int col = 0; col < TTY_COLUMNS; ++col)
                status_[std::size_t(col)] = lettering.lettering[std::size_t(col / 2)]
                                                ? TtyCell{U' ', fg, bg, false}
                                                : out.at(row, col);
            int free_col = 0;
            for (const CondensedRun& run : lettering.runs) {
                // Four pixels make a terminal column, but a character here may be wider than its
                // pixels, so a run can be pushed right. Twelve characters from x = 40 fill columns
                // 10 to 21 and set free_col to 23; a run at x = 84 would start in column 21 and
                // moves to 23, leaving one blank between.
                int col = std::max(run.x / 4, free_col);
                for (char ch : run.text) {
                    if (col >= TTY_COLUMNS) break;
                    // A character that falls on a cell without lettering is left out so that the
                    // cell's own picture stays, but it still uses up its column.
                    if (lettering.lettering[std::size_t(col / 2)])
                        status_[std::size_t(col)].ch = atascii_unicode[uint8_t(ch) & 0x7F];
                    ++col;
                }
                free_col = col + 1;
            }
        }
    }
    if (!status_text_) return;
    for (int col = 0; col < TTY_COLUMNS; ++col) out.at(row, col) = status_[std::size_t(col)];
}
