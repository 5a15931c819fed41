// The two terminal characters of each Atari glyph: every code, normal and inverse, as the
// program draws it, is shown by a pair that no other pair of candidates beats in differing
// points; and in a real terminal the diagonals of hatched pictures are no longer lines and bars.
#include "atascii/screen.h"
#include "atascii/screen_fixture.h"
#include "fonts/utf8.h"
#include "pc/render.h"
#include <gtest/gtest.h>

#ifdef GLYPHEX_HAVE_TTY
#include "frontends/tty/cell_pairs.h"
#include "frontends/tty/screen_cells.h"
#include "frontends/tty_session.h"

namespace {
const CellCandidate* candidate(char32_t ch) {
    for (const CellCandidate& c : cell_candidates())
        if (c.ch == ch) return &c;
    return nullptr;
}

bool point(const CellShape& s, int x, int y) {
    return (s[std::size_t(y)] >> (15 - x)) & 1;
}

// Points of half h of the cell at (row, col) whose colour on the terminal differs from the
// monitor's: the terminal cell shows its character's shape in fg on bg.
int shown_difference(const VideoAdapter& v, int row, int col, int h, const TtyCell& cell,
                     const CellShape& shape) {
    int n = 0;
    for (int y = 0; y < CELL_SHAPE_H; ++y)
        for (int x = 0; x < CELL_SHAPE_W; ++x) {
            int px = h * 4 + x * 4 / CELL_SHAPE_W, py = y * 8 / CELL_SHAPE_H;
            int s = row * 8 + py;
            uint8_t byte = v.memory[cga_scan_line(s) + col * 2 + px / 4];
            int monitor = mode4_color(v, (byte >> (6 - 2 * (px % 4))) & 3);
            n += (point(shape, x, y) ? cell.fg : cell.bg) != monitor;
        }
    return n;
}

// The fewest differing points any allowed candidate reaches for a half of a glyph, in the
// glyph's colours or exchanged ones.
int best_possible(const uint8_t rows[8], int h, bool common) {
    int best = CELL_SHAPE_W * CELL_SHAPE_H;
    for (const CellCandidate& c : cell_candidates()) {
        if (common && !c.common) continue;
        int d = 0;
        for (int y = 0; y < CELL_SHAPE_H; ++y)
            for (int x = 0; x < CELL_SHAPE_W; ++x) {
                bool ink = (rows[y * 8 / CELL_SHAPE_H] >> (7 - h * 4 - x * 4 / CELL_SHAPE_W)) & 1;
                d += point(c.shape, x, y) != ink;
            }
        best = std::min({best, d, CELL_SHAPE_W * CELL_SHAPE_H - d});
    }
    return best;
}

// The box-drawing glyphs keep their character, followed by what continues their right edge.
struct BoxPair {
    uint8_t code;
    const char* shown;
};
constexpr BoxPair BOX_PAIRS[] = {{0x01, "├─"}, {0x03, "┘ "}, {0x04, "┤ "}, {0x05, "┐ "},
                                 {0x11, "┌─"}, {0x12, "──"}, {0x13, "┼─"}, {0x17, "┬─"},
                                 {0x18, "┴─"}, {0x1A, "└─"}, {0x7C, "│ "}};

TEST(TtyCellPairs, EveryCodeNormalAndInverseIsDrawnByTheNearestPair) {
    AtasciiMachine m;
    for (int code = 0; code < 256; ++code) {
        m.at(code / 40, code % 40);
        cell_put(m.g, uint8_t(code), 3, 0);
    }
    const VideoAdapter& v = m.pc.video;
    for (bool common : {false, true}) {
        CellReader reader;
        reader.set_common_glyphs(common);
        TtyPicture p;
        reader.read(v, p);
        int shapes = 0;
        for (int code = 0; code < 256; ++code) {
            SCOPED_TRACE(testing::Message()
                         << (common ? "common " : "exact ") << "code 0x" << std::hex << code);
            int row = code / 40, col = code % 40;
            CellReading r = read_mode4_cell(v, row, col);
            ASSERT_EQ(r.kind, CellReading::Atari);
            const TtyCell &left = p.at(row, col * 2), &right = p.at(row, col * 2 + 1);
            char32_t own = atascii_unicode[r.code];
            uint8_t set = uint8_t(mode4_color(v, r.set_color));
            switch (atari_glyph_drawing(r.code)) {
            case GlyphDrawing::Character:
                EXPECT_EQ(left.ch, own);
                EXPECT_EQ(right.ch, U' ');
                EXPECT_EQ(left.fg, set);
                break;
            case GlyphDrawing::BoxLine: {
                std::string shown;
                append_utf8(left.ch, shown);
                append_utf8(right.ch, shown);
                const BoxPair* want = nullptr;
                for (const BoxPair& b : BOX_PAIRS)
                    if (b.code == r.code) want = &b;
                ASSERT_NE(want, nullptr);
                EXPECT_EQ(shown, want->shown);
                EXPECT_EQ(left.fg, set);
                break;
            }
            case GlyphDrawing::Shape: {
                ++shapes;
                const CellCandidate *a = candidate(left.ch), *b = candidate(right.ch);
                ASSERT_NE(a, nullptr);
                ASSERT_NE(b, nullptr);
                EXPECT_TRUE(!common || (a->common && b->common));
                const uint8_t* rows = &atari_font[r.code * 8];
                EXPECT_EQ(shown_difference(v, row, col, 0, left, a->shape) +
                              shown_difference(v, row, col, 1, right, b->shape),
                          best_possible(rows, 0, common) + best_possible(rows, 1, common));
                break;
            }
            }
        }
        EXPECT_EQ(shapes, 2 * 14); // the blocks, quadrants, triangles and diagonals
    }
}

TEST(TtyCellPairs, QuarterBlocksKeepTheirWeightAndDiagonalsRunAcrossBothCells) {
    // Pinned pairs of the rule for the glyphs whose old forms were too heavy or broken.
    struct Case {
        uint8_t code;
        const char *exact, *common;
    } const cases[] = {
        {0x02, " ▐", " ▐"},                   // right quarter: the right half of the right cell
        {0x0D, "\U0001FB82\U0001FB82", "▆▆"}, // upper quarter (common: exchanged colours)
        {0x0E, "▂▂", "▂▂"},                   // lower quarter
        {0x16, "▌ ", "▌ "},                   // left quarter
        {0x06, "\U0001FB16\U0001FB05", "▃▀"}, // diagonal up to the right, in steps
        {0x07, "\U0001FB08\U0001FB22", "▀▃"}, // diagonal down to the right
    };
    for (const Case& c : cases) {
        for (bool common : {false, true}) {
            const CellPair& p = atari_cell_pair(c.code, common);
            std::string shown;
            append_utf8(p.left.ch, shown);
            append_utf8(p.right.ch, shown);
            EXPECT_EQ(shown, common ? c.common : c.exact) << "code " << int(c.code);
        }
    }
    const CellPair& upper = atari_cell_pair(0x0D, true);
    EXPECT_TRUE(upper.left.swapped && upper.right.swapped);
}

std::u32string pair_text(uint8_t code, bool common) {
    const CellPair& p = atari_cell_pair(code, common);
    return {p.left.ch, p.right.ch};
}

TEST(TtyCellPairs, HatchingInARealTerminalIsNoLongerLinesAndBars) {
    // Alt-F and Alt-G type the two diagonals (Control-F, Control-G) on the ATASCII screen.
    for (bool common : {false, true}) {
        SCOPED_TRACE(common ? "--glyphs common" : "--glyphs exact");
        TempDir dir;
        Tmux t(glyphex_command(dir, "LANG=C.UTF-8", common ? "--glyphs common" : "--glyphs exact"));
        ASSERT_TRUE(t.started()) << t.why();
        ASSERT_TRUE(t.wait_for([&] { return menu_shown(t); }));
        t.keys({"a", "F10"});
        ASSERT_TRUE(t.wait_for([&] { return !menu_shown(t); }));
        t.keys({"M-f", "M-g", "M-f", "M-g", "M-g", "M-f", "x"});
        std::u32string want = pair_text(0x06, common) + pair_text(0x07, common) +
                              pair_text(0x06, common) + pair_text(0x07, common) +
                              pair_text(0x07, common) + pair_text(0x06, common) + U"x";
        EXPECT_TRUE(t.wait_for([&] { return t.row(0).find(want) == 0; })) << utf8(t.row(0));
        std::u32string row = t.row(0);
        EXPECT_EQ(row.find(U"╱─"), std::u32string::npos) << utf8(row);
        EXPECT_EQ(row.find(U"╲─"), std::u32string::npos) << utf8(row);
    }
}
} // namespace
#endif
