#pragma once
// Key encoding and the sequence formatter: what a VT100 would send to a host, fed into the
// terminal's own parser (there is no host link).
#include "core/glyphex.h"
#include "core/key_code.h"
#include <cstdint>
#include <initializer_list>

// Feed the byte or the key sequence for a key code (its low 8 bits).
void encode_key(Glyphex& g, KeyCode key);
// Feed the low 8 bits of a value (to the line instead while line.vt_to_line is 1).
void feed_byte(Glyphex& g, int16_t value);
// Feed the decimal digits of a value (no sign; 0 feeds "0").
void feed_number(Glyphex& g, int16_t value);
// Feed a format text: "\e" is ESC, "%c" feeds the next argument as a byte, "%d" as a number.
// A directive with no argument left feeds nothing.
void feed_format(Glyphex& g, const char* format, std::initializer_list<int16_t> args = {});
