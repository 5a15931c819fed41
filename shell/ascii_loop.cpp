// The ASCII emulation loop: the VT100 screen on the 80x25 text screen, fed one dump byte and
// one key per step until F10.
#include "shell/ascii_loop.h"
#include "atascii/screen.h"
#include "display/gfx.h"
#include "display/text_console.h"
#include "pc/dos.h"
#include "pc/keyboard_bios.h"
#include "shell/dump_capture.h"
#include "shell/host_line.h"
#include "shell/key_reader.h"
#include "vt100/encode.h"
#include "vt100/reset.h"
#include <cstdio>

namespace {

void home(Glyphex& g) {
    move_cursor(g, 0, 0);
}

void report_dump_failure(Glyphex& g) {
    dos_write(g.pc, "could not open dump file\n");
}

// The commands of the key step; every other key is encoded.
// Only the flag: the menu shows it; the VT100 screen has no block cursor.
void command_cursor(Glyphex& g) {
    toggle_flag(g.settings.graphics_cursor);
}
void command_reset(Glyphex& g) {
    vt_reset(g);
    clear_screen(g);
    draw_status_line(g);
    home(g);
}
void command_dump(Glyphex& g) {
    toggle_dump(g, report_dump_failure);
}

constexpr LoopCommand LOOP_COMMANDS[] = {
    {KEY_F2, loop_inverse},      {KEY_F3, command_cursor},   {KEY_F5, loop_set_tab},
    {KEY_F6, loop_clear_tab},    {KEY_F7, loop_hold},        {KEY_F10, loop_menu},
    {KEY_ALT_F4, command_reset}, {KEY_ALT_F5, command_dump}, {KEY_ALT_F6, toggle_capture},
};

// One dump byte, whatever the translation: bit 7 goes into the inverse flag, the rest is fed
// as a typed key.
void dump_step(Glyphex& g) {
    int byte = read_dump_byte(g);
    if (byte == DUMP_NONE) return;
    g.term.inverse = byte > 127 ? 1 : 0;
    encode_key_to_screen(g, KeyCode(byte & 0x7F));
    delay_ms(g, g.settings.dump_delay_ms);
    pc_pace_byte(g.pc);
}

// A dump that plays with nothing to look after between its bytes: no capture, no line and no
// byte from one, the port on the screen, no delay and no pace. Only a key's command or the
// front end's turn (which may open a line) can change that.
bool dump_plays_alone(const Glyphex& g) {
    return g.run.dump_on == 1 && g.run.capture_on != 1 && g.run.capture_lost != 1 &&
           !g.pc.serial.line && !serial_has_input(g.pc) && g.vt.port.to == VtPortTo::Screen &&
           (g.settings.dump_delay_ms == 0 || g.settings.cpu_mhz == 0) && g.pc.baud == 0;
}

// One dump byte of the loop's step while the dump plays alone.
inline void dump_byte_alone(Glyphex& g, VtRun& run, int byte) {
    g.term.inverse = byte > 127 ? 1 : 0;
    uint8_t k = uint8_t(byte & 0x7F);
    if (key_has_own_encoding(k)) { // Backspace
        run.room = 0;
        encode_key_to_screen(g, KeyCode(k));
    } else { // the port is on the screen
        vt_input_in_run(g, run, k);
    }
}

// The loop's steps while the dump plays alone: each one dump byte, then one key poll, as in the
// loop, the tests that only a key can change made once. Returns the last poll's key: a key,
// or none when the dump has ended or a line has bytes for the screen; the loop ends that step.
// A line that a turn opens changes nothing here before its first byte, in the loop's step
// either. While the front end's coming polls are quiet, as many bytes as there are quiet polls
// are taken one after another, their polls counted as done: a key, the end of the dump or a
// line's byte can only come at a poll that is not quiet.
KeyCode play_dump_alone(Glyphex& g) {
    VtRun run; // the key polls between the bytes only read the screen
    for (;;) {
        uint64_t quiet = bios_quiet_polls(g.pc);
        if (quiet >= 2 && g.run.dump) {
            FILE* dump = g.run.dump;
            uint64_t n = 0;
            for (int byte; n < quiet && (byte = getc_unlocked(dump)) != EOF; ++n)
                dump_byte_alone(g, run, byte); // EOF: the next step meets the end again
            if (n > 0) {
                g.pc.activity += n; // a read each, as dos_getc counts them
                bios_skip_polls(g.pc, n);
                continue;
            }
        }
        int byte = read_dump_byte(g);
        if (byte != DUMP_NONE) dump_byte_alone(g, run, byte);
        KeyCode key = read_key(g);
        if (key != KEY_NONE || g.run.dump_on != 1 || serial_has_input(g.pc)) return key;
    }
}

// A line's bytes with nothing else to look after between them: no dump, no capture, no pace,
// the line open and the port on it. Only a key's command or the front end's turn (which may
// close the line) can change that.
bool line_plays_alone(const Glyphex& g) {
    return g.run.dump_on != 1 && g.run.capture_on != 1 && g.run.capture_lost != 1 &&
           g.pc.baud == 0 && serial_has_input(g.pc) && serial_line_open(g.pc) &&
           g.vt.port.to == VtPortTo::Line;
}

// The loop's steps while the line plays alone: each one byte of the line, then one key poll,
// as in the loop. Returns the last poll's key: a key, or none when the line has no byte left
// or has closed; the loop ends that step.
// While the polls are quiet (the line's service idle, the front end's promise), the bytes are
// taken one after another as above; a byte that gives the host an answer ends the run, and
// the poll after it is the loop's.
KeyCode play_line_alone(Glyphex& g) {
    VtRun run; // the key polls between the bytes only read the screen
    const SerialPort& port = g.pc.serial;
    for (;;) {
        uint64_t quiet = bios_quiet_polls(g.pc);
        if (quiet >= 2) {
            uint64_t n = 0;
            bool answered = false;
            while (n < quiet && !answered) {
                int byte = serial_receive(g.pc); // the quiet polls leave bytes waiting
                if (byte < 0) break;
                vt_input_in_run(g, run, uint8_t(byte));
                ++n;
                answered = !port.to_send.empty();
            }
            bios_skip_polls(g.pc, answered ? n - 1 : n);
            if (!answered && n > 0) continue;
        } else {
            int byte = serial_receive(g.pc);
            if (byte >= 0) vt_input_in_run(g, run, uint8_t(byte));
        }
        KeyCode key = read_key(g);
        if (key != KEY_NONE || !serial_has_input(g.pc) || !serial_line_open(g.pc) ||
            g.vt.port.to != VtPortTo::Line)
            return key;
    }
}

void key_step(Glyphex& g, KeyCode key) {
    if (key == KEY_NONE) return;
    for (const LoopCommand& command : LOOP_COMMANDS)
        if (command.key == key) {
            command.run(g);
            return;
        }
    ascii_key(g, key);
}

} // namespace

void ascii_emulation_loop(Glyphex& g) {
    // What is typed here is text for the screen or the host: a paste may type it.
    KeyboardUseScope text(g.pc, KeyboardUse::Text);
    vt_reset(g);
    gfx_set_colors(g, 1, 7);
    clear_screen(g);
    draw_status_line(g);
    home(g);
    line_enter_ascii(g);
    for (;;) {
        show_lost_capture(g);
        KeyCode key;
        if (dump_plays_alone(g)) {
            key = play_dump_alone(g);
        } else if (line_plays_alone(g)) {
            key = play_line_alone(g);
        } else {
            if (g.run.dump_on == 1) dump_step(g);
            if (serial_has_input(g.pc)) ascii_line_step(g);
            key = read_key(g);
        }
        // Idle: nothing is lost.
        if (key == KEY_NONE && g.run.dump_on != 1 && !serial_has_input(g.pc)) flush_capture(g);
        key_step(g, key);
        if (key == KEY_F10) break;
    }
    flush_capture(g);
}
