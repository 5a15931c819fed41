#include "frontends/tty/cell_pairs.h"
#include "fonts/fonts.h"
#include <algorithm>
#include <bit>
#include <cmath>
#include <functional>
#include <initializer_list>
#include <utility>

namespace {
// A point of the grid as fractions of the cell: u across, v down, at the point's centre.
using Inside = std::function<bool(double u, double v)>;

CellShape shape_of(const Inside& inside) {
    CellShape s{};
    for (int y = 0; y < CELL_SHAPE_H; ++y)
        for (int x = 0; x < CELL_SHAPE_W; ++x)
            if (inside((x + 0.5) / CELL_SHAPE_W, (y + 0.5) / CELL_SHAPE_H))
                s[std::size_t(y)] |= uint16_t(0x8000u >> x);
    return s;
}

// Strokes are measured in cell widths: a cell is one wide and two high. A light line is an
// eighth of a cell wide, a heavy one a quarter.
constexpr double LIGHT = 1.0 / 8, HEAVY = 1.0 / 4;

struct Point {
    double x, y; // cell widths
};

double distance_to_segment(Point p, Point a, Point b) {
    double dx = b.x - a.x, dy = b.y - a.y;
    double t = ((p.x - a.x) * dx + (p.y - a.y) * dy) / (dx * dx + dy * dy);
    t = t < 0 ? 0 : t > 1 ? 1 : t;
    double ex = p.x - (a.x + t * dx), ey = p.y - (a.y + t * dy);
    return std::sqrt(ex * ex + ey * ey);
}

// Light strokes along a path of points (cell widths), each segment with round ends.
Inside strokes(std::vector<std::pair<Point, Point>> segments) {
    return [segments](double u, double v) {
        Point p{u, 2 * v};
        for (const auto& [a, b] : segments)
            if (distance_to_segment(p, a, b) <= LIGHT / 2) return true;
        return false;
    };
}

// Box drawing: the arms from the centre to the middle of each edge, up, right, down, left,
// each none, light or heavy; an arm reaches past the centre by half its width.
Inside box_arms(const char* urdl) {
    int w[4];
    for (int i = 0; i < 4; ++i) w[i] = urdl[i] - '0';
    return [w](double u, double v) {
        double x = u, y = 2 * v;
        auto width = [](int k) { return k == 2 ? HEAVY : LIGHT; };
        if (w[0] && std::abs(x - 0.5) <= width(w[0]) / 2 && y <= 1 + width(w[0]) / 2) return true;
        if (w[2] && std::abs(x - 0.5) <= width(w[2]) / 2 && y >= 1 - width(w[2]) / 2) return true;
        if (w[1] && std::abs(y - 1) <= width(w[1]) / 2 && x >= 0.5 - width(w[1]) / 2) return true;
        if (w[3] && std::abs(y - 1) <= width(w[3]) / 2 && x <= 0.5 + width(w[3]) / 2) return true;
        return false;
    };
}

struct BoxChar {
    char32_t ch;
    const char* arms;
};
// The box-drawing characters of lines alone (no dashes, double lines or arcs), by their names.
constexpr BoxChar BOX[] = {
    {0x2500, "0101"}, {0x2501, "0202"}, {0x2502, "1010"}, {0x2503, "2020"}, {0x250C, "0110"},
    {0x250D, "0210"}, {0x250E, "0120"}, {0x250F, "0220"}, {0x2510, "0011"}, {0x2511, "0012"},
    {0x2512, "0021"}, {0x2513, "0022"}, {0x2514, "1100"}, {0x2515, "1200"}, {0x2516, "2100"},
    {0x2517, "2200"}, {0x2518, "1001"}, {0x2519, "1002"}, {0x251A, "2001"}, {0x251B, "2002"},
    {0x251C, "1110"}, {0x251D, "1210"}, {0x251E, "2110"}, {0x251F, "1120"}, {0x2520, "2120"},
    {0x2521, "2210"}, {0x2522, "1220"}, {0x2523, "2220"}, {0x2524, "1011"}, {0x2525, "1012"},
    {0x2526, "2011"}, {0x2527, "1021"}, {0x2528, "2021"}, {0x2529, "2012"}, {0x252A, "1022"},
    {0x252B, "2022"}, {0x252C, "0111"}, {0x252D, "0112"}, {0x252E, "0211"}, {0x252F, "0212"},
    {0x2530, "0121"}, {0x2531, "0122"}, {0x2532, "0221"}, {0x2533, "0222"}, {0x2534, "1101"},
    {0x2535, "1102"}, {0x2536, "1201"}, {0x2537, "1202"}, {0x2538, "2101"}, {0x2539, "2102"},
    {0x253A, "2201"}, {0x253B, "2202"}, {0x253C, "1111"}, {0x253D, "1112"}, {0x253E, "1211"},
    {0x253F, "1212"}, {0x2540, "2111"}, {0x2541, "1121"}, {0x2542, "2121"}, {0x2543, "2112"},
    {0x2544, "2211"}, {0x2545, "1122"}, {0x2546, "1221"}, {0x2547, "2212"}, {0x2548, "1222"},
    {0x2549, "2122"}, {0x254A, "2221"}, {0x254B, "2222"}, {0x2574, "0001"}, {0x2575, "1000"},
    {0x2576, "0100"}, {0x2577, "0010"}, {0x2578, "0002"}, {0x2579, "2000"}, {0x257A, "0200"},
    {0x257B, "0020"}, {0x257C, "0201"}, {0x257D, "1020"}, {0x257E, "0102"}, {0x257F, "2010"},
};

// Symbols for Legacy Computing's smooth mosaics: the part of the cell on the side of a line
// that holds a corner. Points are on the sextant grid: x in halves, y in thirds of the cell.
enum Corner { UL, UR, LL, LR };
struct Mosaic {
    Corner corner;
    int x0, y0, x1, y1;
};
constexpr Mosaic MOSAICS[] = { // U+1FB3C..U+1FB67
    {LL, 0, 2, 1, 3}, {LL, 0, 2, 2, 3}, {LL, 0, 1, 1, 3}, {LL, 0, 1, 2, 3}, {LL, 0, 0, 1, 3},
    {LR, 0, 1, 1, 0}, {LR, 0, 1, 2, 0}, {LR, 0, 2, 1, 0}, {LR, 0, 2, 2, 0}, {LR, 0, 3, 1, 0},
    {LR, 0, 2, 2, 1}, {LR, 1, 3, 2, 2}, {LR, 0, 3, 2, 2}, {LR, 1, 3, 2, 1}, {LR, 0, 3, 2, 1},
    {LR, 1, 3, 2, 0}, {LL, 1, 0, 2, 1}, {LL, 0, 0, 2, 1}, {LL, 1, 0, 2, 2}, {LL, 0, 0, 2, 2},
    {LL, 1, 0, 2, 3}, {LL, 0, 1, 2, 2}, {UR, 0, 2, 1, 3}, {UR, 0, 2, 2, 3}, {UR, 0, 1, 1, 3},
    {UR, 0, 1, 2, 3}, {UR, 0, 0, 1, 3}, {UL, 0, 1, 1, 0}, {UL, 0, 1, 2, 0}, {UL, 0, 2, 1, 0},
    {UL, 0, 2, 2, 0}, {UL, 0, 3, 1, 0}, {UL, 0, 2, 2, 1}, {UL, 1, 3, 2, 2}, {UL, 0, 3, 2, 2},
    {UL, 1, 3, 2, 1}, {UL, 0, 3, 2, 1}, {UL, 1, 3, 2, 0}, {UR, 1, 0, 2, 1}, {UR, 0, 0, 2, 1},
    {UR, 1, 0, 2, 2}, {UR, 0, 0, 2, 2}, {UR, 1, 0, 2, 3}, {UR, 0, 1, 2, 2}};

Inside mosaic(const Mosaic& m) {
    double cu = (m.corner == UR || m.corner == LR) ? 1 : 0;
    double cv = (m.corner == LL || m.corner == LR) ? 1 : 0;
    double ax = m.x0 / 2.0, ay = m.y0 / 3.0, bx = m.x1 / 2.0, by = m.y1 / 3.0;
    auto side = [=](double u, double v) { return (bx - ax) * (v - ay) - (by - ay) * (u - ax); };
    bool corner_positive = side(cu, cv) > 0;
    return [=](double u, double v) { return (side(u, v) > 0) == corner_positive; };
}

// The four triangles with a corner each at the edge and their apex at the centre.
bool left_triangle(double u, double v) {
    return u <= std::min(v, 1 - v);
}
bool right_triangle(double u, double v) {
    return 1 - u <= std::min(v, 1 - v);
}
bool upper_triangle(double u, double v) {
    return v <= std::min(u, 1 - u);
}
bool lower_triangle(double u, double v) {
    return 1 - v <= std::min(u, 1 - u);
}

// The sextants 1 2 / 3 4 / 5 6 that bits 0..5 of mask cover.
Inside sextants(unsigned mask) {
    return [mask](double u, double v) {
        int k = int(v * 3) * 2 + int(u * 2);
        return ((mask >> k) & 1) != 0;
    };
}

// The quadrants upper left, upper right, lower left, lower right in bits 0..3 of mask.
Inside quadrants(unsigned mask) {
    return [mask](double u, double v) {
        int k = int(v * 2) * 2 + int(u * 2);
        return ((mask >> k) & 1) != 0;
    };
}

std::vector<CellCandidate> make_candidates() {
    std::vector<CellCandidate> out;
    auto add = [&](char32_t ch, bool common, const Inside& inside) {
        out.push_back(CellCandidate{ch, common, shape_of(inside)});
    };
    // Common: the blank, the block elements but the shades, box drawing lines, the triangles.
    add(U' ', true, [](double, double) { return false; });
    add(U'\u2580', true, [](double, double v) { return v < 0.5; });
    for (int k = 1; k <= 7; ++k) // lower one eighth .. seven eighths
        add(char32_t(0x2580 + k), true, [k](double, double v) { return v >= 1 - k / 8.0; });
    add(U'\u2588', true, [](double, double) { return true; });
    for (int k = 7; k >= 1; --k) // left seven eighths .. one eighth
        add(char32_t(0x2589 + 7 - k), true, [k](double u, double) { return u < k / 8.0; });
    add(U'\u2590', true, [](double u, double) { return u >= 0.5; });
    add(U'\u2594', true, [](double, double v) { return v < 1 / 8.0; });
    add(U'\u2595', true, [](double u, double) { return u >= 7 / 8.0; });
    constexpr unsigned QUADRANT_MASKS[] = {4,         8, 1,     1 | 4 | 8, 1 | 8, 1 | 2 | 4,
                                           1 | 2 | 8, 2, 2 | 4, 2 | 4 | 8}; // U+2596..U+259F
    for (unsigned i = 0; i < 10; ++i) add(char32_t(0x2596 + i), true, quadrants(QUADRANT_MASKS[i]));
    for (const BoxChar& b : BOX) add(b.ch, true, box_arms(b.arms));
    const Point ul{0, 0}, ur{1, 0}, ll{0, 2}, lr{1, 2};
    add(U'\u2571', true, strokes({{ur, ll}}));
    add(U'\u2572', true, strokes({{ul, lr}}));
    add(U'\u2573', true, strokes({{ur, ll}, {ul, lr}}));
    add(U'\u25E2', true, [](double u, double v) { return u + v >= 1; });
    add(U'\u25E3', true, [](double u, double v) { return v >= u; });
    add(U'\u25E4', true, [](double u, double v) { return u + v <= 1; });
    add(U'\u25E5', true, [](double u, double v) { return v <= u; });

    // Symbols for Legacy Computing: sextants (all but those that are half blocks), smooth
    // mosaics, triangular blocks, one eighth lines, fractional blocks, diagonal lines.
    char32_t ch = 0x1FB00;
    for (unsigned mask = 1; mask < 63; ++mask)
        if (mask != 0x15 && mask != 0x2A) add(ch++, false, sextants(mask));
    for (const Mosaic& m : MOSAICS) add(ch++, false, mosaic(m));
    add(U'\U0001FB68', false, [](double u, double v) { return !left_triangle(u, v); });
    add(U'\U0001FB69', false, [](double u, double v) { return !upper_triangle(u, v); });
    add(U'\U0001FB6A', false, [](double u, double v) { return !right_triangle(u, v); });
    add(U'\U0001FB6B', false, [](double u, double v) { return !lower_triangle(u, v); });
    add(U'\U0001FB6C', false, left_triangle);
    add(U'\U0001FB6D', false, upper_triangle);
    add(U'\U0001FB6E', false, right_triangle);
    add(U'\U0001FB6F', false, lower_triangle);
    for (int n = 2; n <= 7; ++n) // vertical one eighth block-2..7: column n of eight
        add(char32_t(0x1FB70 + n - 2), false,
            [n](double u, double) { return int(u * 8) == n - 1; });
    for (int n = 2; n <= 7; ++n) // horizontal one eighth block-2..7: row n of eight
        add(char32_t(0x1FB76 + n - 2), false,
            [n](double, double v) { return int(v * 8) == n - 1; });
    auto eighth_rows = [](std::initializer_list<int> rows, bool left, bool right) {
        unsigned bits = 0;
        for (int r : rows) bits |= 1u << (r - 1);
        return [=](double u, double v) {
            return ((bits >> int(v * 8)) & 1) || (left && u < 1 / 8.0) || (right && u >= 7 / 8.0);
        };
    };
    add(U'\U0001FB7C', false, eighth_rows({8}, true, false));
    add(U'\U0001FB7D', false, eighth_rows({1}, true, false));
    add(U'\U0001FB7E', false, eighth_rows({1}, false, true));
    add(U'\U0001FB7F', false, eighth_rows({8}, false, true));
    add(U'\U0001FB80', false, eighth_rows({1, 8}, false, false));
    add(U'\U0001FB81', false, eighth_rows({1, 3, 5, 8}, false, false));
    constexpr int FRACTIONS[] = {2, 3, 5, 6, 7}; // eighths: a quarter, three eighths, ...
    for (int i = 0; i < 5; ++i) {
        int k = FRACTIONS[i];
        add(char32_t(0x1FB82 + i), false, [k](double, double v) { return v < k / 8.0; });
    }
    for (int i = 0; i < 5; ++i) {
        int k = FRACTIONS[i];
        add(char32_t(0x1FB87 + i), false, [k](double u, double) { return u >= 1 - k / 8.0; });
    }
    add(U'\U0001FB9A', false,
        [](double u, double v) { return upper_triangle(u, v) || lower_triangle(u, v); });
    add(U'\U0001FB9B', false,
        [](double u, double v) { return left_triangle(u, v) || right_triangle(u, v); });
    const Point uc{0.5, 0}, ml{0, 1}, lc{0.5, 2}, mr{1, 1};
    const std::vector<std::pair<Point, Point>> diagonals[] = {
        // U+1FBA0..U+1FBAE
        {{uc, ml}},
        {{uc, mr}},
        {{ml, lc}},
        {{mr, lc}},
        {{uc, ml}, {ml, lc}},
        {{uc, mr}, {mr, lc}},
        {{ml, lc}, {lc, mr}},
        {{ml, uc}, {uc, mr}},
        {{uc, ml}, {mr, lc}},
        {{uc, mr}, {ml, lc}},
        {{uc, mr}, {mr, lc}, {lc, ml}},
        {{uc, ml}, {ml, lc}, {lc, mr}},
        {{ml, uc}, {uc, mr}, {mr, lc}},
        {{mr, uc}, {uc, ml}, {ml, lc}},
        {{uc, mr}, {mr, lc}, {lc, ml}, {ml, uc}}};
    ch = 0x1FBA0;
    for (const auto& d : diagonals) add(ch++, false, strokes(d));
    return out;
}

bool is_box_drawing(char32_t c) {
    return c >= 0x2500 && c <= 0x257F;
}

// Lines, blocks and the corner triangles continue across a cell; symbols (the card suits, the
// ball, the arrows) stand alone like letters.
bool is_line_or_block(char32_t c) {
    return is_box_drawing(c) || (c >= 0x2580 && c <= 0x259F) || (c >= 0x25E2 && c <= 0x25E5) ||
           (c >= 0x1FB00 && c <= 0x1FBFF);
}

int count_pixels(const uint8_t rows[8], int x, int y0, int h) {
    int n = 0;
    for (int y = y0; y < y0 + h; ++y) n += (rows[y] >> (7 - x)) & 1;
    return n;
}

struct PairTable {
    CellPair pairs[2][128]; // exact, common
    PairTable() {
        for (int code = 0; code < 128; ++code) {
            const uint8_t* rows = &atari_font[code * 8];
            char32_t ch = atascii_unicode[code];
            for (int common = 0; common < 2; ++common) {
                CellPair& p = pairs[common][code];
                switch (atari_glyph_drawing(uint8_t(code))) {
                case GlyphDrawing::Character:
                    p.left.ch = ch;
                    break;
                case GlyphDrawing::BoxLine:
                    p.left.ch = ch;
                    p.right.ch = continuation_column(ch, rows);
                    break;
                case GlyphDrawing::Shape:
                    p.left = best_cell(glyph_half_shape(rows, 0), common != 0);
                    p.right = best_cell(glyph_half_shape(rows, 1), common != 0);
                    break;
                }
            }
        }
    }
};
} // namespace

