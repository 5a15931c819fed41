// The host line's share of both emulation loops.
#include "shell/host_line.h"
#include "atascii/screen.h"
#include "pc/keyboard_bios.h"
#include "pc/pc.h"
#include "vt100/encode.h"
#include "vt100/input.h"
#include "vt100/port.h"

namespace {
constexpr uint8_t LINE_FEED = 10;
constexpr uint8_t CARRIAGE_RETURN = 13;
constexpr uint8_t F10_SCAN = 0x44;
// While typing waits and keys wait in the buffer, the line is looked at this often (ms).
constexpr int HELD_LOOK_MS = 1;
// Bytes from the host shown between two turns of the front end while typing waits.
constexpr int HELD_BYTES_PER_TURN = 256;

// F10 waits in the keyboard buffer: the loop's way back to the menu.
bool f10_waiting(const Pc& pc) {
    const KeyboardBuffer& k = pc.keyboard;
    for (int i = 0; i < k.count; ++i) {
        int at = (k.head + i) % KEYBOARD_BUFFER_KEYS;
        if (k.chars[at] == 0 && k.scans[at] == F10_SCAN) return true;
    }
    return false;
}

// A key for the host while the port is full (the host does not read): typing is held back
// until the host takes bytes again. Meanwhile the line is serviced and what the host sends is
// shown (a host that writes before it reads would otherwise never read), and the front end
// has its turns; the keys typed meanwhile wait in the keyboard buffer. F10 in the buffer (to
// leave the loop) or a full buffer ends the wait at once, and the key goes into the port over
// its limit; nothing typed is dropped. False when the line has closed meanwhile.
bool hold_typing(Glyphex& g, void (*show)(Glyphex&)) {
    Pc& pc = g.pc;
    while (serial_line_open(pc) && !serial_send_room(pc)) {
        if (!pc.serial.held_reported) {
            pc.serial.held_reported = true;
            pc_notice(pc, "line: the host does not read: typing waits until it does (F10 "
                          "leaves the loop)");
        }
        if (f10_waiting(pc) || pc.keyboard.count == KEYBOARD_BUFFER_KEYS) break;
        for (int i = 0; i < HELD_BYTES_PER_TURN && serial_has_input(pc); ++i) show(g);
        bool keys = !keyboard_empty(pc);
        // With no key waiting the front end sleeps on its input and the line; with keys
        // waiting it only looks (a front end reads no more input while keys wait), and the
        // line is waited on here.
        if (pc.frontend) pc.frontend->poll(pc, !keys && !serial_has_input(pc));
        serial_service(pc);
        if (keys && !serial_has_input(pc)) serial_wait_and_service(pc, HELD_LOOK_MS);
    }
    return serial_line_open(pc);
}

// The VT100 screen's port writes to the line through here.
void send_to_line(Glyphex& g, uint8_t byte) {
    serial_send(g.pc, byte);
}

// The VT100 screen's port follows the line: to it while it is open, gone when a line of this
// run has closed (its last bytes may still be shown), the screen when there never was one.
void ascii_port_follows_line(Glyphex& g) {
    VtPortTo to = serial_line_open(g.pc) ? VtPortTo::Line
                  : g.pc.serial.opened   ? VtPortTo::Gone
                                         : VtPortTo::Screen;
    if (to == g.vt.port.to) return;
    if (to == VtPortTo::Line)
        vt_port_to_line(g, send_to_line, g.line.echo == 1);
    else if (to == VtPortTo::Gone)
        vt_port_line_gone(g);
    else
        vt_port_to_screen(g);
}
} // namespace

void line_enter_atascii(Glyphex& g) {
    if (g.pc.serial.opened) serial_set_terminal(g.pc, LineTerminal{"ATASCII", 40, 24, true});
}

void line_enter_ascii(Glyphex& g) {
    vt_port_to_screen(g);
    ascii_port_follows_line(g);
    if (g.pc.serial.opened) serial_set_terminal(g.pc, LineTerminal{"VT100", 80, 24, false});
}

void atascii_line_step(Glyphex& g) {
    int byte = serial_receive(g.pc);
    if (byte < 0) return;
    uint8_t b = uint8_t(byte);
    switch (g.line.translation) {
    case TRANSLATION_CRLF:
        if (b == LINE_FEED) return;
        atascii_put(g, b == CARRIAGE_RETURN ? ATASCII_EOL : b);
        break;
    case TRANSLATION_ALL: {
        if (b == LINE_FEED) return;
        atascii_put(g, atascii_key_code(b & 0x7F, b > 127));
        break;
    }
    default:
        atascii_put(g, b);
        break;
    }
    pc_pace_byte(g.pc);
}

void atascii_line_key(Glyphex& g, KeyCode key) {
    if (!hold_typing(g, atascii_line_step)) return atascii_put_key(g, key); // local again
    uint8_t code = atascii_key_code(g, key);
    serial_send(g.pc, code);
    if (g.line.echo == 1) atascii_put(g, code);
}

void ascii_line_step(Glyphex& g) {
    int byte = serial_receive(g.pc);
    if (byte < 0) return;
    ascii_port_follows_line(g); // DSR, DA and ESC Z answer the host
    vt_input(g, uint8_t(byte));
    pc_pace_byte(g.pc);
}

void ascii_key(Glyphex& g, KeyCode key) {
    if (serial_line_open(g.pc)) hold_typing(g, ascii_line_step);
    ascii_port_follows_line(g); // a line that has closed meanwhile: the key shows here
    encode_key(g, key);
}
