// The VT100 and VT52 control functions, driven by byte streams through vt_input.
#include "vt100/vt_screen.h"
#include <gtest/gtest.h>

namespace {

// Feeds byte streams to a new VtScreen and compares cursor, cells, attributes and mode fields with
// what each control function should leave. Sequences count rows and columns from one, while the
// expected "row,col" strings and the line() and char_at() arguments count from zero, so ESC [5;10f
// is checked as "4,9". Sequences fed to one screen build on each other: a region, mode or tab stop
// set early still holds later in that test. The terminal has 24 rows of 80 columns; row 24, the
// 25th, lies outside it.
const std::string ESC = "\x1b";

std::string row_of(char c) {
    return std::string(80, c);
}

struct Move {
    std::string bytes;
    const char* cursor;
};

// The terminal's own cursor and the console's are separate state, so both are compared. A new
// screen for each case keeps one case's moves out of the next.
void expect_moves(const std::vector<Move>& cases) {
    for (const Move& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.bytes));
        VtScreen s;
        s.feed(c.bytes);
        EXPECT_EQ(s.cursor(), c.cursor);
        EXPECT_EQ(s.console_cursor(), c.cursor);
    }
}

TEST(VtControl, CursorMovesStopAtTheEdges) {
    // A count of 0 or none moves by one: from row 10, ESC [0A, ESC [A and ESC [1A each reach row
    // 9. In the last case the cursor starts at row 7, inside region rows 5 to 10, and still runs
    // down to row 23.
    expect_moves({
        {ESC + "[A", "0,0"},
        {ESC + "[4;1H" + ESC + "[5A", "0,0"},
        {ESC + "[11;1H" + ESC + "[0A", "9,0"},
        {ESC + "[11;1H" + ESC + "[A", "9,0"},
        {ESC + "[11;1H" + ESC + "[1A", "9,0"},
        {ESC + "[B", "1,0"},
        {ESC + "[99B", "23,0"},
        {ESC + "[C", "0,1"},
        {ESC + "[200C", "0,79"},
        {ESC + "[1;10H" + ESC + "[3D", "0,6"},
        {ESC + "[D", "0,0"},
        {ESC + "[6;11r" + ESC + "[8;1H" + ESC + "[20B", "23,0"}, // outside origin mode
    });
}

TEST(VtControl, CursorPositionIsOneBasedAndClamped) {
    // A coordinate that is 0 or left out reads as 1, so ESC [;7H goes to row 0, column 6. The
    // first two cases move away beforehand because a new screen is already at 0,0.
    expect_moves({
        {ESC + "[5;5H" + ESC + "[H", "0,0"},
        {ESC + "[5;5H" + ESC + "[0;0H", "0,0"},
        {ESC + "[1;1H", "0,0"},
        {ESC + "[30;100H", "23,79"},
        {ESC + "[5;10f", "4,9"},
        {ESC + "[7H", "6,0"},
        {ESC + "[;7H", "0,6"},
    });
}

TEST(VtControl, OriginModeAddressesAndStopsWithinTheRegion) {
    VtScreen s;
    // ESC [6;11r makes rows 5 to 10 the region, and switching origin mode on homes the cursor to
    // its first row, not to the screen's.
    s.feed(ESC + "[6;11r" + ESC + "[?6h");
    EXPECT_EQ(s.cursor(), "5,0");
    s.feed(ESC + "[3;3H" + ESC + "[1;1H");
    EXPECT_EQ(s.cursor(), "5,0");
    s.feed(ESC + "[3;3H");
    EXPECT_EQ(s.cursor(), "7,2");
    // From row 7, twenty up stops at row 5 and twenty down at row 10; the column stays 2.
    s.feed(ESC + "[20A");
    EXPECT_EQ(s.cursor(), "5,2");
    s.feed(ESC + "[20B");
    EXPECT_EQ(s.cursor(), "10,2");
    s.feed(ESC + "[10;4H"); // row 14 is below the region: stopped at its last row
    EXPECT_EQ(s.cursor(), "10,3");
    EXPECT_EQ(s.console_cursor(), "10,3");
    // The reply is fed back to this screen's parser. Its ESC is used up ending the request, so the
    // rest shows as text from the cursor's column, after three blanks.
    s.feed(ESC + "[6n"); // counted from the screen's corner
    EXPECT_EQ(s.line(10), "   [11;4R");
    s.feed(ESC + "[2;3r"); // the region follows in origin mode
    EXPECT_EQ(s.cursor(), "1,0");
    s.feed(ESC + "[?6l");
    EXPECT_EQ(s.cursor(), "0,0");
    // With origin mode off again, the move passes the region's last row, 2, and stops at the
    // screen's.
    s.feed(ESC + "[30B");
    EXPECT_EQ(s.cursor(), "23,0");
}

