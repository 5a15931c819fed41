// atascii_put_drawn against atascii_put of the same codes one by one, on two machines from the
// same start: the cursor anywhere, shown or not, a right margin and a scroll region of any
// size, then pieces of codes (the codes that draw as one run on the second machine, the
// others through atascii_put on both). After each piece the two must hold the same cells, row
// ends, cursor, wrap, BIOS cursor, video memory and history of rows scrolled off.
#include "atascii/screen.h"
#include "core/glyphex.h"
#include "display/gfx.h"
#include "fuzz_support.h"
#include "vt100/reset.h"
#include <cstring>
#include <vector>

namespace {
void start(Glyphex& g, const uint8_t* data) {
    gfx_set_mode(g, 4);
    g.term.graphics_screen = 1;
    g.term.right_margin = 39;
    vt_reset(g);
    atascii_clear(g);
    // Some text to scroll away and to stand under the cursor: a heart in every seventh cell.
    for (int r = 0; r < 24; ++r)
        for (int c = 0; c < 40; c += 3) {
            g.term.cursor_row = int16_t(r);
            g.term.cursor_col = int16_t(c);
            atascii_put(g, uint8_t((r * 40 + c) % 7 == 0 ? 0 : 'A' + (r + c) % 26));
        }
    g.term.cursor_row = int16_t(data[0] % 25);
    g.term.cursor_col = int16_t(data[1] % 40);
    g.settings.graphics_cursor = data[2] & 1;
    g.term.right_margin = int16_t(data[2] & 2 ? data[3] % 40 : 39);
    if (data[2] & 4) {
        g.term.scroll_top = int16_t(data[4] % 24);
        g.term.scroll_bottom = int16_t(data[5] % 24);
    }
}

void same(const Glyphex& a, const Glyphex& b) {
    FUZZ_CHECK(std::memcmp(a.atascii.cells, b.atascii.cells, sizeof a.atascii.cells) == 0);
    FUZZ_CHECK(std::memcmp(a.atascii.row_end, b.atascii.row_end, sizeof a.atascii.row_end) == 0);
    FUZZ_CHECK(a.atascii.cursor_shown == b.atascii.cursor_shown);
    FUZZ_CHECK(a.atascii.cursor_shown_row == b.atascii.cursor_shown_row);
    FUZZ_CHECK(a.atascii.cursor_shown_col == b.atascii.cursor_shown_col);
    FUZZ_CHECK(a.atascii.atascii_wrap_pending == b.atascii.atascii_wrap_pending);
    FUZZ_CHECK(a.term.cursor_row == b.term.cursor_row && a.term.cursor_col == b.term.cursor_col);
    FUZZ_CHECK(a.pc.video.cursor_row[0] == b.pc.video.cursor_row[0]);
    FUZZ_CHECK(a.pc.video.cursor_col[0] == b.pc.video.cursor_col[0]);
    FUZZ_CHECK(std::memcmp(a.pc.video.memory, b.pc.video.memory, VIDEO_MEMORY_SIZE) == 0);
    FUZZ_CHECK(a.pc.scrollback.pushed() == b.pc.scrollback.pushed());
    FUZZ_CHECK(a.pc.scrollback.size() == b.pc.scrollback.size());
    for (std::size_t i = 0; i < a.pc.scrollback.size(); ++i) {
        ScrollbackRow x = a.pc.scrollback.row(i), y = b.pc.scrollback.row(i);
        FUZZ_CHECK(x.size == y.size && std::memcmp(x.bytes, y.bytes, x.size) == 0);
    }
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 7) return 0;
    FuzzMachine one, runs;
    start(one.g, data);
    start(runs.g, data);
    same(one.g, runs.g);
    // Each piece: a length byte, then that many codes (a long piece repeats its codes, so that
    // rows and screens of them scroll).
    std::vector<uint8_t> piece;
    for (size_t i = 6; i < size;) {
        std::size_t length = data[i++];
        std::size_t repeat = length >= 0xF0 ? 40 * (length - 0xEF) : 1;
        if (repeat > 1) length = 40;
        piece.assign(data + i, data + std::min(size, i + length));
        i += piece.size();
        std::vector<uint8_t> codes;
        for (std::size_t k = 0; k < repeat; ++k)
            codes.insert(codes.end(), piece.begin(), piece.end());
        for (std::size_t k = 0; k < codes.size();) {
            std::size_t end = k;
            while (end < codes.size() && atascii_code_draws(codes[end])) ++end;
            for (std::size_t j = k; j < end; ++j) atascii_put(one.g, codes[j]);
            atascii_put_drawn(runs.g, codes.data() + k, end - k);
            if (end < codes.size()) {
                atascii_put(one.g, codes[end]);
                atascii_put(runs.g, codes[end]);
                ++end;
            }
            k = end;
        }
        same(one.g, runs.g);
    }
    return 0;
}
