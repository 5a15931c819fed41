#pragma once
// Key encoding and the sequence formatter: what a VT100 would send to a host, fed into the
// terminal's own parser (there is no host link).
#include "core/glyphex.h"
#include "core/key_code.h"
#include "pc/serial.h"
#include "vt100/input.h"
#include <cstdint>
#include <initializer_list>

// Feed the low 8 bits of a value (to the line instead while line.vt_to_line is 1).
inline void feed_byte(Glyphex& g, int16_t value) {
    if (g.line.vt_to_line == 1)
        serial_send(g.pc, uint8_t(value & 0xFF)); // a host is on the line: it gets the byte
    else
        vt_input(g, uint8_t(value & 0xFF));
}
// The keys with a sequence or a setting of their own: Backspace and codes from 200 up.
constexpr bool key_has_own_encoding(uint8_t k) {
    return k == KEY_BACKSPACE || k >= 200;
}
// The encoding of such a key (out of line).
void encode_special_key(Glyphex& g, uint8_t k);
// Feed the byte or the key sequence for a key code (its low 8 bits). Inline: a dump feeds
// every byte through it, and nearly every byte is a plain one.
inline void encode_key(Glyphex& g, KeyCode key) {
    uint8_t k = uint8_t(key & 0xFF);
    if (key_has_own_encoding(k))
        encode_special_key(g, k);
    else
        feed_byte(g, k);
}
// Feed the decimal digits of a value (no sign; 0 feeds "0").
void feed_number(Glyphex& g, int16_t value);
// Feed a format text: "\e" is ESC, "%c" feeds the next argument as a byte, "%d" as a number.
// A directive with no argument left feeds nothing.
void feed_format(Glyphex& g, const char* format, std::initializer_list<int16_t> args = {});
