#pragma once
// The two terminal characters that draw an Atari graphics glyph (a line, block or triangle)
// two columns wide. Each terminal cell shows one 4x8 half of the glyph; the character for a
// half is the candidate whose shape differs from that half in the fewest points, drawn in the
// glyph's colours or with them exchanged. Shapes are sampled on a grid of CELL_SHAPE_W x
// CELL_SHAPE_H points a cell (a glyph pixel is 4 x 6 points), fine enough for the eighth
// blocks and the sextants to be exact. docs/terminal.md describes the candidates.
#include <array>
#include <cstdint>
#include <vector>

constexpr int CELL_SHAPE_W = 16;
constexpr int CELL_SHAPE_H = 48;

// The points of a cell that a character covers: row y top first, bit 15 - x set for point x.
using CellShape = std::array<uint16_t, CELL_SHAPE_H>;

struct CellCandidate {
    char32_t ch;
    bool common; // stock fonts have it (else a character of Symbols for Legacy Computing)
    CellShape shape;
};

// The candidates in the order that breaks ties (space, block elements, box drawing, the corner
// triangles, then Symbols for Legacy Computing; each group by code point).
const std::vector<CellCandidate>& cell_candidates();

// The points of the left (half 0) or right (half 1) 4x8 half of an 8x8 glyph.
CellShape glyph_half_shape(const uint8_t rows[8], int half);

// Points where two shapes differ.
int shape_distance(const CellShape& a, const CellShape& b);

struct CellChoice {
    char32_t ch = U' ';
    bool swapped = false; // drawn in the glyph's clear colour on its set colour
    int distance = 0;     // points that differ from the glyph's half
};

// The best character for a shape: the fewest differing points; on a tie the colours as they
// are before exchanged, then the earlier candidate. common limits it to the common candidates.
CellChoice best_cell(const CellShape& target, bool common);

struct CellPair {
    CellChoice left, right;
};

// How an Atari glyph is drawn two columns wide:
// - Character: a letter, digit, punctuation or symbol (the card suits, the ball, the arrows),
//   its Unicode character followed by a blank;
// - BoxLine: a box-drawing line (not the diagonals), its character followed by the one that
//   continues its right edge (continuation_column). The Atari's lines lie on the border of the
//   two cells, where box-drawing characters cannot put one, and blocks there would lose the
//   arms of the tees and the cross; the box character keeps every line joined to the next;
// - Shape: the blocks, the corner triangles and the diagonals, by the rule above.
enum class GlyphDrawing { Character, BoxLine, Shape };
GlyphDrawing atari_glyph_drawing(uint8_t code);

// The second column of a glyph whose character is glyph: for a line or block character what
// continues its right edge (blank when the edge is clear, a line when a box-drawing arm
// reaches it, else a block for the edge's halves), a blank for any other character.
char32_t continuation_column(char32_t glyph, const uint8_t rows[8]);

// The pair for Atari glyph code (0..127), computed once from the Atari font.
const CellPair& atari_cell_pair(uint8_t code, bool common);
