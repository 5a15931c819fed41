// The translation tables, entry by entry, and the rules that tie the two directions together.
#include <gtest/gtest.h>

#include <map>
#include <type_traits>

#include "atascii/tables.h"

namespace {

static_assert(sizeof(TranslationMode) == 2 &&
              std::is_signed_v<std::underlying_type_t<TranslationMode>>);
static_assert(TRANSLATION_NONE == 0 && TRANSLATION_CRLF == 1 && TRANSLATION_ALL == 2);

// The entries that differ from the identity; every other entry n holds n.
const std::map<unsigned, unsigned> ATASCII_TO_ASCII_CHANGES = {
    {0x07, 0xFD}, {0x0D, 0x9B}, {0x1C, 0xF0}, {0x1D, 0xF1}, {0x1E, 0xF3},
    {0x1F, 0xF2}, {0x7E, 0x08}, {0x7F, 0x09}, {0x9B, 0x0D}, {0xFD, 0x07},
};
const std::map<unsigned, unsigned> ASCII_TO_ATASCII_CHANGES = {
    {0x07, 0xFD}, {0x08, 0x7E}, {0x09, 0x7F}, {0x0D, 0x9B}, {0x7E, 0x08}, {0x7F, 0x09},
    {0x9B, 0x0D}, {0xF0, 0x1C}, {0xF1, 0x1D}, {0xF2, 0x1F}, {0xF3, 0x1E}, {0xFD, 0x07},
};

void expect_table(const uint8_t* table, uint8_t (*lookup)(unsigned),
                  const std::map<unsigned, unsigned>& changes) {
    for (unsigned code = 0; code < 256; ++code) {
        const auto it = changes.find(code);
        const unsigned want = it == changes.end() ? code : it->second;
        EXPECT_EQ(table[code], want) << "entry " << std::hex << code;
        EXPECT_EQ(lookup(code), want) << "lookup of " << std::hex << code;
    }
}

TEST(Tables, AtasciiToAsciiIsTheIdentityButForItsChanges) {
    expect_table(atascii_to_ascii, to_ascii, ATASCII_TO_ASCII_CHANGES);
}

TEST(Tables, AsciiToAtasciiIsTheIdentityButForItsChanges) {
    expect_table(ascii_to_atascii, to_atascii, ASCII_TO_ATASCII_CHANGES);
}

TEST(Tables, EdgeCases) {
    struct Case {
        const char* what;
        uint8_t (*lookup)(unsigned);
        unsigned code, want;
    };
    const Case cases[] = {
        {"end of line to CR", to_ascii, 0x9B, 0x0D},
        {"CR to end of line", to_atascii, 0x0D, 0x9B},
        {"letter A", to_ascii, 0x41, 0x41},
        {"letter A", to_atascii, 0x41, 0x41},
        {"right arrow to cursor right", to_atascii, 0xF2, 0x1F},
        {"left arrow to cursor left", to_atascii, 0xF3, 0x1E},
        {"cursor left to left arrow", to_ascii, 0x1E, 0xF3},
        {"backspace unchanged", to_ascii, 0x08, 0x08},
        {"up-arrow code unchanged", to_ascii, 0xF0, 0xF0},
        {"backspace to ATASCII backspace", to_atascii, 0x08, 0x7E},
        {"tilde to ATASCII 08", to_atascii, 0x7E, 0x08},
        {"DEL to ATASCII 09", to_atascii, 0x7F, 0x09},
        {"FF unchanged", to_ascii, 0xFF, 0xFF},
        {"FF unchanged", to_atascii, 0xFF, 0xFF},
    };
    for (const Case& c : cases) EXPECT_EQ(c.lookup(c.code), c.want) << c.what;
}

// Back and forth gives the code again, except for the ATASCII cursor codes 1C to 1F (which
// ASCII to ATASCII leaves alone) and the tilde and DEL (which land on backspace and tab).
TEST(Tables, RoundTripHoldsForEveryCodeButSix) {
    for (unsigned c = 0; c < 256; ++c) {
        const bool exception = (c >= 0x1C && c <= 0x1F) || c == 0x7E || c == 0x7F;
        if (exception)
            EXPECT_NE(to_ascii(to_atascii(c)), c) << std::hex << c;
        else
            EXPECT_EQ(to_ascii(to_atascii(c)), c) << std::hex << c;
    }
}

TEST(Tables, LookupsUseOnlyTheLowEightBits) {
    for (unsigned c = 0; c < 256; ++c) {
        EXPECT_EQ(to_ascii(c | 0x100u), to_ascii(c));
        EXPECT_EQ(to_atascii(c | 0xFFFF00u), to_atascii(c));
    }
}

} // namespace
