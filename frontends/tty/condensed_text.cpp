#include "frontends/tty/condensed_text.h"
#include "fonts/fonts.h"
#include <algorithm>
#include <unordered_map>

namespace {
constexpr int WIDTH = 320;
constexpr int PITCH = 6; // the distance of two glyphs of the lettering
constexpr int GLYPH = 8;
constexpr int FIRST_CODE = 0x21, LAST_CODE = 0x7E;

// Column i of a glyph, bit y for its row y.
uint8_t glyph_column(int code, int i) {
    uint8_t bits = 0;
    for (int y = 0; y < 8; ++y)
        if (atari_font[code * 8 + y] & (0x80 >> i)) bits |= uint8_t(1 << y);
    return bits;
}

uint64_t pack(const uint8_t* columns, int n) {
    uint64_t v = 0;
    for (int i = 0; i < n; ++i) v = (v << 8) | columns[i];
    return v;
}

// The glyphs by the columns that show of them: the first six of one that another follows, all
// eight of the last. Where two glyphs share those columns, the lower code is taken.
struct ColumnIndex {
    std::unordered_map<uint64_t, uint8_t> covered, whole;
    ColumnIndex() {
        for (int c = LAST_CODE; c >= FIRST_CODE; --c) {
            uint8_t columns[GLYPH];
            for (int i = 0; i < GLYPH; ++i) columns[i] = glyph_column(c, i);
            covered[pack(columns, PITCH)] = uint8_t(c);
            whole[pack(columns, GLYPH)] = uint8_t(c);
        }
    }
};
const ColumnIndex& column_index() {
    static const ColumnIndex index;
    return index;
}
} // namespace

bool read_condensed_row(const VideoAdapter& v, int row, CondensedRow& out) {
    out = CondensedRow{};
    if (row < 0 || row >= 25) return false;
    uint8_t pixel[8][WIDTH];
    int cell_count[40][4] = {};
    int count[4] = {};
    for (int y = 0; y < 8; ++y) {
        int s = row * 8 + y;
        const uint8_t* line = v.memory + (s & 1) * 0x2000 + (s >> 1) * 80;
        for (int x = 0; x < WIDTH; ++x) {
            uint8_t p = (line[x / 4] >> (6 - 2 * (x % 4))) & 3;
            pixel[y][x] = p;
            ++count[p];
            ++cell_count[x / 8][p];
        }
    }
    // The bar is the row's most common colour; the ink the most common other one in the cells
    // that show the bar.
    int bar = int(std::max_element(count, count + 4) - count);
    int ink_count[4] = {};
    for (const auto& cell : cell_count)
        if (cell[bar] > 0)
            for (int c = 0; c < 4; ++c)
                if (c != bar) ink_count[c] += cell[c];
    int ink = bar == 0 ? 1 : 0;
    for (int c = 0; c < 4; ++c)
        if (c != bar && ink_count[c] > ink_count[ink]) ink = c;
    if (ink_count[ink] == 0) return false;

    bool usable[WIDTH];
    uint8_t column[WIDTH];
    for (int x = 0; x < WIDTH; ++x) {
        const int* cell = cell_count[x / 8];
        usable[x] = cell[bar] > 0 && cell[bar] + cell[ink] == 64;
        uint8_t bits = 0;
        for (int y = 0; y < 8; ++y)
            if (pixel[y][x] == ink) bits |= uint8_t(1 << y);
        column[x] = bits;
    }

    const ColumnIndex& index = column_index();
    auto glyph_at = [&](int x, int n) {
        if (x < 0 || x + n > WIDTH) return -1;
        for (int i = 0; i < n; ++i)
            if (!usable[x + i]) return -1;
        const auto& map = n == GLYPH ? index.whole : index.covered;
        auto it = map.find(pack(column + x, n));
        return it == map.end() ? -1 : int(it->second);
    };
    auto blank_at = [&](int x) {
        if (x + PITCH > WIDTH) return false;
        for (int i = 0; i < PITCH; ++i)
            if (!usable[x + i] || column[x + i] != 0) return false;
        return true;
    };

    bool explained[WIDTH] = {};
    for (int x = 0; x + PITCH <= WIDTH;) {
        int code = glyph_at(x, PITCH);
        if (code < 0) {
            ++x;
            continue;
        }
        CondensedRun run{x, std::string(1, char(code))};
        int next = x + PITCH;
        for (;;) {
            int c = glyph_at(next, PITCH);
            if (c < 0 && blank_at(next) && glyph_at(next + PITCH, PITCH) >= 0) c = ' ';
            if (c < 0) break;
            run.text += char(c);
            next += PITCH;
        }
        // The last glyph shows all its columns, unless a space followed it (which shows as
        // nothing but covers them).
        int last = next - PITCH;
        int whole = glyph_at(last, GLYPH);
        if (whole >= 0) run.text.back() = char(whole);
        // The run drawn again as it is drawn, each glyph over the one before, must give the
        // pixels; else it was a chance likeness and the search goes on one pixel further.
        int end = std::min(last + (whole >= 0 ? GLYPH : PITCH), WIDTH);
        uint8_t drawn[WIDTH] = {};
        for (std::size_t k = 0; k < run.text.size(); ++k)
            for (int i = 0; i < GLYPH; ++i) {
                int at = x + PITCH * int(k) + i;
                if (at < end) drawn[at] = glyph_column(uint8_t(run.text[k]), i);
            }
        bool same = true;
        for (int at = x; at < end && same; ++at) same = !usable[at] || drawn[at] == column[at];
        if (!same) {
            ++x;
            continue;
        }
        for (int at = x; at < end; ++at) explained[at] = true;
        // A glyph before the run that a cell of something else (the cursor) partly covers
        // shows only in part; those columns are its.
        bool cut = false;
        for (int at = x - PITCH; at < x; ++at) cut = cut || at < 0 || !usable[at];
        if (cut)
            for (int at = std::max(x - PITCH, 0); at < x; ++at) explained[at] = true;
        out.runs.push_back(run);
        x = end;
    }
    if (out.runs.empty()) return false;
    for (int x = 0; x < WIDTH; ++x)
        if (usable[x] && !explained[x] && column[x] != 0) return false;
    out.ink = uint8_t(ink);
    out.bar = uint8_t(bar);
    for (int c = 0; c < 40; ++c) out.lettering[std::size_t(c)] = usable[c * 8];
    return true;
}