TEST(VtControl, ScrollRegionWithoutOriginModeHomesTheCursor) {
    VtScreen s;
    s.feed(ESC + "[12;40H" + ESC + "[6;11r");
    EXPECT_EQ(s.cursor(), "0,0");
    EXPECT_EQ(s.g.term.scroll_top, 5);
    EXPECT_EQ(s.g.term.scroll_bottom, 10);
    // A bottom row past the screen is cut back to the last row, index 23.
    s.feed(ESC + "[1;30r");
    EXPECT_EQ(s.g.term.scroll_bottom, 23);
}

TEST(VtControl, ScrollRegionRequestsThatAreIgnored) {
    // An ignored request must leave both the old region, rows 2 to 7, and the cursor alone, since
    // an accepted one would home it. The cases are no parameters, one row, reversed rows, a top
    // row below the screen, and 40000, which wraps to a negative row.
    const std::string ignored[] = {ESC + "[r",      ESC + "[5;5r",   ESC + "[9;2r",
                                   ESC + "[30;40r", ESC + "[26;30r", ESC + "[5;40000r"};
    for (const std::string& bytes : ignored) {
        SCOPED_TRACE(testing::PrintToString(bytes));
        VtScreen s;
        s.feed(ESC + "[3;8r" + ESC + "[12;40H" + bytes);
        EXPECT_EQ(s.g.term.scroll_top, 2);
        EXPECT_EQ(s.g.term.scroll_bottom, 7);
        EXPECT_EQ(s.cursor(), "11,39");
    }
}

TEST(VtControl, ARegionOfTheLastRowAloneScrollsThatRow) {
    VtScreen s;
    // ESC [24;30r is taken although ESC [5;5r is refused: the bottom is given as larger than the
    // top and becomes the same row once cut back to 23. The line feed keeps the column, so C lands
    // in column 1.
    s.feed(ESC + "[10;10H" + ESC + "[24;30r" + "A" + ESC + "[24;1H" + "B\nC");
    EXPECT_EQ(s.g.term.scroll_top, 23);
    EXPECT_EQ(s.g.term.scroll_bottom, 23);
    EXPECT_EQ(s.line(0), "A"); // the region's set-up homed the cursor
    EXPECT_EQ(s.line(9), "");
    EXPECT_EQ(s.line(22), "");
    EXPECT_EQ(s.line(23), " C"); // the line feed scrolled B away
    EXPECT_EQ(s.cursor(), "23,2");
}

TEST(VtControl, EraseInDisplayIsBoundedByTheRegion) {
    VtScreen s;
    s.fill_rows();
    // fill_rows gives row r the letter 'a' + r, so e in row 4 and l in row 11 border the erased
    // rows 5 to 10. Erasing leaves the cursor in place.
    s.feed(ESC + "[6;11r" + ESC + "[8;5H" + ESC + "[2J");
    EXPECT_EQ(s.line(4), row_of('e'));
    for (int r = 5; r <= 10; ++r) EXPECT_EQ(s.line(r), "") << r;
    EXPECT_EQ(s.line(11), row_of('l'));
    EXPECT_EQ(s.cursor(), "7,4");

    VtScreen t;
    t.fill_rows();
    // The cursor is in row 2, above the region, and there none of the three erase forms changes a
    // cell.
    t.feed(ESC + "[6;11r" + ESC + "[3;5H" + ESC + "[2J" + ESC + "[J" + ESC + "[1J");
    for (int r = 0; r < 24; ++r) EXPECT_EQ(t.line(r), row_of(char('a' + r))) << r;
}

