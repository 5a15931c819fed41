#pragma once
// Character shapes and character maps, as constant data.
//
// Glyph layout in every font: 8 or 16 bytes a glyph, byte 0 the top row, bit 7 the leftmost pixel.
#include <cstdint>

// The 128 glyphs of the ATARI 8-bit standard character set in ATASCII order (8 bytes each).
extern const uint8_t atari_font[1024];
// The IBM PC's 8x8 shapes of code page 437 (the CGA's), 256 glyphs.
extern const uint8_t pc_font_8x8[2048];
// The IBM VGA 8x16 shapes of code page 437, 256 glyphs of 16 bytes.
extern const uint8_t pc_font_8x16[4096];
// ATASCII 0x00-0x7F to the Unicode character closest to each glyph.
extern const char32_t atascii_unicode[128];
// Code page 437 to Unicode, with the graphic symbols for 0x01-0x1F and 0x7F; 0x00 maps to 0.
extern const char32_t cp437_unicode[256];
