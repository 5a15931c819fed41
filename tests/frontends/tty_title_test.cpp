// The terminal names the art of a file being viewed from its SAUCE record, in the strip: on
// the row below the picture, or in the terminal's title when it has no row to spare. The real
// glyphex FILE in a private tmux.
#include "frontends/tty_session.h"
#include <gtest/gtest.h>

#ifdef GLYPHEX_HAVE_TTY
namespace {
TEST(TtyTitle, AFileViewedNamesItsArtInTheStrip) {
    std::string art = "\x7D"
                      "ART\x9B";
    std::string r = "SAUCE00Harbour Lights" + std::string(35 - 14, ' ') + "Ann" +
                    std::string(17, ' ') + "Crew" + std::string(16, ' ') + "19940502";
    r += std::string(128 - r.size(), '\0');
    const std::string named = "art.atr - Harbour Lights by Ann / Crew, 1994-05-02";
    struct Case {
        int rows;
        bool in_title; // a terminal of 25 rows shows the strip in its title
    } cases[] = {{30, false}, {25, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rows);
        TempDir dir;
        write_file(dir.file("art.atr"), art + "\x1A" + r);
        Tmux t(glyphex_command(dir, "LANG=C.UTF-8", "art.atr"), 100, c.rows);
        ASSERT_TRUE(t.started()) << t.why();
        auto shown = [&] { return c.in_title ? from_utf8(t.show("#{pane_title}")) : t.row(25); };
        EXPECT_TRUE(t.wait_for([&] {
            return shown().find(from_utf8(named)) != std::u32string::npos;
        })) << utf8(shown());
    }
}
} // namespace
#endif
