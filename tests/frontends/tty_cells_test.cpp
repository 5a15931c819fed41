// What the terminal front end shows for the mode 4 screen, read from the real program's
// drawing: the condensed lettering of the bottom row as text, the cells beside a heart, and
// the glyphs that common fonts lack.
#include "atascii/screen.h"
#include "atascii/screen_fixture.h"
#include "atascii/screen_save.h"
#include "fonts/utf8.h"
#include "pc/render.h"
#include <cstring>
#include <gtest/gtest.h>

#ifdef GLYPHEX_HAVE_TTY
#include "frontends/tty/screen_cells.h"

namespace {
std::string row_text(const TtyPicture& p, int row, int from = 0, int to = TTY_COLUMNS) {
    std::string s;
    for (int c = from; c < to; ++c) append_utf8(p.cells[std::size_t(row * TTY_COLUMNS + c)].ch, s);
    return s;
}

TtyPicture shown(const AtasciiMachine& m, bool common = false) {
    CellReader reader;
    reader.set_common_glyphs(common);
    TtyPicture p;
    reader.read(m.pc.video, p);
    return p;
}

TEST(TtyCells, TheStatusLineShowsAsTextInTheBarsColours) {
    AtasciiMachine m;
    TtyPicture off = shown(m);
    EXPECT_EQ(row_text(off, 24),
              "GLYPHEX/ATASCII" + std::string(38, ' ') + "Capture OFF" + std::string(16, ' '));
    const TtyCell& letter = off.cells[24 * TTY_COLUMNS + 0];
    EXPECT_EQ(letter.fg, mode4_color(m.pc.video, 0));
    EXPECT_EQ(letter.bg, mode4_color(m.pc.video, 1));
    EXPECT_EQ(off.cells[24 * TTY_COLUMNS + 79].bg, letter.bg);

    m.g.run.capture_on = 1;
    draw_status_line(m.g);
    EXPECT_EQ(row_text(shown(m), 24, 53, 66), "Capture ON   ");
}

TEST(TtyCells, TheScreenFilesMessageAndACursorOverTheBarStayReadable) {
    AtasciiMachine m;
    std::strcpy(m.g.settings.screen_name, "/nonexistent/folder/screen.dat");
    screen_save(m.g);
    EXPECT_EQ(row_text(shown(m), 24, 0, 30), "Could not open screen file" + std::string(4, ' '));

    // A wrap from row 23 leaves the cursor over the start of the bar: the cell shows the
    // cursor, the rest of the lettering is still text.
    AtasciiMachine wrap;
    wrap.at(23, 0);
    wrap.put_text(std::string(40, 'x'));
    TtyPicture p = shown(wrap);
    EXPECT_EQ(row_text(p, 24, 0, 2), "  ");
    EXPECT_NE(p.cells[24 * TTY_COLUMNS].bg, p.cells[24 * TTY_COLUMNS + 2].bg);
    EXPECT_EQ(row_text(p, 24, 3, 16), "YPHEX/ATASCII");
    EXPECT_EQ(row_text(p, 24, 53, 64), "Capture OFF");
}

TEST(TtyCells, SymbolsAreFollowedByABlankAndLinesByTheirContinuation) {
    AtasciiMachine m;
    m.put({0x00, 0x10, 0x60, 0x7B, 0x12, 0x11, 0x0A});
    EXPECT_EQ(row_text(shown(m), 0, 0, 14), "♥ ♣ ♦ ♠ ──┌─\U0001FB4D\U0001FB3F");
}

TEST(TtyCells, CommonFontsGetCharactersTheyHave) {
    AtasciiMachine m;
    m.put({0x02, 0x0D, 'A'});
    // The quarter blocks at their weight: the right quarter is the right half of the right
    // cell; common fonts draw the upper quarter as the lower three quarters in exchanged
    // colours.
    TtyPicture common = shown(m, true), exact = shown(m, false);
    EXPECT_EQ(row_text(common, 0, 0, 6), " ▐▆▆A ");
    EXPECT_EQ(row_text(exact, 0, 0, 6), " ▐\U0001FB82\U0001FB82A ");
    EXPECT_EQ(common.at(0, 2).fg, exact.at(0, 2).bg);
    EXPECT_EQ(common.at(0, 2).bg, exact.at(0, 2).fg);
}
} // namespace
#endif
