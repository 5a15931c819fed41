// The Atari font: the telling glyphs bit for bit, the compiled table against the data file it
// is made from, and the column rules of letters and digits.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "fonts/fonts.h"
#include "support/test_pc.h"

namespace {

struct TellingGlyph {
    uint8_t code;
    uint8_t rows[8];
};

const TellingGlyph TELLING_GLYPHS[] = {
    {0x00, {0x00, 0x36, 0x7F, 0x7F, 0x3E, 0x1C, 0x08, 0x00}}, // heart
    {0x01, {0x18, 0x18, 0x18, 0x1F, 0x1F, 0x18, 0x18, 0x18}}, // line with a branch right
    {0x0A, {0x80, 0xC0, 0xE0, 0xF0, 0xF8, 0xFC, 0xFE, 0xFF}}, // lower-left triangle
    {0x20, {0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00}}, // blank
    {0x30, {0x00, 0x3C, 0x66, 0x6E, 0x76, 0x66, 0x3C, 0x00}}, // digit 0
    {0x41, {0x00, 0x18, 0x3C, 0x66, 0x66, 0x7E, 0x66, 0x00}}, // capital A
    {0x60, {0x00, 0x18, 0x3C, 0x7E, 0x7E, 0x3C, 0x18, 0x00}}, // diamond
    {0x61, {0x00, 0x00, 0x3C, 0x06, 0x3E, 0x66, 0x3E, 0x00}}, // small a
    {0x7B, {0x00, 0x18, 0x3C, 0x7E, 0x7E, 0x18, 0x3C, 0x00}}, // spade
    {0x7D, {0x00, 0x7E, 0x78, 0x7C, 0x6E, 0x66, 0x06, 0x00}}, // clear-screen arrow
    {0x7E, {0x08, 0x18, 0x38, 0x78, 0x38, 0x18, 0x08, 0x00}}, // backspace triangle
    {0x7F, {0x10, 0x18, 0x1C, 0x1E, 0x1C, 0x18, 0x10, 0x00}}, // tab triangle
};

TEST(AtariFont, TellingGlyphsMatchBitForBit) {
    for (const TellingGlyph& t : TELLING_GLYPHS)
        for (int r = 0; r < 8; ++r)
            EXPECT_EQ(atari_font[t.code * 8 + r], t.rows[r])
                << "code " << std::hex << int(t.code) << " row " << r;
}

TEST(AtariFont, CompiledTableIsTheDataFile) {
    std::string bin = read_file(std::string(GLYPHEX_SOURCE_DIR) + "/fonts/atari-font.bin");
    ASSERT_EQ(bin.size(), sizeof atari_font);
    EXPECT_EQ(std::memcmp(bin.data(), atari_font, sizeof atari_font), 0);
}

TEST(AtariFont, LettersAndDigitsKeepTheirOuterColumnsClear) {
    std::string chars = "0123456789";
    for (char c = 'A'; c <= 'Z'; ++c) chars += c;
    for (char c = 'a'; c <= 'z'; ++c) chars += c;
    for (char c : chars) {
        uint8_t left = 0, right = 0;
        for (int r = 0; r < 8; ++r) {
            left |= atari_font[c * 8 + r] & 0x80;
            right |= atari_font[c * 8 + r] & 0x01;
        }
        EXPECT_EQ(left, 0) << c;
        bool wide = c == 'M' || c == 'W' || c == 'm' || c == 'w';
        EXPECT_EQ(right != 0, wide) << c;
    }
}

} // namespace
