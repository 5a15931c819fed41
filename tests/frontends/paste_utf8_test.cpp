// UTF-8 pastes onto the two screens of the real program, through headless paste commands:
// the Atari screen types the Atari characters the text shows, the VT100 screen code page 437,
// and what either cannot draw is left out and counted in one notice. Bytes that are no UTF-8
// (overlong forms among them) are no characters to a paste nor to the headless type.
#include "e2e/atascii_e2e.h"
#include "frontends/sdl_session.h"
#include "frontends/tty_session.h"
#include "support/tmux_steps.h"
#include <filesystem>
#ifdef GLYPHEX_HAVE_TTY
#include "frontends/tty/cell_pairs.h"
#endif

namespace {
TEST(PasteUtf8, BoxDrawingAndAHeartTypeTheirAtasciiCodes) {
    E2eRun r;
    // Capture with translation None records the codes as the screen gets them.
    r.run("key c\nline cap.dat\nline 0\n" + std::string(ENTER_ATASCII) +
          "key Alt-F6\npaste ┌─┐♥\nidle 5\nkey Alt-F6\nsnapshot vram v.bin\nkey F10 Alt-F10\n");
    EXPECT_EQ(r.file("cap.dat"), std::string("\x11\x12\x05\x00", 4));
    std::vector<std::string> rows = atascii_rows(r.file("v.bin"));
    ASSERT_EQ(rows.size(), 25u);
    EXPECT_EQ(rows[0], row_of(std::string("\x11\x12\x05\x00", 4) + CURSOR));
    EXPECT_EQ(r.result.err.find("paste:"), std::string::npos) << r.result.err;
}

// Text that render and FLIPTX wrote with --glyphs common reads back as the glyphs it shows:
// ▕ and ▔ are the common forms of the right and upper quarter blocks (0x02, 0x0D). █, the
// inverse blank's shape, would need inverse video: it is not typed.
TEST(PasteUtf8, TheCommonFormsOfAtariGlyphsTypeTheirCodes) {
    E2eRun r;
    r.run("key c\nline cap.dat\nline 0\n" + std::string(ENTER_ATASCII) +
          "key Alt-F6\npaste a▕b▔c█d\nidle 5\nkey Alt-F6\nkey F10 Alt-F10\n");
    EXPECT_EQ(r.file("cap.dat"), "a\x02"
                                 "b\x0D"
                                 "cd");
    EXPECT_NE(r.result.err.find("paste: 1 character was not typed"), std::string::npos)
        << r.result.err;
}

TEST(PasteUtf8, TheAtariScreenLeavesOutWhatWouldActOrIsNotThere) {
    E2eRun r;
    // ↑ ← ▶ ◀ and the tab are cursor, tab and backspace codes; é and { the Atari lacks. The
    // glyphs 0x07, 0x08, 0x09 and 0x0D come from keys other than their own codes, the ASCII bar
    // is the Atari's, and a line end is the end of line.
    r.run("key c\nline cap.dat\nline 0\n" + std::string(ENTER_ATASCII) +
          "key Alt-F6\npaste a↑b←c▶d◀e\\tf é{|╲◢▗\U0001FB82\\ng\nidle 5\nkey Alt-F6\n"
          "key F10 Alt-F10\n");
    EXPECT_EQ(r.file("cap.dat"), "abcdef |\x07\x08\x09\x0D\x9Bg");
    EXPECT_NE(r.result.err.find("paste: 7 characters were not typed (2 not on this screen, 5 "
                                "that would act instead of being drawn)"),
              std::string::npos)
        << r.result.err;
}

TEST(PasteUtf8, TheVt100ScreenLeavesOutWhatTheKeyEncoderWouldSendAsSequences) {
    E2eRun r;
    // ≡ is the code of the up arrow, ╚ that of Home, µ that of Shift-F1: as keys they would
    // send escape sequences (or a keypad digit). ← and ◘ are the bytes of ESC and backspace;
    // ♥ (byte 3) is drawn.
    r.run("key F10\npaste a≡b╚c µd←◘♥\nidle 5\nsnapshot text t.txt\nkey F10 Alt-F10\n");
    std::string text = r.file("t.txt");
    EXPECT_EQ(text.substr(0, text.find('\n')).substr(0, 8), "abc d♥");
    EXPECT_NE(r.result.err.find("paste: 5 characters were not typed (5 that would act"),
              std::string::npos)
        << r.result.err;
}

// Overlong slashes, a surrogate, a code point past U+10FFFF and a sequence cut off at the end:
// 17 invalid units, none of them typed on either screen.
const std::string ILL_FORMED =
    "x\xC0\xAFy\xE0\x80\xAFz\xED\xA0\x80\xF4\x90\x80\x80\xF0\x80\x80\xAF!\xE2\x94";
const char* ILL_FORMED_NOTICE = "paste: 17 characters were not typed (17 not on this screen)";

TEST(PasteUtf8, BytesThatAreNoUtf8TypeNothingOnEitherScreen) {
    E2eRun atari;
    atari.run("key c\nline cap.dat\nline 0\n" + std::string(ENTER_ATASCII) + "key Alt-F6\npaste " +
              ILL_FORMED + "\nidle 5\nkey Alt-F6\nkey F10 Alt-F10\n");
    EXPECT_EQ(atari.file("cap.dat"), "xyz!");
    EXPECT_NE(atari.result.err.find(ILL_FORMED_NOTICE), std::string::npos) << atari.result.err;

    E2eRun vt100;
    vt100.run("key F10\npaste " + ILL_FORMED + "\nidle 5\nsnapshot text t.txt\nkey F10 Alt-F10\n");
    std::string text = vt100.file("t.txt");
    EXPECT_EQ(text.substr(0, text.find('\n')).substr(0, 5), "xyz! ");
    EXPECT_NE(vt100.result.err.find(ILL_FORMED_NOTICE), std::string::npos) << vt100.result.err;
}

// The headless type refuses a text that is no UTF-8, naming the bytes, before anything runs;
// the same characters well formed are typed.
TEST(ScriptUtf8, TheHeadlessTypeRefusesBytesThatAreNoUtf8) {
    struct Case {
        std::string text;
        const char* message;
    } cases[] = {
        {"x\xC0\xAFy", "script line 2: text is not UTF-8 (from byte 2 of the text: C0)"},
        {"\xE0\x80\xAF", "script line 2: text is not UTF-8 (from byte 1 of the text: E0)"},
        {"\xF0\x80\x80\xAF", "script line 2: text is not UTF-8 (from byte 1 of the text: F0)"},
        {"ab\xED\xA0\x80", "script line 2: text is not UTF-8 (from byte 3 of the text: ED)"},
        {"\xF4\x90\x80\x80", "script line 2: text is not UTF-8 (from byte 1 of the text: F4)"},
        {"\xC3\xA9\xE2\x94", "script line 2: text is not UTF-8 (from byte 3 of the text: E2 94)"},
    };
    for (const Case& c : cases) {
        TempDir dir;
        ChildResult r =
            run_glyphex_script(dir, "key F10\ntype " + c.text + "\nsnapshot text t.txt\n");
        EXPECT_EQ(r.status, 2) << c.message;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
        EXPECT_FALSE(std::filesystem::exists(dir.file("t.txt"))) << c.message;
    }
    E2eRun r;
    r.run("key F10\ntype x/y\xC3\xA9\nsnapshot text t.txt\nkey F10 Alt-F10\n");
    std::string text = r.file("t.txt");
    EXPECT_EQ(text.substr(0, text.find('\n')).substr(0, 6), "x/y\xC3\xA9 ");
}

// The window and the terminal hand their pastes to the same path: what they show after a
// UTF-8 paste on the Atari screen is what the headless paste shows.
#ifdef GLYPHEX_HAVE_SDL
TEST(PasteUtf8, TheWindowTypesTheAtariCharactersOfTheClipboard) {
    XServer server;
    ASSERT_TRUE(server.ok()) << server.why();
    TempDir dir, ref;
    Picture want;
    ASSERT_TRUE(headless_picture(ref, {"key a", "key F10", "paste ┌─┐♥▗\\n◢↑x", "idle 5"}, want));
    WindowSession w(server, dir);
    ASSERT_TRUE(w.ok()) << w.stderr_text();
    w.keys({"a", "F10"});
    server.set_cut_buffer("┌─┐♥▗\n◢↑x");
    w.keys({"shift+Insert"});
    EXPECT_EQ(w.wait_for_picture(want), "");
    EXPECT_NE(w.stderr_text().find("paste: 1 character was not typed (1 that would act"),
              std::string::npos)
        << w.stderr_text();
}
#endif

#ifdef GLYPHEX_HAVE_TTY
TEST(PasteUtf8, TheTerminalTypesTheAtariCharactersOfABracketedPaste) {
    TempDir dir;
    Tmux t(glyphex_command(dir, "LANG=C.UTF-8"));
    ASSERT_TRUE(atascii_screen_up(t));
    paste(t, "┌─┐♥▗◢↑x");
    // The quadrant and the triangle show the left characters of their pairs (common fonts).
    std::u32string want = U"┌─┐♥";
    for (uint8_t code : {0x09, 0x08}) want += atari_cell_pair(code, true).left.ch;
    want += U"x";
    EXPECT_TRUE(t.wait_for([&] { return atari_row(t.row(0)).find(want) == 0; })) << utf8(t.row(0));
}
#endif
} // namespace
