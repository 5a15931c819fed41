// The host line's share of both emulation loops.
#include "shell/host_line.h"
#include "atascii/screen.h"
#include "pc/pc.h"
#include "vt100/encode.h"
#include "vt100/input.h"

namespace {
constexpr uint8_t LINE_FEED = 10;
constexpr uint8_t CARRIAGE_RETURN = 13;
} // namespace

void line_enter_atascii(Glyphex& g) {
    if (g.pc.serial.opened) serial_set_terminal(g.pc, LineTerminal{"ATASCII", 40, 24, true});
}

void line_enter_ascii(Glyphex& g) {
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
        uint8_t code = to_atascii(b & 0x7F);
        if (b > 127 && !(code >= 0x1C && code <= 0x1F)) code |= 0x80;
        atascii_put(g, code);
        break;
    }
    default:
        atascii_put(g, b);
        break;
    }
    pc_pace_byte(g.pc);
}

void atascii_line_key(Glyphex& g, KeyCode key) {
    uint8_t code = atascii_key_code(g, key);
    serial_send(g.pc, code);
    if (g.line.echo == 1) atascii_put(g, code);
}

void ascii_line_step(Glyphex& g) {
    int byte = serial_receive(g.pc);
    if (byte < 0) return;
    g.line.vt_to_line = 1; // DSR, DA and ESC Z answer the host
    vt_input(g, uint8_t(byte));
    g.line.vt_to_line = 0;
    pc_pace_byte(g.pc);
}

void ascii_line_key(Glyphex& g, KeyCode key) {
    g.line.vt_to_line = 1;
    encode_key(g, key);
    g.line.vt_to_line = 0;
    if (g.line.echo == 1) encode_key(g, key);
}
