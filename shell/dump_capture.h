#pragma once
// What both emulation loops share: the dump file fed to the screen, the capture file that
// records what is shown, and the delay that paces the dump.
#include "core/glyphex.h"
#include "pc/dos.h"
#include <cstdint>

constexpr int DUMP_NONE = -1;

// How a loop shows that the dump file could not be opened.
using DumpReport = void (*)(Glyphex& g);
// Alt-F5: abandon a running dump, or open dump_name and start one.
void toggle_dump(Glyphex& g, DumpReport report);
// Alt-F6: close the capture file, or open capture_name for appending; the status line follows.
void toggle_capture(Glyphex& g);
// Hand what has been captured so far to the file, so that a crash of the program loses none
// of it. The loops call it when a key poll is empty and no dump is running, and on leaving.
void flush_capture(Glyphex& g);
// The status line drawn again for a capture lost, and the loss forgotten.
void draw_lost_capture(Glyphex& g);
// A capture that went off because its file took no more shows as off on the status line.
// Inline: the loops ask once a step.
inline void show_lost_capture(Glyphex& g) {
    if (g.run.capture_lost == 1) draw_lost_capture(g);
}
// A key that an emulation loop keeps, compared over all 16 bits, and the command it runs.
struct LoopCommand {
    KeyCode key;
    void (*run)(Glyphex&);
};
// The commands that both loops run alike: F2 toggles inverse, F5 and F6 set and clear the tab stop
// at the cursor, F7 holds the screen until a key (handing the capture to its file first, since the
// loop waits with nothing to do), F10 does nothing (the loop ends after the step).
void loop_inverse(Glyphex& g);
void loop_set_tab(Glyphex& g);
void loop_clear_tab(Glyphex& g);
void loop_hold(Glyphex& g);
void loop_menu(Glyphex& g);
// Wait n units of one millisecond on the PC's clock (the front end keeps its turn meanwhile);
// nothing when n or cpu_mhz is 0.
inline void delay_ms(Glyphex& g, uint16_t n) {
    if (n == 0 || g.settings.cpu_mhz == 0) return;
    dos_delay_ms(g.pc, n);
}

// The end of the dump, as read_dump_byte meets it: the stream closed, dump_on 0, DUMP_NONE.
int dump_ended(Glyphex& g);
// The next byte of the dump (0..255), or DUMP_NONE when the file has no byte left, in which
// case it has been closed and dump_on is 0. Only called while dump_on is 1. A read error ends
// the dump the same way as the end of the file: closed, dump_on 0, nothing fed, nothing shown.
// Inline, with the end out of line: the loops read one byte a step.
inline int read_dump_byte(Glyphex& g) {
    if (g.run.dump) {
        int byte = dos_getc(g.pc, g.run.dump);
        if (byte != EOF) return byte;
    }
    return dump_ended(g);
}
