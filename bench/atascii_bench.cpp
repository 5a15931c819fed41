// The cost of the ATASCII screen's drawing: atascii_put on the printable path in characters a
// second (with the cursor shown, and with every line scrolling), and gfx_draw_glyph against
// writing the 16 frame-buffer bytes of a glyph directly. The ratios to the direct writes are
// printed at the end of the run, and the run fails when a character on the printable path costs
// more than PUT_BOUND times writing the bytes of its three glyphs directly (it draws three: the
// cursor off the old cell, the character, the cursor on the new cell).
#include "atascii/screen.h"
#include "bench_reporter.h"
#include "display/gfx.h"
#include "fonts/fonts.h"
#include "pc/pc.h"
#include "shell/atascii_loop.h"
#include <benchmark/benchmark.h>
#include <cstdio>
#include <map>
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
void BM_AtasciiPutCursorShown(benchmark::State& state) {
    Screen s;
    std::size_t i = 0;
    int n = 0;
    for (auto _ : state) {
        atascii_put(s.g, uint8_t(TEXT[i]));
        if (++i == TEXT.size()) i = 0;
        if (++n == 23 * 40) {
            n = 0;
            s.g.term.cursor_row = 0;
            s.g.term.cursor_col = 0;
            cursor_move(s.g, 0, 0);
        }
    }
    benchmark::DoNotOptimize(s.pc.video.memory[0]);
    state.SetItemsProcessed(int64_t(state.iterations()));
}
BENCHMARK(BM_AtasciiPutCursorShown);

// Characters on the bottom row: every 40th scrolls rows 0..23 up.
void BM_AtasciiPutScrolling(benchmark::State& state) {
    Screen s;
    s.g.term.cursor_row = 23;
    cursor_move(s.g, 23, 0);
    std::size_t i = 0;
    for (auto _ : state) {
        atascii_put(s.g, uint8_t(TEXT[i]));
        if (++i == TEXT.size()) i = 0;
    }
    benchmark::DoNotOptimize(s.pc.video.memory[0]);
    state.SetItemsProcessed(int64_t(state.iterations()));
}
BENCHMARK(BM_AtasciiPutScrolling);

// One glyph into each cell in turn, 64 pixel writes each.
void BM_GfxDrawGlyph(benchmark::State& state) {
    Screen s;
    int cell = 0, code = 0;
    for (auto _ : state) {
        int row = cell / 40, col = cell % 40;
        gfx_draw_glyph(s.g, 8 * col, 199 - 8 * row, code, 3, 0, ROP_REPLACE);
        if (++cell == 1000) cell = 0;
        code = (code + 1) & 0x7F;
    }
    benchmark::DoNotOptimize(s.pc.video.memory[0]);
    state.SetItemsProcessed(int64_t(state.iterations()));
}
BENCHMARK(BM_GfxDrawGlyph);

// The same glyphs as their 16 frame-buffer bytes, made beforehand and stored directly.
void BM_GlyphBytesDirect(benchmark::State& state) {
    Screen s;
    static uint8_t bytes[128][16];
    for (int code = 0; code < 128; ++code)
        for (int r = 0; r < 8; ++r) {
            uint16_t word = 0;
            for (int c = 0; c < 8; ++c)
                if (atari_font[code * 8 + r] & (0x80 >> c))
                    word = uint16_t(word | 3 << (14 - 2 * c));
            bytes[code][2 * r] = uint8_t(word >> 8);
            bytes[code][2 * r + 1] = uint8_t(word);
        }
    int cell = 0, code = 0;
    for (auto _ : state) {
        uint8_t* fb = pc_video_memory(s.pc);
        int row = cell / 40, col = cell % 40;
        for (int r = 0; r < 8; ++r) {
            int line = row * 8 + r;
            uint8_t* p = fb + cga_scan_line(line) + col * 2;
            p[0] = bytes[code][2 * r];
            p[1] = bytes[code][2 * r + 1];
        }
        benchmark::ClobberMemory();
        if (++cell == 1000) cell = 0;
        code = (code + 1) & 0x7F;
    }
    state.SetItemsProcessed(int64_t(state.iterations()));
}
BENCHMARK(BM_GlyphBytesDirect);

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    TimesReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    auto& t = reporter.ns_per_iteration;
    if (t.count("BM_AtasciiPutCursorShown") && t.count("BM_AtasciiPutScrolling"))
        std::printf("atascii_put: %.0f characters/s with the cursor shown, %.0f scrolling\n",
                    1e9 / t["BM_AtasciiPutCursorShown"], 1e9 / t["BM_AtasciiPutScrolling"]);
    if (t.count("BM_GfxDrawGlyph") && t.count("BM_GlyphBytesDirect"))
        std::printf("gfx_draw_glyph: %.1f ns, 16 bytes written directly: %.1f ns, ratio %.1f\n",
                    t["BM_GfxDrawGlyph"], t["BM_GlyphBytesDirect"],
                    t["BM_GfxDrawGlyph"] / t["BM_GlyphBytesDirect"]);
    int status = 0;
    if (t.count("BM_AtasciiPutCursorShown") && t.count("BM_GlyphBytesDirect")) {
        double ratio = t["BM_AtasciiPutCursorShown"] / (3 * t["BM_GlyphBytesDirect"]);
        std::printf("atascii_put / its three glyphs' bytes written directly: %.1f (bound %.0f)\n",
                    ratio, PUT_BOUND);
        if (ratio > PUT_BOUND) {
            std::printf("FAIL: the printable path is slower than its bound\n");
            status = 1;
        }
    }
    benchmark::Shutdown();
    return status;
}