TEST(VtControl, EraseBelowAndAboveTheCursor) {
    VtScreen s;
    s.fill_rows();
    s.feed(ESC + "[3;5H" + ESC + "[J");
    EXPECT_EQ(s.line(1), row_of('b'));
    // The cursor is in column 4 and its own cell is erased, which leaves columns 0 to 3; line()
    // drops the trailing blanks.
    EXPECT_EQ(s.line(2), "cccc");
    EXPECT_EQ(s.line(3), "");
    EXPECT_EQ(s.line(23), "");

    VtScreen t;
    t.fill_rows();
    t.feed(ESC + "[3;5H" + ESC + "[1J");
    EXPECT_EQ(t.line(1), "");
    EXPECT_EQ(t.line(2), "     " + std::string(75, 'c')); // the cursor's own column too
    EXPECT_EQ(t.line(3), row_of('d'));

    VtScreen u; // ESC J is ED 0 in either mode
    u.fill_rows();
    // ESC Y takes each coordinate plus 32: 0x22 is row 2 and 0x24 column 4, the same cell the
    // other two screens use.
    u.feed(ESC + "[?2l" + ESC + "Y" + "\x22\x24" + ESC + "J");
    EXPECT_EQ(u.line(2), "cccc");
    EXPECT_EQ(u.line(3), "");
}

TEST(VtControl, EraseInLine) {
    struct Case {
        std::string bytes;
        std::string row;
    };
    // The cursor is at row 5, column 10, and its cell belongs to both halves: erasing to the right
    // keeps 10 letters, erasing to the left blanks 11. Parameter 3 does nothing. The last case
    // addresses the cell again because setting the region homes the cursor.
    const Case cases[] = {
        {ESC + "[K", std::string(10, 'f')},
        {ESC + "[0K", std::string(10, 'f')},
        {ESC + "K", std::string(10, 'f')},
        {ESC + "[1K", std::string(11, ' ') + std::string(69, 'f')},
        {ESC + "[2K", ""},
        {ESC + "[3K", row_of('f')},
        {ESC + "[2;4r" + ESC + "[6;11H" + ESC + "[2K", row_of('f')}, // outside the region
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.bytes));
        VtScreen s;
        s.fill_rows();
        s.feed(ESC + "[6;11H" + c.bytes);
        EXPECT_EQ(s.line(5), c.row);
        EXPECT_EQ(s.line(4), row_of('e'));
        EXPECT_EQ(s.cursor(), "5,10");
    }
}

TEST(VtControl, SelectGraphicRendition) {
    struct Case {
        std::string bytes;
        uint8_t attribute;
    };
    // Each sequence builds the attribute from normal, 0x07, whatever was set before. The order of
    // parameters does not matter: 1;7 and 7;4;1 both give 0x79. A 0 after a 7 does not cancel it,
    // and unknown numbers such as 31 are skipped. Blink adds 0x80, so 4;7 is 0x71 and 5;4;7 is
    // 0xF1.
    const Case cases[] = {
        {ESC + "[m", 0x07},
        {ESC + "[0m", 0x07},
        {ESC + "[1m", 0x0F},
        {ESC + "[4m", 0x01},
        {ESC + "[1;4m", 0x09},
        {ESC + "[7m", 0x70},
        {ESC + "[1;7m", 0x79},
        {ESC + "[4;7m", 0x71},
        {ESC + "[7;4;1m", 0x79},
        {ESC + "[5m", 0x87},
        {ESC + "[5;4;7m", 0xF1},
        {ESC + "[7;0m", 0x70},
        {ESC + "[3;31;44m", 0x07},
        {ESC + "[7;7;7m", 0x70},
        {ESC + "[1m" + ESC + "[4m", 0x01}, // built anew: no bold underline
        {ESC + "[1m" + ESC + "[m", 0x07},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.bytes));
        VtScreen s;
        // The a is shown before the change and must keep its own attribute.
        s.feed("a" + c.bytes + "b");
        EXPECT_EQ(s.attr_at(0, 0), 0x07);
        EXPECT_EQ(s.attr_at(0, 1), c.attribute);
    }
}

TEST(VtControl, ErasedAreasTakeTheCurrentAttribute) {
    VtScreen s;
    s.feed(ESC + "[7m" + ESC + "[2J");
    EXPECT_EQ(s.attr_at(0, 0), 0x70);
    EXPECT_EQ(s.attr_at(23, 79), 0x70);
    EXPECT_EQ(s.attr_at(24, 0), 0x07); // the status row is not the terminal's
}

