// The cost of the ATASCII screen's drawing: atascii_put on the printable path (with the cursor
// shown, and with every line scrolling) and gfx_draw_glyph, against writing the 16
// frame-buffer bytes of a glyph directly. Fails (exit status 1) when a character on the
// printable path costs more than PUT_BOUND times writing the bytes of its three glyphs
// directly (it draws three: the cursor off the old cell, the character, the cursor on the new
// cell). Each cost is the processor time of an iteration in a batch (paired.h).
#include "atascii/screen.h"
#include "display/gfx.h"
#include "fonts/fonts.h"
#include "paired.h"
#include "pc/pc.h"
#include "shell/atascii_loop.h"
#include <cstdio>
#include <string>

namespace {
// The printable path measured 19 to 22 times the direct writes of its three glyphs on the
// machine the bound was set on; the bound leaves room for a loaded machine and still catches a
// path that has become much slower.
constexpr double PUT_BOUND = 50.0;

struct NoKeys : Frontend {
    void poll(Pc&, bool) override {}
    void wait_key(Pc&) override {}
    void delay(Pc& pc, uint32_t ms) override { pc.clock_ms += ms; }
    int run_child(Pc&, const std::vector<std::string>&) override { return -1; }
};

// The ATASCII screen up as the emulation loop has it.
struct Screen {
    NoKeys fe;
    Pc pc;
    Glyphex g{pc};
    Screen() {
        pc.frontend = &fe;
        gfx_set_mode(g, 4); // as at start-up
        atascii_clear(g);
        gfx_set_mode(g, 2);
        atascii_screen_set_up(g);
    }
};

// Printable codes only: letters, digits, graphics characters and inverse ones.
const std::string TEXT = [] {
    std::string s;
    for (int c = 0x20; c < 0x7D; ++c) s += char(c);
    for (int c = 0x00; c < 0x1C; ++c) s += char(c);
    for (int c = 0xA0; c < 0xFD; ++c) s += char(c);
    return s;
}();

// Characters on rows 0..22, back home before the screen would scroll.
struct PutCursorShown {
    Screen s;
    std::size_t i = 0;
    int n = 0;
    void operator()(std::size_t count) {
        for (; count > 0; --count) {
            atascii_put(s.g, uint8_t(TEXT[i]));
            if (++i == TEXT.size()) i = 0;
            if (++n == 23 * 40) {
                n = 0;
                s.g.term.cursor_row = 0;
                s.g.term.cursor_col = 0;
                cursor_move(s.g, 0, 0);
            }
        }
        paired::keep(s.pc.video.memory[0]);
    }
};

// Characters on the bottom row: every 40th scrolls rows 0..23 up.
struct PutScrolling {
    Screen s;
    std::size_t i = 0;
    PutScrolling() {
        s.g.term.cursor_row = 23;
        cursor_move(s.g, 23, 0);
    }
    void operator()(std::size_t count) {
        for (; count > 0; --count) {
            atascii_put(s.g, uint8_t(TEXT[i]));
            if (++i == TEXT.size()) i = 0;
        }
        paired::keep(s.pc.video.memory[0]);
    }
};

// One glyph into each cell in turn.
struct DrawGlyph {
    Screen s;
    int cell = 0, code = 0;
    void operator()(std::size_t count) {
        for (; count > 0; --count) {
            int row = cell / 40, col = cell % 40;
            gfx_draw_glyph(s.g, 8 * col, 199 - 8 * row, code, 3, 0, ROP_REPLACE);
            if (++cell == 1000) cell = 0;
            code = (code + 1) & 0x7F;
        }
        paired::keep(s.pc.video.memory[0]);
    }
};

// The same glyphs as their 16 frame-buffer bytes, made beforehand and stored directly.
struct GlyphBytesDirect {
    Screen s;
    uint8_t bytes[128][16];
    int cell = 0, code = 0;
    GlyphBytesDirect() {
        for (int c = 0; c < 128; ++c)
            for (int r = 0; r < 8; ++r) {
                uint16_t word = 0;
                for (int x = 0; x < 8; ++x)
                    if (atari_font[c * 8 + r] & (0x80 >> x))
                        word = uint16_t(word | 3 << (14 - 2 * x));
                bytes[c][2 * r] = uint8_t(word >> 8);
                bytes[c][2 * r + 1] = uint8_t(word);
            }
    }
    void operator()(std::size_t count) {
        uint8_t* fb = pc_video_memory(s.pc);
        for (; count > 0; --count) {
            int row = cell / 40, col = cell % 40;
            for (int r = 0; r < 8; ++r) {
                uint8_t* p = fb + cga_scan_line(row * 8 + r) + col * 2;
                p[0] = bytes[code][2 * r];
                p[1] = bytes[code][2 * r + 1];
            }
            paired::clobber();
            if (++cell == 1000) cell = 0;
            code = (code + 1) & 0x7F;
        }
    }
};

// A batch of one of the above, made once and kept for every round.
template <class Body> std::function<double()> batches() {
    auto body = std::make_shared<Body>();
    return paired::per_iteration([body](std::size_t n) { (*body)(n); });
}
} // namespace

int main() {
    const paired::Rounds rounds{5, 21};
    auto direct = batches<GlyphBytesDirect>();
    paired::Side three_glyphs{"three glyphs' bytes written directly", [&] { return 3 * direct(); }};
    paired::Result put = paired::compare(
        {"atascii_put with the cursor shown", paired::Bound::at_most(PUT_BOUND), rounds, "ns"},
        paired::Ratio::Cost, {"atascii_put", batches<PutCursorShown>()}, three_glyphs);
    paired::compare({"gfx_draw_glyph of a cell", paired::Bound::none(), rounds, "ns"},
                    paired::Ratio::Cost, {"gfx_draw_glyph", batches<DrawGlyph>()},
                    {"its 16 bytes written directly", direct});
    paired::Result scrolling = paired::repeat(
        {"atascii_put on the bottom row, ns a character", paired::Bound::none(), rounds, "ns"},
        batches<PutScrolling>());
    std::printf("atascii_put: %.0f characters/s with the cursor shown, %.0f scrolling\n",
                1e9 / paired::median(put.subject), 1e9 / scrolling.median);
    return put.held ? 0 : 1;
}
