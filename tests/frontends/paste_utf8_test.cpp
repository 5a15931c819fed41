// UTF-8 pastes onto the two screens of the real program, through headless paste commands:
// the Atari screen types the Atari characters the text shows, the VT100 screen code page 437,
// and what either cannot draw is left out and counted in one notice.
#include "e2e/atascii_e2e.h"
#include "frontends/sdl_session.h"
#include "frontends/tty_session.h"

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
    ASSERT_TRUE(t.started()) << t.why();
    ASSERT_TRUE(t.wait_for([&] { return menu_shown(t); }));
    t.keys({"a", "F10"});
    ASSERT_TRUE(t.wait_for([&] { return !menu_shown(t); }));
    t.tmux({"set-buffer", "--", "┌─┐♥▗◢↑x"});
    t.tmux({"paste-buffer", "-p"});
    EXPECT_TRUE(t.wait_for([&] { return atari_row(t.row(0)).find(U"┌─┐♥▗◢x") == 0; }))
        << utf8(t.row(0));
}
#endif
} // namespace
