// The ATASCII screen: the printable path with its pending wrap, the cursor, the cursor-moving
// control codes, tabs, inverse video and the status line, checked on the frame buffer.
#include <gtest/gtest.h>

#include "atascii/screen.h"
#include "atascii/screen_fixture.h"
#include "display/text_console.h"
#include "pc/video_bios.h"

namespace {

// ATASCII ends a line with this single code; 0x0D and 0x0A draw glyphs on this screen, as
// EscapeLineFeedAndReturnAreGlyphs checks.
constexpr uint8_t EOL = 0x9B;
// The cursor is shown by flipping bit 7 of the cell under it, so a blank 0x20 reads 0xA0 while the
// cursor stands there.
constexpr uint8_t CURSOR_ON_BLANK = 0xA0;

// A macro rather than a function, so that a failure is reported at the line of the test that used
// it. It compares the bytes of the whole cell in the frame buffer, not the code held in cells.
#define EXPECT_SHOWS(m, row, col, code)                                                            \
    EXPECT_EQ(cell_bytes((m).pc, row, col), shown_bytes(code))                                     \
        << "cell " << (row) << "," << (col) << " should show " << std::hex << int(code)

// The terminal's position and the position where the cursor was last shown are separate state, and
// both must agree. The last check takes the code from cells, so it proves that memory and pixels
// match; that the code is the inverted one is left to the tests that name it. It cannot be used
// with the cursor disabled, because it wants cursor_shown to be 1.
void expect_cursor_at(AtasciiMachine& m, int row, int col) {
    EXPECT_EQ(m.g.term.cursor_row, row);
    EXPECT_EQ(m.g.term.cursor_col, col);
    EXPECT_EQ(m.g.atascii.cursor_shown, 1);
    EXPECT_EQ(m.g.atascii.cursor_shown_row, row);
    EXPECT_EQ(m.g.atascii.cursor_shown_col, col);
    // The cell holds and shows the inverted code.
    EXPECT_SHOWS(m, row, col, m.g.atascii.cells[row][col]);
}

TEST(AtasciiScreen, StartsClearWithTheCursorHomeAndTheStatusLine) {
    AtasciiMachine m;
    expect_cursor_at(m, 0, 0);
    EXPECT_EQ(m.g.atascii.cells[0][0], CURSOR_ON_BLANK);
    // The home cell is skipped because it holds the cursor, 0xA0 instead of 0x20.
    for (int r = 0; r < 24; ++r)
        for (int c = 0; c < 40; ++c)
            if (r || c) {
                ASSERT_EQ(m.g.atascii.cells[r][c], 0x20);
            }
    // The status bar is colour 1 to its right end, with the text in colour 0.
    for (uint8_t b : cell_bytes(m.pc, 24, 39)) EXPECT_EQ(b, 0x55);
    EXPECT_EQ(screen_row(m.pc, 5), std::string(40, ' '));
}

TEST(AtasciiScreen, PrintableCodeIsStoredDrawnAndAdvances) {
    AtasciiMachine m;
    m.put({0x41});
    EXPECT_EQ(m.g.atascii.cells[0][0], 0x41);
    EXPECT_SHOWS(m, 0, 0, 0x41);
    expect_cursor_at(m, 0, 1);
    // row_end is one past the last column written: a character in column 0 gives 1.
    EXPECT_EQ(m.g.atascii.row_end[0], 1);
}

TEST(AtasciiScreen, EveryCodeOutsideTheControlsIsDrawnAsItsGlyph) {
    for (int code = 0; code < 256; ++code) {
        // Bit 7 does not simply carry over from one group to the other: 0x1B is a glyph while 0x9B
        // ends the line. The four ranges hold 15 codes, which leaves 241 to draw.
        bool control = (code >= 0x1C && code <= 0x1F) || (code >= 0x7D && code <= 0x7F) ||
                       (code >= 0x9B && code <= 0x9F) || code >= 0xFD;
        if (control) continue;
        // A new machine for each code keeps one code's effect on the cursor or the cells out of
        // the next check.
        AtasciiMachine m;
        m.at(3, 10);
        m.put({code});
        ASSERT_EQ(m.g.atascii.cells[3][10], code);
        ASSERT_EQ(cell_bytes(m.pc, 3, 10), shown_bytes(code)) << std::hex << code;
        ASSERT_EQ(m.g.term.cursor_col, 11) << std::hex << code;
        ASSERT_EQ(m.g.term.cursor_row, 3) << std::hex << code;
    }
}

TEST(AtasciiScreen, InverseCodeIsDrawnColourZeroOnThree) {
    AtasciiMachine m;
    m.put({0xC1});
    EXPECT_EQ(m.g.atascii.cells[0][0], 0xC1);
    // Bit 7 picks no other glyph. 0xC1 is 0x41 with bit 7 set, drawn with the two colours
    // exchanged: set pixels 0, clear pixels 3.
    EXPECT_EQ(cell_bytes(m.pc, 0, 0), glyph_bytes(0x41, 0, 3));
    EXPECT_EQ(screen_row(m.pc, 0, 0, 0), "\xC1");
}

TEST(AtasciiScreen, EscapeLineFeedAndReturnAreGlyphs) {
    AtasciiMachine m;
    m.at(2, 0);
    // The first three codes fill columns 0 to 2 and leave the cursor in column 3, so the final
    // 0x1C must end on row 1, column 3.
    m.put({0x1B, 0x0A, 0x0D, 0x1C});
    EXPECT_SHOWS(m, 2, 0, 0x1B);
    EXPECT_SHOWS(m, 2, 1, 0x0A);
    EXPECT_SHOWS(m, 2, 2, 0x0D);
    // The cursor-up after ESC still acts.
    expect_cursor_at(m, 1, 3);
}

// Filling column 39 moves the cursor to the next row at once and sets the pending flag. While the
// flag is set, an end of line is swallowed and the flag stays, so two in a row still leave row 6
// alone. The next printable code clears it. Without this, a full 40-column line followed by its
// end of line would leave an empty row.
TEST(AtasciiScreen, WrapAtTheRightMarginIsPendingAndEatsEndOfLines) {
    AtasciiMachine m;
    m.at(5, 0);
    m.put_text(std::string(40, 'X'));
    expect_cursor_at(m, 6, 0);
    EXPECT_EQ(m.g.atascii.atascii_wrap_pending, 1);
    m.put({EOL, EOL});
    expect_cursor_at(m, 6, 0);
    EXPECT_EQ(m.g.atascii.atascii_wrap_pending, 1);
    m.put({'Y'});
    EXPECT_EQ(m.g.atascii.atascii_wrap_pending, 0);
    EXPECT_SHOWS(m, 6, 0, 'Y');
    expect_cursor_at(m, 6, 1);
    EXPECT_EQ(screen_row(m.pc, 5), std::string(40, 'X'));
    // An end of line now moves on as usual.
    m.put({EOL});
    expect_cursor_at(m, 7, 0);
}

TEST(AtasciiScreen, WrapFromRowTwentyThreeDefersTheScroll) {
    AtasciiMachine m;
    m.at(0, 0);
    m.put_text("TOP");
    m.at(1, 0);
    m.put_text("SECOND");
    m.at(23, 0);
    m.put_text(std::string(40, 'Z'));
    // The cursor waits over the status line; nothing has scrolled.
    expect_cursor_at(m, 24, 0);
    EXPECT_EQ(m.g.atascii.cells[24][0], CURSOR_ON_BLANK);
    EXPECT_EQ(screen_row(m.pc, 0, 0, 2), "TOP");
    EXPECT_EQ(screen_row(m.pc, 23), std::string(40, 'Z'));

    // The scroll put off by the wrap happens now, before the code is stored: TOP is lost, SECOND
    // goes from row 1 to row 0, the Z row from 23 to 22, and Q lands on the emptied row 23.
    m.put({'Q'});
    EXPECT_EQ(screen_row(m.pc, 0, 0, 5), "SECOND");
    EXPECT_EQ(screen_row(m.pc, 22), std::string(40, 'Z'));
    EXPECT_SHOWS(m, 23, 0, 'Q');
    expect_cursor_at(m, 23, 1);
    // Starts at column 2 because Q is in column 0 and the cursor in column 1.
    EXPECT_EQ(screen_row(m.pc, 23, 2, 39), std::string(38, ' '));
    // The cell the cursor left on row 24 is a blank in colour 0 until the status line is drawn.
    for (uint8_t b : cell_bytes(m.pc, 24, 0)) EXPECT_EQ(b, 0);
    EXPECT_EQ(m.g.atascii.cells[24][0], 0x20);
    for (uint8_t b : cell_bytes(m.pc, 24, 39)) EXPECT_EQ(b, 0x55);
}

TEST(AtasciiScreen, EndOfLineOnRowTwentyThreeScrollsButNeverRowTwentyFour) {
    AtasciiMachine m;
    // Taken before any output, to show that the scroll moves rows 0 to 23 only and leaves the
    // pixels of the status line in place.
    auto status_before = cell_bytes(m.pc, 24, 5);
    m.at(1, 0);
    m.put_text("KEEP");
    m.at(23, 7);
    m.put_text("LAST");
    m.put({EOL});
    expect_cursor_at(m, 23, 0);
    EXPECT_EQ(screen_row(m.pc, 0, 0, 3), "KEEP");
    EXPECT_EQ(screen_row(m.pc, 22, 7, 10), "LAST");
    EXPECT_EQ(m.g.atascii.cells[22][7], 'L');
    EXPECT_EQ(cell_bytes(m.pc, 24, 5), status_before);
}

TEST(AtasciiScreen, CursorMovesWrapWithoutScrolling) {
    struct Case {
        int row, col;
        uint8_t code;
        int want_row, want_col;
    };
    // Vertical moves wrap among rows 0 to 23, so up from row 0 gives 23 and not the status line's
    // 24; down from 24, where a pending wrap can leave the cursor, gives 0. Horizontal moves stay
    // on their row: left from column 0 gives column 39 of the same row.
    const Case cases[] = {
        {0, 5, 0x1C, 23, 5},    {23, 5, 0x1D, 0, 5},   {24, 0, 0x1D, 0, 0},
        {0, 0, 0x1E, 0, 39},    {0, 39, 0x1F, 0, 0},   {10, 10, 0x1C, 9, 10},
        {10, 10, 0x1D, 11, 10}, {10, 10, 0x1E, 10, 9}, {10, 10, 0x1F, 10, 11},
    };
    for (const Case& c : cases) {
        AtasciiMachine m;
        m.at(5, 0);
        m.put_text("ROW5");
        m.at(c.row, c.col);
        m.put({c.code});
        expect_cursor_at(m, c.want_row, c.want_col);
        EXPECT_EQ(screen_row(m.pc, 5, 0, 3), "ROW5") << "nothing scrolled";
    }
}

TEST(AtasciiScreen, CursorLeavesTheCellsItPassedAsTheyWere) {
    AtasciiMachine m;
    m.put_text("AB");
    // From column 2 the cursor goes to 0 and back to 2, so A and B are each inverted on entry and
    // must be turned back on exit.
    m.put({0x1E, 0x1E, 0x1F, 0x1F});
    EXPECT_SHOWS(m, 0, 0, 'A');
    EXPECT_SHOWS(m, 0, 1, 'B');
    expect_cursor_at(m, 0, 2);
}

TEST(AtasciiScreen, HeartUnderTheCursorBecomesASpace) {
    AtasciiMachine m;
    m.put({0x00, 0x1E}); // a heart, then the cursor back onto it
    // Code 0 is taken as a blank when the cursor comes onto it, so the cell becomes 0xA0 instead
    // of 0x80. Leaving it flips that to 0x20, and the heart is gone for good.
    EXPECT_EQ(m.g.atascii.cells[0][0], CURSOR_ON_BLANK);
    m.put({0x1F});
    EXPECT_EQ(m.g.atascii.cells[0][0], 0x20);
    EXPECT_SHOWS(m, 0, 0, 0x20);
}

TEST(AtasciiScreen, BackspaceBlanksTheCharacterToTheLeft) {
    AtasciiMachine m;
    m.at(4, 0);
    m.put_text("ABC");
    // The cursor is in column 3 here; it steps back to column 2 first and blanks the C there.
    m.put({0x7E});
    EXPECT_SHOWS(m, 4, 0, 'A');
    EXPECT_SHOWS(m, 4, 1, 'B');
    expect_cursor_at(m, 4, 2);
    EXPECT_EQ(m.g.atascii.cells[4][2], CURSOR_ON_BLANK);
    m.put({0x1F});
    EXPECT_SHOWS(m, 4, 2, 0x20);
}

TEST(AtasciiScreen, BackspaceAtColumnZeroDoesNothingAlsoAfterAWrap) {
    AtasciiMachine m;
    m.at(4, 0);
    m.put({0x7E});
    expect_cursor_at(m, 4, 0);
    m.put_text(std::string(40, 'W'));
    // The cursor is at column 0 of row 5 with the wrap pending. Backspace does not go back over
    // the margin to the last W, nor does it clear the pending flag.
    m.put({0x7E});
    expect_cursor_at(m, 5, 0);
    EXPECT_EQ(screen_row(m.pc, 4), std::string(40, 'W'));
    EXPECT_EQ(m.g.atascii.atascii_wrap_pending, 1);
}

TEST(AtasciiScreen, TabStopsDefaultSetAndCleared) {
    AtasciiMachine m;
    m.at(2, 0);
    // The second 39 is a tab pressed at the margin, which stays there rather than going on to the
    // next row.
    for (int want : {7, 15, 23, 31, 39, 39}) {
        m.put({0x7F});
        expect_cursor_at(m, 2, want);
    }
    m.at(2, 15);
    m.put({0x9E}); // clear the stop at 15
    expect_cursor_at(m, 2, 15);
    m.at(2, 3);
    m.put({0x9F}); // set one at 3
    m.at(2, 0);
    // The new stop at 3 comes first, and 7 is followed by 23 because 15 was cleared.
    for (int want : {3, 7, 23}) {
        m.put({0x7F});
        expect_cursor_at(m, 2, want);
    }
    // With no stop to the right the cursor goes to the margin.
    for (int16_t& s : m.g.term.tab_stops) s = 0;
    m.at(2, 1);
    m.put({0x7F});
    expect_cursor_at(m, 2, 39);
    // Tabs only move the cursor and write nothing. Column 39 is left out because the cursor stands
    // on it.
    EXPECT_EQ(screen_row(m.pc, 2, 0, 38), std::string(39, ' '));
}

TEST(AtasciiScreen, BellSoundsAndDrawsNothing) {
    AtasciiMachine m;
    m.at(3, 3);
    auto before = m.pc.beeps;
    m.put({0xFD});
    EXPECT_EQ(m.pc.beeps, before + 1);
    expect_cursor_at(m, 3, 3);
    EXPECT_EQ(screen_row(m.pc, 3, 0, 2), "   ");
}

TEST(AtasciiScreen, PutKeyTranslatesAndAddsInverse) {
    AtasciiMachine m;
    atascii_put_key(m.g, 'A');
    EXPECT_EQ(m.g.atascii.cells[0][0], 'A');
    // Inverse adds bit 7 to the translated code, 0x41 becoming 0xC1. Cursor moves must be exempt:
    // 0x1E with bit 7 would be 0x9E, which clears a tab stop.
    m.g.term.inverse = 1;
    atascii_put_key(m.g, 0x1E41); // only the low 8 bits count
    EXPECT_EQ(m.g.atascii.cells[0][1], 0xC1);
    EXPECT_EQ(cell_bytes(m.pc, 0, 1), glyph_bytes(0x41, 0, 3));
    // A cursor key stays a cursor move: ASCII 0xF3 is ATASCII 0x1E, cursor left.
    atascii_put_key(m.g, 0xF3);
    expect_cursor_at(m, 0, 1);
    EXPECT_EQ(m.g.atascii.cells[0][1], 0x41); // the cursor over an inverse A shows a plain one
    // Backspace (ASCII 8, ATASCII 0x7E) arrives as 0xFE and deletes the character.
    atascii_put_key(m.g, 8);
    // The mask drops the cursor's inversion. A plain 0x7E would have moved to column 0 and blanked
    // the A; 0xFE works on the cell at the cursor and leaves the cursor where it is.
    EXPECT_EQ(m.g.atascii.cells[0][1] & 0x7F, 0x20);
    EXPECT_EQ(m.g.atascii.cells[0][0], 'A');
    expect_cursor_at(m, 0, 1);
}

TEST(AtasciiScreen, DisabledCursorLeavesCellsPlain) {
    AtasciiMachine m;
    // The cursor is already on the home cell at start-up, so it is taken off first; the setting
    // then keeps it from being shown as text goes out.
    cursor_hide(m.g);
    m.g.settings.graphics_cursor = 0;
    m.put_text("HI");
    EXPECT_EQ(m.g.atascii.cursor_shown, 0);
    EXPECT_EQ(m.g.atascii.cells[0][2], 0x20);
    EXPECT_SHOWS(m, 0, 2, 0x20);
    // The position is still followed while the cursor is not shown.
    EXPECT_EQ(m.g.atascii.cursor_shown_col, 2);
}

TEST(AtasciiScreen, ClearScreenCodeBlanksAndRedrawsTheStatusLine) {
    AtasciiMachine m;
    m.at(10, 10);
    m.put_text("GONE");
    m.g.run.capture_on = 0;
    // Something over the status line that the clear must replace.
    gfx_draw_glyph(m.g, 312, 7, 0x41, 3, 0, ROP_REPLACE);
    m.put({0x7D});
    expect_cursor_at(m, 0, 0);
    // Row 24 is included: the status line exists only as pixels, and its cells stay blank.
    for (int r = 0; r < 25; ++r)
        for (int c = 0; c < 40; ++c)
            if (r || c) {
                ASSERT_EQ(m.g.atascii.cells[r][c], 0x20);
            }
    EXPECT_EQ(screen_row(m.pc, 10), std::string(40, ' '));
    for (uint8_t b : cell_bytes(m.pc, 24, 39)) EXPECT_EQ(b, 0x55);
}

// The colour of pixel x (0..319) on the status line's top row of pixels, read from the bytes.
int status_pixel(const Pc& pc, int x, int r) {
    int s = 24 * 8 + r;
    uint8_t b = pc.video.memory[(s & 1) * 0x2000 + (s >> 1) * 80 + x / 4];
    // Four pixels share a byte with the leftmost in the top two bits, so x % 4 of 0 to 3 shifts by
    // 6, 4, 2 and 0.
    return (b >> (6 - 2 * (x % 4))) & 3;
}

// The pixels a condensed string shows from x: each glyph 6 columns, the last one 8.
void expect_condensed(const Pc& pc, int x0, const std::string& text) {
    for (int r = 0; r < 8; ++r)
        for (int x = 0; x < int(text.size()) * 6 + 2; ++x) {
            // Each glyph is drawn over the last two columns of the one before, so a pixel belongs
            // to the later glyph.
            int i = x / 6, c = x % 6;
            // The two extra pixels at the end belong to the last glyph's columns 6 and 7. With ten
            // characters, x 60 gives i 10 and c 0, corrected to i 9 and c 6.
            if (i == int(text.size())) i--, c += 6;
            int bit = atari_font[uint8_t(text[i]) * 8 + r] & (0x80 >> c);
            ASSERT_EQ(status_pixel(pc, x0 + x, r), bit ? 0 : 1)
                << text << " x " << x0 + x << " row " << r;
        }
}

TEST(AtasciiStatusLine, GraphicsScreenBarWithCondensedText) {
    for (int16_t on : {0, 1}) {
        AtasciiMachine m;
        m.at(7, 9);
        m.g.run.capture_on = on;
        // An unusual attribute, so that the check below can tell a restored value from a default
        // one.
        m.g.console.text_attribute = 0x15;
        draw_status_line(m.g);
        expect_condensed(m.pc, 0, "GLYPHEX/ATASCII ");
        expect_condensed(m.pc, 215, on ? "Capture ON" : "Capture OFF");
        // The 16 characters on the left end at pixel 97, so the bar must be bare from 98 up to the
        // capture text at 215. One row of pixels is sampled.
        for (int x = 16 * 6 + 2; x < 215; ++x) ASSERT_EQ(status_pixel(m.pc, x, 3), 1) << x;
        for (int c = 0; c < 40; ++c) EXPECT_EQ(m.g.atascii.cells[24][c], 0x20);
        EXPECT_EQ(m.g.term.cursor_row, 7);
        EXPECT_EQ(m.g.term.cursor_col, 9);
        EXPECT_EQ(m.pc.video.cursor_row[0], 7);
        EXPECT_EQ(m.pc.video.cursor_col[0], 9);
        EXPECT_EQ(m.g.console.text_attribute, 0x15);
        expect_cursor_at(m, 7, 9);
    }
}

TEST(AtasciiStatusLine, TextScreenReverseVideoRow) {
    for (int16_t on : {0, 1}) {
        TestMachine m;
        gfx_set_mode(m.g, 2);
        m.g.term.cursor_row = 3;
        m.g.term.cursor_col = 4;
        m.g.run.capture_on = on;
        draw_status_line(m.g);
        // The parts add up to the full row: 12 + 54 + 14 = 80. The capture text is padded to 14
        // either way, so ON fully replaces OFF.
        std::string want = std::string("VT100/ASCII ") + std::string(54, ' ') +
                           (on ? "Capture ON    " : "Capture OFF   ");
        EXPECT_EQ(m.row_text(24), want);
        for (int c = 0; c < 80; ++c) EXPECT_EQ(m.attr_at(24, c), 0x70) << c;
        EXPECT_EQ(m.g.term.cursor_row, 3);
        EXPECT_EQ(m.g.term.cursor_col, 4);
        EXPECT_EQ(m.pc.video.cursor_row[0], 3);
        EXPECT_EQ(m.pc.video.cursor_col[0], 4);
        EXPECT_EQ(m.g.console.text_attribute, 7);
        // Text here would mean that writing the last column of row 24 had scrolled the screen.
        EXPECT_EQ(m.row_text(23), std::string(80, ' '));
    }
}

TEST(AtasciiScreen, RedrawBringsBackContentsAndCursor) {
    AtasciiMachine m;
    m.at(3, 0);
    m.put_text("HELLO");
    m.put({0xC1, 0x00});
    m.at(12, 20);
    m.put_text("X");
    std::array<std::array<uint8_t, 16>, 24 * 40> before;
    for (int r = 0; r < 24; ++r)
        for (int c = 0; c < 40; ++c) before[r * 40 + c] = cell_bytes(m.pc, r, c);
    // Leaving the loop hides the cursor and changes mode; the next entry redraws.
    cursor_hide(m.g);
    // The mode changes wipe the picture and the terminal's position is zeroed below, so the redraw
    // has to rebuild both from what the ATASCII screen itself keeps.
    gfx_set_mode(m.g, 2);
    gfx_set_mode(m.g, 4);
    m.g.term.cursor_row = 0;
    m.g.term.cursor_col = 0;
    atascii_redraw(m.g);
    for (int r = 0; r < 24; ++r)
        for (int c = 0; c < 40; ++c)
            ASSERT_EQ(cell_bytes(m.pc, r, c), before[r * 40 + c]) << r << "," << c;
    expect_cursor_at(m, 12, 21);
}

TEST(AtasciiScreen, WriteMessageWrapsButNeverLeavesTheScreen) {
    AtasciiMachine m;
    m.at(23, 30);
    // The 24 characters split at the margin: "could not " fills columns 30 to 39 of row 23, and
    // "open dump file" takes columns 0 to 13 of row 24, leaving the cursor at 14.
    atascii_write(m.g, "could not open dump file", 0, 3);
    EXPECT_EQ(m.g.atascii.cells[23][30], 'c');
    EXPECT_EQ(cell_bytes(m.pc, 23, 30), glyph_bytes('c', 0, 3));
    EXPECT_EQ(m.g.atascii.cells[24][0], 'o');
    EXPECT_EQ(cell_bytes(m.pc, 24, 13), glyph_bytes('e', 0, 3));
    EXPECT_EQ(m.g.term.cursor_row, 24);
    EXPECT_EQ(m.g.term.cursor_col, 14);
    // The cursor cell was written over: moving the cursor on leaves the message as written.
    cursor_move(m.g, 24, 14);
    EXPECT_EQ(m.g.atascii.cells[23][30], 'c');
    EXPECT_EQ(cell_bytes(m.pc, 23, 30), glyph_bytes('c', 0, 3));

    // From row 24 the rest of a text that does not fit is dropped at column 39.
    m.g.term.cursor_row = 24;
    m.g.term.cursor_col = 30;
    atascii_write(m.g, "could not open dump file", 0, 3);
    // Nine characters reach column 38. The 'o' still in column 0 shows that the text neither
    // wrapped onto its own row nor scrolled.
    EXPECT_EQ(m.g.atascii.cells[24][38], 't');
    EXPECT_EQ(m.g.term.cursor_row, 24);
    EXPECT_EQ(m.g.term.cursor_col, 39);
    EXPECT_EQ(m.g.atascii.cells[24][0], 'o');
    // A cursor a caller moved below the screen is shown on row 24 and scrolls at the next code.
    m.g.term.cursor_row = 25;
    m.g.term.cursor_col = 0;
    cursor_move(m.g, 25, 0);
    EXPECT_EQ(m.g.atascii.cursor_shown_row, 24);
    m.put({'K'});
    EXPECT_SHOWS(m, 23, 0, 'K');
    expect_cursor_at(m, 23, 1);
}

TEST(AtasciiScreen, BlankToMarginMakesABarAndKeepsTheColumn) {
    AtasciiMachine m;
    m.at(6, 0);
    m.put_text("ABCDEFGH");
    // Only the terminal's column is changed; the shown cursor is still in column 8, inside the
    // stretch about to be blanked, and must leave no inverted cell behind.
    m.g.term.cursor_col = 4;
    atascii_blank_to_margin(m.g, 2, 2);
    EXPECT_SHOWS(m, 6, 3, 'D');
    for (int c = 4; c < 40; ++c) {
        EXPECT_EQ(m.g.atascii.cells[6][c], 0x20);
        // Both colours are 2, so every pixel of the blank is binary 10 and each byte is 0xAA.
        for (uint8_t b : cell_bytes(m.pc, 6, c)) ASSERT_EQ(b, 0xAA) << c;
    }
    EXPECT_EQ(m.g.term.cursor_col, 4);
    // The row now ends where the blanking began, down from 8 after the text.
    EXPECT_EQ(m.g.atascii.row_end[6], 4);
    EXPECT_EQ(m.pc.video.cursor_col[0], 4);
    EXPECT_EQ(m.pc.video.cursor_row[0], 6);
}

} // namespace
