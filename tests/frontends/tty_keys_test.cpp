// The terminal front end as xterm users meet it: the byte forms xterm gives Alt keys, the mode
// that asks xterm for the Esc form, the status line read back as text, and where the hint of
// the keys that terminals keep goes. The real glyphex in a private tmux server.
#include "fonts/inverse_glyphs.h"
#include "frontends/tty_session.h"
#include <gtest/gtest.h>
#include <sstream>
#include <thread>

#ifdef GLYPHEX_HAVE_TTY
#include "frontends/tty/cell_pairs.h"

namespace {
using namespace std::chrono_literals;

// The first cells of row 0 of the ATASCII screen after a headless run typed the keys.
std::u32string headless_row0(const std::vector<std::string>& keys, std::size_t cells) {
    TempDir dir;
    std::string script = "key a\nkey F10\n";
    for (const std::string& k : keys) script += "key " + k + "\n";
    script += "snapshot text screen.txt\n";
    ChildResult r = run_glyphex_script(dir, script);
    EXPECT_EQ(r.status, 0) << r.err;
    std::stringstream text(read_file(dir.file("screen.txt")));
    std::string line;
    std::getline(text, line);
    return from_utf8(line).substr(0, cells);
}

// The bytes (in hexadecimal, blank between) in one write of the terminal, as one key press.
void send_bytes(const Tmux& t, const std::string& hex) {
    std::vector<std::string> args = {"send-keys", "-H"};
    std::stringstream bytes(hex);
    for (std::string b; bytes >> b;) args.push_back(b);
    t.tmux(args);
    std::this_thread::sleep_for(60ms); // more than the wait that tells Esc alone from a prefix
}

// Starts glyphex in a pane and goes to the ATASCII screen.
void enter_atascii(Tmux& t) {
    ASSERT_TRUE(t.started()) << t.why();
    ASSERT_TRUE(t.wait_for([&] { return menu_shown(t); })) << "no menu";
    t.keys({"a", "F10"});
    ASSERT_TRUE(t.wait_for([&] { return !menu_shown(t); }));
}

struct AltCase {
    const char* name;
    const char* args;                 // glyphex's options
    std::vector<std::string> bytes;   // what the terminal sends, one key each
    std::vector<std::string> pc_keys; // the keys they are, by their script names
};

void PrintTo(const AltCase& c, std::ostream* os) {
    *os << c.name;
}

class TtyAltKeys : public ::testing::TestWithParam<AltCase> {};

TEST_P(TtyAltKeys, TypeTheAtasciiCodesOfTheirKeys) {
    const AltCase& c = GetParam();
    TempDir dir;
    Tmux t(glyphex_command(dir, "LANG=C.UTF-8", c.args));
    enter_atascii(t);
    for (const std::string& b : c.bytes) send_bytes(t, b);
    std::u32string want = headless_row0(c.pc_keys, c.pc_keys.size());
    ASSERT_EQ(want.size(), c.pc_keys.size());
    // A block or triangle shows the left character of its pair (common fonts) in the pane.
    for (char32_t& ch : want) {
        int code = atari_code_of_char(ch);
        if (code >= 0 && atari_glyph_drawing(uint8_t(code)) == GlyphDrawing::Shape)
            ch = atari_cell_pair(uint8_t(code), true).left.ch;
    }
    std::u32string got;
    bool same = t.wait_for([&] {
        got = atari_row(t.row(0)).substr(0, want.size());
        return got == want;
    });
    EXPECT_TRUE(same) << "pane '" << utf8(got) << "', headless '" << utf8(want) << "'";
}

// xterm's three ways of sending Alt-2 and Alt-h (the heart and the lower right triangle): Esc
// and the key (what GLYPHEX asks for), the top bit set on the byte (eight-bit input in a
// terminal that does not speak UTF-8), and that byte as a UTF-8 character (eight-bit input in
// UTF-8, xterm's default), which only --alt-utf8 reads as Alt. Without it, the character è that
// the same two bytes are is typed as code page 437's 0x8A.
INSTANTIATE_TEST_SUITE_P(
    Forms, TtyAltKeys,
    ::testing::Values(
        AltCase{"EscPrefix", "", {"1b 32", "1b 68"}, {"Alt-2", "Alt-h"}},
        AltCase{"TopBit", "", {"b2", "e8"}, {"Alt-2", "Alt-h"}},
        AltCase{
            "Utf8TopBit", "--alt-utf8", {"c2 b2", "c3 a8", "1b 68"}, {"Alt-2", "Alt-h", "Alt-h"}},
        AltCase{"TypedCharacter", "", {"c3 a8", "c2 b2", "1b 32"}, {"0x8A:0", "0xFD:0", "Alt-2"}}),
    [](const ::testing::TestParamInfo<AltCase>& info) { return std::string(info.param.name); });

TEST(TtyTerminal, AsksXtermForTheEscFormOfAltAndPutsTheModeBack) {
    TempDir dir;
    Tmux t("sleep 0.3; " + glyphex_command(dir, "LANG=C.UTF-8"));
    ASSERT_TRUE(t.started()) << t.why();
    std::string out = dir.file("out.bin");
    t.tmux({"pipe-pane", "-O", "cat >> " + shell_quote(out)});
    ASSERT_TRUE(t.wait_for([&] { return menu_shown(t); }));
    t.keys({"M-F10"});
    ASSERT_TRUE(t.wait_text(U"EXIT=0"));
    std::string bytes = read_file(out);
    std::size_t save = bytes.find("\x1b[?1036s"), set = bytes.find("\x1b[?1036h");
    std::size_t restore = bytes.rfind("\x1b[?1036r");
    ASSERT_NE(save, std::string::npos);
    ASSERT_NE(set, std::string::npos);
    ASSERT_NE(restore, std::string::npos);
    EXPECT_LT(save, set);
    EXPECT_LT(set, bytes.find("GLYPHEX Menu"));
    EXPECT_GT(restore, bytes.rfind("GLYPHEX Menu"));
    EXPECT_LT(restore, bytes.find("EXIT=0"));
}

TEST(TtyTerminal, TheAtasciiStatusLineReadsAsText) {
    TempDir dir;
    Tmux t(glyphex_command(dir, "LANG=C.UTF-8"));
    enter_atascii(t);
    auto status = [&] { return t.row(24).substr(0, 80); }; // tmux leaves out trailing blanks
    ASSERT_TRUE(t.wait_for([&] { return status().rfind(U"GLYPHEX/ATASCII ", 0) == 0; }))
        << utf8(status());
    EXPECT_EQ(status().substr(15), std::u32string(38, U' ') + U"Capture OFF");
    t.keys({"M-F6"});
    EXPECT_TRUE(t.wait_for([&] { return status().substr(53) == U"Capture ON"; })) << utf8(status());
    EXPECT_EQ(status().substr(0, 16), U"GLYPHEX/ATASCII ");
}

TEST(TtyTerminal, TheHintOfTheKeysGoesBelowThePictureOrIntoTheTitle) {
    const std::u32string hint = U"Ctrl-\\ 0: F10   Ctrl-\\ a 0: Alt-F10 (exit)";
    TempDir dir;
    Tmux tall(glyphex_command(dir, "LANG=C.UTF-8"), 100, 30);
    ASSERT_TRUE(tall.started()) << tall.why();
    ASSERT_TRUE(tall.wait_for([&] { return menu_shown(tall); }));
    EXPECT_TRUE(tall.wait_for([&] { return tall.row(25).rfind(hint, 0) == 0; }))
        << utf8(tall.row(25));
    // The picture's rows are the program's: the menu is whole above the hint.
    EXPECT_TRUE(menu_shown(tall));
    // In a loop Alt-F10 would type onto the screen: the hint offers the menu instead, and
    // the menu's hint comes back with the menu.
    const std::u32string loop_hint = U"Ctrl-\\ 0: F10 (menu)   Ctrl-\\ m x: Alt-x";
    tall.keys({"F10"});
    EXPECT_TRUE(tall.wait_for([&] { return tall.row(25).rfind(loop_hint, 0) == 0; }))
        << utf8(tall.row(25));
    EXPECT_EQ(tall.row(25).find(U"Alt-F10"), std::u32string::npos) << utf8(tall.row(25));
    tall.keys({"F10"});
    EXPECT_TRUE(tall.wait_for([&] { return tall.row(25).rfind(hint, 0) == 0; }))
        << utf8(tall.row(25));

    TempDir dir2;
    Tmux exact(glyphex_command(dir2, "LANG=C.UTF-8"), 80, 25);
    ASSERT_TRUE(exact.started()) << exact.why();
    ASSERT_TRUE(exact.wait_for([&] { return menu_shown(exact); }));
    EXPECT_TRUE(exact.wait_for([&] {
        return from_utf8(exact.show("#{pane_title}")).find(hint) != std::u32string::npos;
    })) << exact.show("#{pane_title}");
    exact.keys({"F10"});
    EXPECT_TRUE(exact.wait_for([&] {
        return from_utf8(exact.show("#{pane_title}")).find(loop_hint) != std::u32string::npos;
    })) << exact.show("#{pane_title}");
}
} // namespace
#endif
