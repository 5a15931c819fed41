// The ASCII emulation loop: the VT100 screen on the 80x25 text screen, fed one dump byte and
// one key per step until F10.
#include "shell/ascii_loop.h"
#include "atascii/screen.h"
#include "display/gfx.h"
#include "display/text_console.h"
#include "pc/dos.h"
#include "shell/dump_capture.h"
#include "shell/key_reader.h"
#include "vt100/encode.h"
#include "vt100/reset.h"

namespace {

using LoopCommand = void (*)(Glyphex& g);

void home(Glyphex& g) {
    g.term.cursor_row = 0;
    g.term.cursor_col = 0;
    set_bios_cursor(g, 0, 0);
}

void report_dump_failure(Glyphex& g) {
    dos_write(g.pc, "could not open dump file\n");
}

void toggle_inverse(Glyphex& g) {
    toggle_flag(g.term.inverse);
}
// Only the flag: the menu shows it; the VT100 screen has no block cursor.
void toggle_graphics_cursor(Glyphex& g) {
    toggle_flag(g.settings.graphics_cursor);
}
void set_tab_stop(Glyphex& g) {
    set_tab_stop_at_cursor(g.term, 1);
}
void clear_tab_stop(Glyphex& g) {
    set_tab_stop_at_cursor(g.term, 0);
}
void hold_screen(Glyphex& g) {
    wait_key(g);
}
void leave(Glyphex&) {}
void reset_screen(Glyphex& g) {
    vt_reset(g);
    clear_screen(g);
    draw_status_line(g);
    home(g);
}
void dump_command(Glyphex& g) {
    toggle_dump(g, report_dump_failure);
}
void capture_command(Glyphex& g) {
    toggle_capture(g);
}

// The keys that the loop keeps, compared as whole 16-bit codes; every other key is encoded.
struct LoopKey {
    KeyCode key;
    LoopCommand command;
};
constexpr LoopKey LOOP_KEYS[] = {
    {KEY_F2, toggle_inverse},      {KEY_F3, toggle_graphics_cursor},
    {KEY_F5, set_tab_stop},        {KEY_F6, clear_tab_stop},
    {KEY_F7, hold_screen},         {KEY_F10, leave},
    {KEY_ALT_F4, reset_screen},    {KEY_ALT_F5, dump_command},
    {KEY_ALT_F6, capture_command},
};

// One dump byte, whatever the translation: bit 7 goes into the inverse flag, the rest is fed
// as a typed key.
void dump_step(Glyphex& g) {
    int byte = read_dump_byte(g);
    if (byte == DUMP_NONE) return;
    g.term.inverse = byte > 127 ? 1 : 0;
    encode_key(g, KeyCode(byte & 0x7F));
    delay_ms(g, g.settings.dump_delay_ms);
}

void key_step(Glyphex& g, KeyCode key) {
    if (key == KEY_NONE) return;
    for (const LoopKey& k : LOOP_KEYS)
        if (k.key == key) {
            k.command(g);
            return;
        }
    encode_key(g, key);
}

} // namespace

void ascii_emulation_loop(Glyphex& g) {
    vt_reset(g);
    gfx_set_colors(g, 1, 7);
    clear_screen(g);
    draw_status_line(g);
    home(g);
    for (;;) {
        if (g.run.dump_on == 1) dump_step(g);
        KeyCode key = read_key(g);
        if (key == KEY_NONE && g.run.dump_on != 1) flush_capture(g); // idle: nothing is lost
        key_step(g, key);
        if (key == KEY_F10) break;
    }
    flush_capture(g);
}
