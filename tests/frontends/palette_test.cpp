// --palette atari in the window and the terminal: the real glyphex viewing a file shows the
// Atari screen light blue on blue, as `glyphex render --palette atari` draws the same file.
#include "frontends/sdl_session.h"
#include "frontends/tty_session.h"
#include "pc/render.h"
#include "support/test_pc.h"
#include <gtest/gtest.h>

namespace {
const std::string ART = "READY\x9B\xC1tari";

uint32_t atari_rgb(int index) {
    VideoAdapter v;
    v.mode = 4;
    return mode4_rgb(v, index, Mode4Colors::Atari);
}

#ifdef GLYPHEX_HAVE_SDL
TEST(PaletteWindow, TheWindowShowsWhatRenderDrawsInABlackBorder) {
    XServer server;
    ASSERT_TRUE(server.ok()) << server.why();
    TempDir dir;
    write_file(dir.file("art.atr"), ART);
    ChildResult r = run_program({GLYPHEX_BINARY, "render", "--palette", "atari", "art.atr", "-o",
                                 "art.png", "--status", "--cursor", "--scale", "1", "--no-aspect"},
                                "", dir.path);
    ASSERT_EQ(r.status, 0) << r.err;
    Picture expected;
    ASSERT_TRUE(read_png(dir.file("art.png"), expected));
    ASSERT_EQ(expected.pixels[std::size_t(100 * expected.width + 300)], atari_rgb(0));
    WindowSession w(server, dir, {}, {"--palette", "atari", "art.atr"});
    ASSERT_TRUE(w.ok()) << w.stderr_text();
    EXPECT_EQ(w.wait_for_picture(expected), "");
    Shot s;
    ASSERT_TRUE(w.shot(s));
    ExpectedLayout l = expected_layout(s.width, s.height);
    EXPECT_EQ(s.at(l.frame_x + 2, l.frame_y + l.frame_h / 2), 0u); // the Atari's black border
}
#endif

#ifdef GLYPHEX_HAVE_TTY
TEST(PaletteTerminal, TheAtariScreenIsLightBlueOnBlue) {
    TempDir dir;
    write_file(dir.file("art.atr"), ART);
    Tmux t(glyphex_command(dir, "LANG=C.UTF-8 COLORTERM=truecolor", "--palette atari art.atr"));
    ASSERT_TRUE(t.started()) << t.why();
    ASSERT_TRUE(t.wait_for([&] { return atari_row(t.row(0)).rfind(U"READY", 0) == 0; }));
    std::string line = t.tmux({"capture-pane", "-p", "-e", "-S", "0", "-E", "0"}).out;
    // The R of READY: foreground the characters' colour, background the blue, in 24 bits.
    auto sgr = [](uint32_t rgb, int which) {
        return std::to_string(which) + ";2;" + std::to_string(rgb >> 16) + ";" +
               std::to_string((rgb >> 8) & 0xFF) + ";" + std::to_string(rgb & 0xFF);
    };
    std::size_t r = line.find('R');
    ASSERT_NE(r, std::string::npos) << line;
    std::string before = line.substr(0, r);
    EXPECT_NE(before.find(sgr(atari_rgb(3), 38)), std::string::npos) << before;
    EXPECT_NE(before.find(sgr(atari_rgb(0), 48)), std::string::npos) << before;
}
#endif
} // namespace
