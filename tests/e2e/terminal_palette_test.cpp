// The glyph palette in the terminal: the real glyphex in a tmux pane, Ctrl-\ g over the Atari
// screen, a glyph chosen with the arrows and typed with Enter.
#include "frontends/tty_session.h"
#include <gtest/gtest.h>

#ifdef GLYPHEX_HAVE_TTY
namespace {
TEST(TerminalPalette, ArrowsChooseAGlyphAndEnterTypesItAtTheCursor) {
    TempDir dir;
    Tmux t(glyphex_command(dir, "LANG=C.UTF-8"));
    ASSERT_TRUE(t.started()) << t.why();
    ASSERT_TRUE(t.wait_for([&] { return menu_shown(t); }));
    // In the menu the key is nothing: no palette comes.
    t.keys({"C-\\", "g", "a", "F10"});
    ASSERT_TRUE(t.wait_text(U"GLYPHEX/ATASCII"));
    ASSERT_EQ(t.screen()[1].find(U"Glyph palette"), std::u32string::npos);
    // Each pick: the keys after Ctrl-\ g, the name shown for the glyph chosen, the cells typed.
    struct Pick {
        std::initializer_list<std::string> keys;
        const char32_t* name;
        const char32_t* cells;
    };
    const Pick picks[] = {
        {{"Right", "Right", "Right"}, U"$44 68", U"D"}, // from A, where the palette starts
        {{"Up"}, U"$34 52", U"D4"},                     // it opens where it was left
        {{"Left", "Left", "Left", "Left", "Left"}, U"$3F 63", U"D4?"}, // a row wraps round
    };
    for (const Pick& p : picks) {
        t.keys({"C-\\", "g"});
        ASSERT_TRUE(t.wait_text(U"Glyph palette"));
        t.keys(p.keys);
        EXPECT_TRUE(t.wait_text(p.name)) << utf8(p.name);
        t.keys({"Enter"});
        std::u32string want = p.cells;
        EXPECT_TRUE(t.wait_for([&] {
            std::u32string row = atari_row(t.row(0));
            return row.substr(0, want.size()) == want &&
                   t.screen()[1].find(U"Glyph palette") == std::u32string::npos;
        })) << utf8(atari_row(t.row(0)));
    }
    // Esc closes it without typing.
    t.keys({"C-\\", "g"});
    ASSERT_TRUE(t.wait_text(U"Glyph palette"));
    t.keys({"Escape", "x"});
    EXPECT_TRUE(t.wait_for([&] { return atari_row(t.row(0)).substr(0, 4) == U"D4?x"; }))
        << utf8(atari_row(t.row(0)));
}
} // namespace
#endif
