// The editor's tables against the font: the mirror table's pairs are mirror images pixel for
// pixel and no mirrored pair of the font is missing; the glyph names give the keys to type.
#include "fonts/fonts.h"
#include "frontends/common/editor.h"
#include <gtest/gtest.h>

namespace {
uint64_t shape(int code, bool mirrored) {
    uint64_t v = 0;
    for (int y = 0; y < 8; ++y) {
        uint8_t row = atari_font[code * 8 + y], out = row;
        if (mirrored) {
            out = 0;
            for (int x = 0; x < 8; ++x)
                if (row & (1 << x)) out |= uint8_t(0x80 >> x);
        }
        v = (v << 8) | out;
    }
    return v;
}

TEST(EditorMirror, EachPairIsAMirrorImageAndNoneOfTheFontIsMissing) {
    for (const MirrorPair& p : editor_mirror_pairs()) {
        SCOPED_TRACE(int(p.a));
        EXPECT_EQ(shape(p.a, true), shape(p.b, false));
        EXPECT_NE(shape(p.a, false), shape(p.b, false));
    }
    for (int code = 0; code < 256; ++code) {
        uint8_t m = editor_mirror(uint8_t(code));
        EXPECT_EQ(editor_mirror(m), code) << code;
        EXPECT_EQ(m & 0x80, code & 0x80) << code;
        // Whatever the table says, the mirror's glyph is the glyph mirrored, or the glyph stays.
        if (m != code) {
            EXPECT_EQ(shape(m & 0x7F, false), shape(code & 0x7F, true)) << code;
        }
        // Every other glyph of the font that is this glyph's mirror image is in the table.
        for (int other = 0; other < 128 && code < 128 && m == code; ++other)
            if (other != code && shape(other, false) == shape(code, true) &&
                shape(code, true) != shape(code, false))
                ADD_FAILURE() << "glyphs " << code << " and " << other << " mirror each other";
    }
}

TEST(EditorGlyphName, NamesTheCodeAndTheKeysThatTypeIt) {
    struct Case {
        uint8_t code;
        const char* keys; // nullptr: not typeable
        const char* text_starts;
    };
    const Case cases[] = {
        {0x41, "Shift-A", "0x41 65 A: Shift-A"},
        {0x11, "Ctrl-Q", "0x11 17"},
        {0x00, "Alt-2", "0x00 0"},
        {0x08, "~", "0x08 8"},      // the translation makes ~ the glyph 8
        {0x0D, "Alt-M", "0x0D 13"}, // and Alt-M (key code 155) the glyph 13
        {0xC1, "Alt+keypad 193", "0xC1 193 A inverse"},
        {0xD3, "F2 Shift-S F2", "0xD3 211"}, // Alt and keypad 211 is F2's key code
        {0xF0, "F2 p F2", "0xF0 240"},
        {0x1C, nullptr, "0x1C 28 (a control code"},
        {0x9B, nullptr, "0x9B 155 (a control code"},
        {0xFF, nullptr, "0xFF 255 (a control code"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.code));
        GlyphName n = editor_glyph_name(c.code);
        EXPECT_EQ(n.typeable, c.keys != nullptr);
        if (c.keys) {
            EXPECT_EQ(n.keys_text, c.keys);
        }
        EXPECT_EQ(n.text.rfind(c.text_starts, 0), 0u) << n.text;
    }
    int typeable = 0;
    for (int code = 0; code < 256; ++code) typeable += editor_glyph_name(uint8_t(code)).typeable;
    EXPECT_EQ(typeable, 241); // all but the 15 control codes
}
} // namespace
