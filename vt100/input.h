#pragma once
// The one entry point of the VT100 screen: every byte that reaches the terminal goes through
// vt_input, whether it comes from a typed key, a dump file or a reply.
//
// vt_input is re-entered on purpose: without a host, the status and identity replies (DSR,
// DA, ESC Z) are fed back into it from inside the control function that the parser called for
// the asking sequence (see vt100/control.cpp and vt100/port.h). The parser leaves its state as
// it is until that function returns, so the reply's ESC ends the asking sequence and the rest
// shows as text.
#include "core/glyphex.h"
#include "display/text_console.h"
#include "vt100/state.h"
#include <cstdint>

// Capture the byte, then run it through the escape-sequence state machine: every case but the
// one below (out of line).
void vt_input_general(Glyphex& g, uint8_t byte);
// Capture the byte, then run it through the escape-sequence state machine. Inline for the
// common case: a shown character with no capture, no wrap or scroll put off and room after it
// on its row; it makes the tests that the general path would make on its way to the same
// write, and only those.
inline void vt_input(Glyphex& g, uint8_t byte) {
    const Vt100State& vt = g.vt;
    TerminalState& t = g.term;
    if (g.run.capture_on != 1 && vt.parser_state == VT_GROUND && byte >= 32 && byte != 127 &&
        vt.wrap_pending != 1 && t.cursor_row <= t.scroll_bottom && t.cursor_col < t.right_margin &&
        write_char_within_row(g, g.console.text_attribute, byte)) {
        ++t.cursor_col;
        return;
    }
    vt_input_general(g, byte);
}
// A run of shown characters on one row, for a feeder that between its bytes lets nothing but
// vt_input change the record (a dump playing with nothing else to do, whose key polls only read
// the screen). After a byte that might start one, vt_run_start measures how many characters
// the inline path of vt_input would take from here on this row with everything as it is; each
// of them is then written as that path writes it (the cell, the BIOS cursor, the adapter's
// count of changes, the terminal's column) without its tests. Anything else that touches the
// adapter changes its count of changes, which ends the run; any other byte ends it too.
struct VtRun {
    uint8_t* cell = nullptr;     // the next character's cell
    uint8_t* bios_col = nullptr; // the column of the display page's BIOS cursor
    uint64_t generation = 0;     // the adapter's count of changes after the run's last write
    int room = 0;                // the characters the run may still take
};
// Out of line: the tests of the inline path, once for the run.
void vt_run_start(Glyphex& g, VtRun& run);
// vt_input for the feeder of a run.
inline void vt_input_in_run(Glyphex& g, VtRun& run, uint8_t byte) {
    VideoAdapter& v = g.pc.video;
    if (run.room > 0 && byte >= 32 && byte != 127 && v.generation == run.generation) {
        uint8_t* p = run.cell;
        p[0] = byte;
        p[1] = g.console.text_attribute;
        run.cell = p + 2;
        --run.room;
        ++*run.bios_col;
        run.generation = v.generation += 2;
        ++g.term.cursor_col;
        return;
    }
    vt_input(g, byte);
    // A run starts after a character, or after a sequence's final byte: a line's end or a
    // control byte is mostly followed by another (CR LF) before the row's text.
    if (byte >= 32)
        vt_run_start(g, run);
    else
        run.room = 0;
}
// A byte outside a sequence: BEL, HT, or shown by vt_put_char.
void vt_ground_byte(Glyphex& g, uint8_t byte);
// Show a byte: pending wrap, scroll below the region, LF/VT/FF, CR, or a character.
void vt_put_char(Glyphex& g, uint8_t byte);