TEST(VtControl, ScreenModeChangesOnlyWhatIsDrawnAfterIt) {
    VtScreen s;
    // Cells already on the screen are not inverted: a stays 0x07 though the mode is switched after
    // it.
    s.feed("a" + ESC + "[?5h" + "b" + ESC + "[?5l" + "c");
    EXPECT_EQ(s.attr_at(0, 0), 0x07);
    EXPECT_EQ(s.attr_at(0, 1), 0x70);
    EXPECT_EQ(s.attr_at(0, 2), 0x07);
}

TEST(VtControl, Vt52ModeAndBack) {
    VtScreen s;
    s.feed(ESC + "[10;10H" + ESC + "A");
    EXPECT_EQ(s.cursor(), "9,9"); // ESC A does nothing in ANSI mode
    EXPECT_EQ(s.line(9), "");
    s.feed(ESC + "[?2l" + ESC + "A");
    EXPECT_EQ(s.cursor(), "8,9");
    // From 8,9: two down, one right and two left give 10,8.
    s.feed(ESC + "B" + ESC + "B" + ESC + "C" + ESC + "D" + ESC + "D");
    EXPECT_EQ(s.cursor(), "10,8");
    s.feed(ESC + "H");
    EXPECT_EQ(s.cursor(), "0,0");
    s.feed(ESC + "[?5h" + ESC + "[2;2H"); // CSI sequences still work
    EXPECT_EQ(s.cursor(), "1,1");
    s.feed(ESC + "E" + ESC + "M"); // ANSI only: consumed, nothing happens
    EXPECT_EQ(s.cursor(), "1,1");
    EXPECT_EQ(s.line(1), "");
    // ESC < returns to ANSI mode, which makes the ESC A after it a no-op again.
    s.feed(ESC + "<" + ESC + "A");
    EXPECT_EQ(s.cursor(), "1,1");
    EXPECT_EQ(s.g.vt.ansi_mode, 1);
}

TEST(VtControl, EscapeDAndHDependOnTheMode) {
    VtScreen s;
    s.fill_rows();
    s.feed(ESC + "[24;5H" + ESC + "D"); // index at the last row: scrolls, cursor stays
    EXPECT_EQ(s.line(0), row_of('b'));
    EXPECT_EQ(s.line(23), "");
    EXPECT_EQ(s.cursor(), "23,4");
    s.feed(ESC + "[3g" + ESC + "[1;4H" + ESC + "H\r\t");
    EXPECT_EQ(s.cursor(), "0,3"); // ESC H set a tab stop at column 3
    // In VT52 mode ESC D moves left to column 2 and ESC H goes home. Had H also set a stop at
    // column 2, the two tabs would end at column 3; instead they reach 3 and then the margin.
    s.feed(ESC + "[?2l" + ESC + "D" + ESC + "H");
    EXPECT_EQ(s.cursor(), "0,0");
    s.feed("\t\t");
    EXPECT_EQ(s.cursor(), "0,79"); // no new stop in VT52 mode
}

TEST(VtControl, ModeNumbersSetTheKeyFormats) {
    VtScreen s;
    // Parameters apply in order, and both 1 and 2 set the cursor key format, so the later one
    // wins: 2;1 leaves \e[%c, 1;2 leaves \e%c. The formats hold a backslash and an e, which
    // feed_format turns into ESC.
    s.feed(ESC + "[2;1l");
    EXPECT_EQ(s.g.vt.ansi_mode, 0);
    EXPECT_STREQ(s.g.vt.cursor_key_format, "\\e[%c");
    EXPECT_STREQ(s.g.vt.keypad_format, "\\e?%c");
    s.feed(ESC + "<" + ESC + "[1;2l");
    EXPECT_STREQ(s.g.vt.cursor_key_format, "\\e%c");
    s.feed(ESC + "[?1h" + ESC + "<");
    EXPECT_STREQ(s.g.vt.cursor_key_format, "\\eO%c");
    EXPECT_STREQ(s.g.vt.keypad_format, "\\eO%c");
    s.feed(ESC + "[?2h"); // SM 2 does nothing
    EXPECT_EQ(s.g.vt.ansi_mode, 1);
}

