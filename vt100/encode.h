#pragma once
// Key encoding and the sequence formatter: what a VT100 sends, each byte made once and sent
// through the VT100 screen's output port (vt100/port.h).
#include "core/glyphex.h"
#include "core/key_code.h"
#include "vt100/port.h"
#include <cstdint>
#include <initializer_list>

// The keys with a sequence or a setting of their own: Backspace and codes from 200 up.
constexpr bool key_has_own_encoding(uint8_t k) {
    return k == KEY_BACKSPACE || k >= 200;
}
// The encoding of such a key (out of line): a typed key through the port, or (to_screen) into
// the terminal's own parser.
void encode_special_key(Glyphex& g, uint8_t k, bool to_screen);
// Send the byte or the key sequence for a typed key code (its low 8 bits) through the port.
// Inline, as encode_key_to_screen: nearly every byte is a plain one.
inline void encode_key(Glyphex& g, KeyCode key) {
    uint8_t k = uint8_t(key & 0xFF);
    if (key_has_own_encoding(k))
        encode_special_key(g, k, false);
    else
        vt_send(g, k, VtSends::Key);
}
// The same bytes into the terminal's own parser, wherever the port points: a dump plays on
// the screen as typed keys, also while a line is open.
inline void encode_key_to_screen(Glyphex& g, KeyCode key) {
    uint8_t k = uint8_t(key & 0xFF);
    if (key_has_own_encoding(k))
        encode_special_key(g, k, true);
    else
        vt_feed_self(g, k);
}
// Send the decimal digits of a value as an answer (no sign; 0 sends "0").
void feed_number(Glyphex& g, int16_t value);
// Send a format text as an answer: "\e" is ESC, "%c" sends the next argument as a byte, "%d"
// as a number. A directive with no argument left sends nothing.
void feed_format(Glyphex& g, const char* format, std::initializer_list<int16_t> args = {});
