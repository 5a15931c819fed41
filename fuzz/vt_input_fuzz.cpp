// vt_input over arbitrary bytes, with whatever modes the bytes themselves switch on, capture
// on. The cursor stays on the screen, the scroll region inside rows 0..23, the parser back in
// ground after every CAN, and nothing is written outside the video memory (which lives in an
// allocation of its own, so the address checker sees any write past it).
#include "core/glyphex.h"
#include "display/text_console.h"
#include "fuzz_support.h"
#include "pc/video_bios.h"
#include "vt100/input.h"
#include "vt100/reset.h"
#include "vt100/state.h"

namespace {
void check(const Glyphex& g, const Pc& pc) {
    FUZZ_CHECK(g.term.cursor_col >= 0 && g.term.cursor_col <= 79);
    // Row 24 only for the moment between an auto-wrap on the bottom row and the next byte.
    FUZZ_CHECK(g.term.cursor_row >= 0 && g.term.cursor_row <= 24);
    FUZZ_CHECK(g.term.scroll_top >= 0 && g.term.scroll_top <= g.term.scroll_bottom);
    FUZZ_CHECK(g.term.scroll_bottom <= 23);
    FUZZ_CHECK(g.vt.param_index >= 0 && g.vt.param_index <= VT_PARAMS);
    FUZZ_CHECK(pc.video.cursor_row[0] <= 24 && pc.video.cursor_col[0] <= 79);
    FUZZ_CHECK(pc.video.mode == 3);
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static FILE* capture = std::fopen("/dev/null", "ab");
    FuzzMachine m;
    Glyphex& g = m.g;
    read_video_state(g);
    vt_startup(g);
    vt_reset(g);
    g.run.capture = capture;
    g.run.capture_on = 1;
    for (size_t i = 0; i < size; ++i) {
        vt_input(g, data[i]);
        check(g, m.pc);
        if (data[i] == 0x18) FUZZ_CHECK(g.vt.parser_state == VT_GROUND);
    }
    g.run.capture = nullptr; // shared across runs; not closed by the record
    g.run.capture_on = 0;
    return 0;
}