const std::vector<CellCandidate>& cell_candidates() {
    static const std::vector<CellCandidate> candidates = make_candidates();
    return candidates;
}

CellShape glyph_half_shape(const uint8_t rows[8], int half) {
    CellShape s{};
    constexpr int SX = CELL_SHAPE_W / 4, SY = CELL_SHAPE_H / 8;
    for (int y = 0; y < CELL_SHAPE_H; ++y)
        for (int x = 0; x < CELL_SHAPE_W; ++x)
            if ((rows[y / SY] >> (7 - half * 4 - x / SX)) & 1)
                s[std::size_t(y)] |= uint16_t(0x8000u >> x);
    return s;
}

int shape_distance(const CellShape& a, const CellShape& b) {
    int n = 0;
    for (std::size_t y = 0; y < a.size(); ++y) n += std::popcount(unsigned(a[y] ^ b[y]));
    return n;
}

CellChoice best_cell(const CellShape& target, bool common) {
    constexpr int ALL = CELL_SHAPE_W * CELL_SHAPE_H;
    CellChoice best{U' ', false, ALL + 1};
    for (int swapped = 0; swapped < 2; ++swapped)
        for (const CellCandidate& c : cell_candidates()) {
            if (common && !c.common) continue;
            int d = shape_distance(c.shape, target);
            if (swapped) d = ALL - d;
            if (d < best.distance) best = CellChoice{c.ch, swapped != 0, d};
        }
    return best;
}

const CellPair& atari_cell_pair(uint8_t code, bool common) {
    static const PairTable table;
    return table.pairs[common ? 1 : 0][code & 0x7F];
}

GlyphDrawing atari_glyph_drawing(uint8_t code) {
    char32_t ch = atascii_unicode[code & 0x7F];
    if (!is_line_or_block(ch)) return GlyphDrawing::Character;
    if (is_box_drawing(ch) && ch != U'\u2571' && ch != U'\u2572') return GlyphDrawing::BoxLine;
    return GlyphDrawing::Shape;
}

char32_t continuation_column(char32_t glyph, const uint8_t rows[8]) {
    if (!is_line_or_block(glyph)) return U' ';
    int top = count_pixels(rows, 7, 0, 4), bottom = count_pixels(rows, 7, 4, 4);
    if (top + bottom == 0) return U' ';
    if (top + bottom == 8) return U'\u2588';
    if (is_box_drawing(glyph)) return U'\u2500';
    bool t = top >= 2, b = bottom >= 2;
    if (t && b) return U'\u2588';
    if (t) return U'\u2580';
    if (b) return U'\u2584';
    return U' ';
}
