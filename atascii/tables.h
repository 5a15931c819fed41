// Translation between ATASCII (the ATARI 8-bit character set) and the PC's ASCII: two constant
// 256-byte tables and their lookups.
// GLYPHEX and FLIPTX both link the one definition in tables.cpp.
#pragma once

#include "core/translation_mode.h"
#include <cstdint>

// The ATASCII end of line, which the line-end translation exchanges with CR LF.
constexpr uint8_t ATASCII_EOL = 0x9B;

extern const uint8_t atascii_to_ascii[256];
extern const uint8_t ascii_to_atascii[256];

// Lookups of one code. Callers pass an 8-bit code widened to an integer; only its low 8 bits
// are used, so no argument can index outside a table.
inline uint8_t to_ascii(unsigned code) {
    return atascii_to_ascii[code & 0xFFu];
}
inline uint8_t to_atascii(unsigned code) {
    return ascii_to_atascii[code & 0xFFu];
}
