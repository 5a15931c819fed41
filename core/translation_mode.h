#pragma once
// How much of a capture, dump or converted file is translated between ATASCII and ASCII.
#include <cstdint>

// Stored as 16 bits.
enum TranslationMode : int16_t {
    TRANSLATION_NONE = 0, // every byte passes unchanged
    TRANSLATION_CRLF = 1, // only the line ends: ATASCII 0x9B against CR LF
    TRANSLATION_ALL = 2,  // the line ends, and every other byte through the table
};
