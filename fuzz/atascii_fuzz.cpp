// atascii_put and atascii_put_key over arbitrary codes, from a cursor anywhere it can be, with
// capture on in any translation mode. The cursor must stay on the screen, every row_end inside
// its row, and nothing may be written outside the model or the video memory.
#include "atascii/screen.h"
#include "core/glyphex.h"
#include "display/gfx.h"
#include "fuzz_support.h"
#include "vt100/reset.h"

namespace {
void check(const Glyphex& g) {
    FUZZ_CHECK(g.term.cursor_row >= 0 && g.term.cursor_row <= 24);
    FUZZ_CHECK(g.term.cursor_col >= 0 && g.term.cursor_col <= 39);
    FUZZ_CHECK(g.atascii.cursor_shown_row >= 0 && g.atascii.cursor_shown_row <= 24);
    FUZZ_CHECK(g.atascii.cursor_shown_col >= 0 && g.atascii.cursor_shown_col <= 39);
    for (int16_t end : g.atascii.row_end) FUZZ_CHECK(end >= 0 && end <= 39);
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 3) return 0;
    static FILE* capture = std::fopen("/dev/null", "ab");
    FuzzMachine m;
    Glyphex& g = m.g;
    gfx_set_mode(g, 4);
    g.term.graphics_screen = 1;
    g.term.right_margin = 39;
    vt_reset(g);
    atascii_clear(g);
    // The first bytes: where the cursor starts (row 0..24, column 0..39) and the switches.
    uint8_t flags = data[2];
    g.term.cursor_row = int16_t(data[0] % 25);
    g.term.cursor_col = int16_t(data[1] % 40);
    g.settings.graphics_cursor = flags & 1;
    g.term.inverse = (flags >> 1) & 1;
    g.settings.translation = TranslationMode((flags >> 2) % 3);
    if (flags & 0x10) {
        g.run.capture = capture;
        g.run.capture_on = 1;
    }
    bool by_key = flags & 0x20;
    for (size_t i = 3; i < size; ++i) {
        if (by_key)
            atascii_put_key(g, data[i]);
        else
            atascii_put(g, data[i]);
        check(g);
    }
    g.run.capture = nullptr; // shared across runs; not closed by the record
    g.run.capture_on = 0;
    return 0;
}