TEST(VtControl, IndexNextLineAndReverseIndexInTheRegion) {
    VtScreen s;
    s.fill_rows();
    s.feed(ESC + "[3;6r" + ESC + "[3;7H" + ESC + "M"); // first row of the region: scroll down
    EXPECT_EQ(s.line(1), row_of('b'));
    EXPECT_EQ(s.line(2), "");
    EXPECT_EQ(s.line(3), row_of('c'));
    EXPECT_EQ(s.line(5), row_of('e'));
    EXPECT_EQ(s.line(6), row_of('g'));
    EXPECT_EQ(s.cursor(), "2,6");
    // The second ESC M leaves rows 2 and 3 blank, c in row 4 and d in row 5. ESC E on the region's
    // last row then scrolls up by one, so c and d move to rows 3 and 4.
    s.feed(ESC + "M" + ESC + "[6;7H" + ESC + "E");
    EXPECT_EQ(s.line(5), "");
    EXPECT_EQ(s.line(4), row_of('d'));
    EXPECT_EQ(s.line(3), row_of('c'));
    EXPECT_EQ(s.cursor(), "5,0");
    s.feed(ESC + "[4;9H" + ESC + "E" + ESC + "D");
    EXPECT_EQ(s.cursor(), "5,0");
    // Three of the four climb from row 5 to row 2; the fourth is at the region's top and scrolls
    // instead of moving.
    s.feed(ESC + "[?2l" + ESC + "I" + ESC + "I" + ESC + "I" + ESC + "I"); // VT52 reverse LF
    EXPECT_EQ(s.cursor(), "2,0");
    EXPECT_EQ(s.line(2), "");
}

TEST(VtControl, SaveAndRestoreTheCursorAndAttribute) {
    VtScreen s;
    s.feed(ESC + "8" + "a");
    EXPECT_EQ(s.char_at(0, 0), 'a');
    EXPECT_EQ(s.attr_at(0, 0), 0x00); // nothing saved yet: home, attribute 0
    // The attribute and position are changed after the save, so b at 4,5 in 0x79 can only come
    // from the restore.
    s.feed(ESC + "[1;7m" + ESC + "[5;6H" + ESC + "7" + ESC + "[m" + ESC + "[20;1H" + ESC + "8" +
           "b");
    EXPECT_EQ(s.char_at(4, 5), 'b');
    EXPECT_EQ(s.attr_at(4, 5), 0x79);
}

TEST(VtControl, AlignmentPatternFillsTheWorkingArea) {
    VtScreen s;
    // write_string starts at the BIOS cursor, so the cursor goes to the status row first; the
    // pattern must stop short of that row.
    set_bios_cursor(s.g, 24, 0);
    write_string(s.g, 0x70, "status");
    s.feed(ESC + "[5;6H" + ESC + "#8");
    for (int r = 0; r < 24; ++r) EXPECT_EQ(s.line(r), row_of('E')) << r;
    EXPECT_EQ(s.line(24), "status");
    EXPECT_EQ(s.cursor(), "4,5");
    EXPECT_EQ(s.console_cursor(), "4,5");
    // ESC #3 is consumed whole, without moving the cursor or showing the 3.
    s.feed(ESC + "#3x");
    EXPECT_EQ(s.char_at(4, 5), 'x');
}

TEST(VtControl, TabStopsSetAndCleared) {
    VtScreen s;
    s.feed(ESC + "[3g\t");
    EXPECT_EQ(s.cursor(), "0,79");
    s.feed(ESC + "[1;21H" + ESC + "H" + ESC + "[1;41H" + ESC + "H\r\t");
    EXPECT_EQ(s.cursor(), "0,20");
    // Without a parameter, g clears the stop in the cursor's column, here 20, so the next tab goes
    // on to 40. Parameter 2 clears nothing.
    s.feed(ESC + "[g\r\t");
    EXPECT_EQ(s.cursor(), "0,40");
    s.feed(ESC + "[2g\r\t");
    EXPECT_EQ(s.cursor(), "0,40");
}

TEST(VtControl, FullResetKeepsScreenAndAttribute) {
    VtScreen s;
    s.feed("abc" + ESC + "[7m" + ESC + "[?2l" + ESC + "[5;10r" + ESC + "[3;4H");
    // The d shows that the cursor and the reverse attribute outlive the reset, while ANSI mode and
    // the full region come back.
    s.feed(ESC + "c" + "d");
    EXPECT_EQ(s.line(0), "abc");
    EXPECT_EQ(s.char_at(2, 3), 'd');
    EXPECT_EQ(s.attr_at(2, 3), 0x70);
    EXPECT_EQ(s.g.vt.ansi_mode, 1);
    EXPECT_EQ(s.g.term.scroll_bottom, 23);
}

} // namespace
