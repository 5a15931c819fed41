#include "frontends/common/glyph_reader.h"
#include "fonts/fonts.h"
#include <array>
#include <unordered_map>

namespace {
uint64_t pack(const uint8_t* rows) {
    uint64_t v = 0;
    for (int i = 0; i < 8; ++i) v = (v << 8) | rows[i];
    return v;
}

struct GlyphIndex {
    std::unordered_map<uint64_t, uint8_t> atari, pc;
    GlyphIndex() {
        // The first glyph with a shape wins, so a shape that two codes share reads as the
        // lower code.
        for (int c = 127; c >= 0; --c) atari[pack(&atari_font[c * 8])] = uint8_t(c);
        for (int c = 255; c >= 0; --c) pc[pack(&pc_font_8x8[c * 8])] = uint8_t(c);
    }
};
const GlyphIndex& glyph_index() {
    static const GlyphIndex index;
    return index;
}

bool lookup(const std::unordered_map<uint64_t, uint8_t>& map, uint64_t shape, uint8_t& code) {
    auto it = map.find(shape);
    if (it == map.end()) return false;
    code = it->second;
    return true;
}
} // namespace

CellReading read_mode4_cell(const VideoAdapter& v, int row, int col) {
    CellReading r;
    uint8_t pixels[8][8];
    int count[4] = {};
    for (int y = 0; y < 8; ++y) {
        int s = row * 8 + y;
        const uint8_t* line = v.memory + cga_scan_line(s) + col * 2;
        for (int x = 0; x < 8; ++x) {
            uint8_t p = (line[x / 4] >> (6 - 2 * (x % 4))) & 3;
            pixels[y][x] = p;
            ++count[p];
        }
    }
    // a is the most common colour of the cell, b the next one (a again when there is one).
    int colors = 0;
    uint8_t a = 0, b = 0;
    for (int c = 0; c < 4; ++c) {
        if (!count[c]) continue;
        ++colors;
        if (count[c] > count[a]) a = uint8_t(c);
    }
    b = a;
    for (int c = 0; c < 4; ++c)
        if (c != a && count[c] && (b == a || count[c] > count[b])) b = uint8_t(c);
    uint8_t mask_b[8];
    for (int y = 0; y < 8; ++y) {
        uint8_t bits = 0;
        for (int x = 0; x < 8; ++x)
            if (pixels[y][x] != a) bits |= uint8_t(0x80 >> x);
        mask_b[y] = bits;
    }
    if (colors > 2) {
        for (int y = 0; y < 8; ++y) r.rows[y] = mask_b[y];
        r.set_color = b;
        r.clear_color = a;
        r.two_colors = false;
        return r;
    }
    const GlyphIndex& index = glyph_index();
    uint64_t shape_b = pack(mask_b), shape_a = ~shape_b;
    // Try the reading in which the brighter colour index is the set one first: characters are
    // drawn in colour 3 on colour 0, inverse ones the other way round.
    uint8_t hi = a > b ? a : b, lo = a > b ? b : a;
    uint64_t shape_hi = hi == b ? shape_b : shape_a;
    if (colors == 1) {
        hi = lo = a;
        shape_hi = 0;
    }
    struct Try {
        const std::unordered_map<uint64_t, uint8_t>* map;
        CellReading::Kind kind;
        uint64_t shape;
        uint8_t set, clear;
    };
    const Try tries[] = {{&index.atari, CellReading::Atari, shape_hi, hi, lo},
                         {&index.atari, CellReading::Atari, ~shape_hi, lo, hi},
                         {&index.pc, CellReading::Pc, shape_hi, hi, lo},
                         {&index.pc, CellReading::Pc, ~shape_hi, lo, hi}};
    for (const Try& t : tries) {
        uint8_t code;
        if (!lookup(*t.map, t.shape, code)) continue;
        r.kind = t.kind;
        r.code = code;
        r.set_color = t.set;
        r.clear_color = t.clear;
        r.inverse = t.kind == CellReading::Atari && t.set < t.clear;
        // A cell of one colour reads as a blank: inverse when it is colour 3.
        if (colors == 1) r.inverse = t.kind == CellReading::Atari && a == 3;
        for (int y = 0; y < 8; ++y) r.rows[y] = uint8_t(t.shape >> (56 - 8 * y));
        return r;
    }
    for (int y = 0; y < 8; ++y) r.rows[y] = uint8_t(shape_hi >> (56 - 8 * y));
    r.set_color = hi;
    r.clear_color = lo;
    return r;
}

char32_t reading_unicode(const CellReading& r) {
    switch (r.kind) {
    case CellReading::Atari:
        return atascii_unicode[r.code & 0x7F];
    case CellReading::Pc:
        return r.code == 0 ? U' ' : cp437_unicode[r.code];
    default:
        return U'?';
    }
}
