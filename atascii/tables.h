// Translation between ATASCII (the ATARI 8-bit character set) and the PC's ASCII: two constant
// 256-byte tables, their lookups, and the user's choice of how much of a file is translated.
// GLYPHEX and FLIPTX both link the one definition in tables.cpp.
#pragma once

#include <cstdint>

// How much of a capture, dump or converted file is translated. Stored as 16 bits.
enum TranslationMode : int16_t {
    TRANSLATION_NONE = 0, // every byte passes unchanged
    TRANSLATION_CRLF = 1, // only the line ends: ATASCII 0x9B against CR LF
    TRANSLATION_ALL = 2,  // the line ends, and every other byte through the table
};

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
