// Insert and delete of characters and lines on the ATASCII screen, with the edge cases of a
// full row, a heart moved by either, and the cursor waiting on row 24.
#include <gtest/gtest.h>

#include "atascii/screen.h"
#include "atascii/screen_fixture.h"

namespace {

// Puts text and edit codes through atascii_put and checks the result twice, in the model's cells
// and in the frame buffer, since an edit has to change both alike. The cursor is itself stored in
// its cell as bit 7, so a test places it with at(), sends the code and calls cursor_hide before it
// compares plain text; where the cursor is the point, the cell is read with it still on.
constexpr uint8_t DELETE_CHAR = 0xFE, INSERT_CHAR = 0xFF, DELETE_LINE = 0x9C, INSERT_LINE = 0x9D;

// The model row as text and the screen row as read, which must agree (the cursor cell aside).
std::string model_row(const Glyphex& g, int row, int from = 0, int to = 39) {
    // A heart is code 0, so the result can hold a NUL in the middle; an expected string with a
    // heart needs its length given, as in std::string("AB\0C", 4).
    std::string s;
    for (int c = from; c <= to; ++c) s += char(g.atascii.cells[row][c]);
    return s;
}

// Gives each row a text of its own, so that a moved row can be told by its number. The callers
// compare five columns: "ROW9 " keeps its blank, "ROW10" fills them.
void fill_rows(AtasciiMachine& m, int from, int to) {
    for (int r = from; r <= to; ++r) {
        m.at(r, 0);
        m.put_text("ROW" + std::to_string(r));
    }
}

TEST(AtasciiEdit, DeleteCharacterMovesTheRestLeft) {
    AtasciiMachine m;
    m.at(4, 0);
    m.put_text("ABCDEF");
    m.at(4, 2);
    m.put({DELETE_CHAR});
    cursor_hide(m.g);
    EXPECT_EQ(screen_row(m.pc, 4, 0, 6), "ABDEF  ");
    EXPECT_EQ(model_row(m.g, 4, 0, 6), "ABDEF  ");
    EXPECT_EQ(m.g.term.cursor_col, 2);
    // The cursor's leaving column 6 lowered row_end to 5; the delete lowers it to 4.
    EXPECT_EQ(m.g.atascii.row_end[4], 4);
}

TEST(AtasciiEdit, DeleteCharacterRightOfTheRowChangesNothingAndOnTheLastBlanksIt) {
    AtasciiMachine m;
    m.at(4, 0);
    m.put_text("ABC");
    cursor_hide(m.g);
    // row_end is 3 (the cell after the C held the cursor); from column 10 nothing changes.
    auto before = cell_bytes(m.pc, 4, 2);
    m.at(4, 10);
    m.put({DELETE_CHAR});
    cursor_hide(m.g);
    EXPECT_EQ(screen_row(m.pc, 4, 0, 3), "ABC ");
    // Compares raw bytes as well, so that a redraw with other colours would show up too.
    EXPECT_EQ(cell_bytes(m.pc, 4, 2), before);
    m.at(4, 2);
    m.put({DELETE_CHAR});
    cursor_hide(m.g);
    EXPECT_EQ(screen_row(m.pc, 4, 0, 3), "AB  ");
}

TEST(AtasciiEdit, HeartMovedByDeleteBecomesASpaceByInsertStaysAHeart) {
    AtasciiMachine m;
    m.at(2, 0);
    m.put({'A', 0x00, 'B'});
    m.at(2, 0);
    m.put({DELETE_CHAR});
    cursor_hide(m.g);
    // The A is deleted, the heart moves from column 1 to 0 and turns into a space, and the B lands
    // in column 1.
    EXPECT_EQ(model_row(m.g, 2, 0, 2), " B ");
    EXPECT_EQ(screen_row(m.pc, 2, 0, 2), " B ");

    // The same three codes on a row of their own; here the heart moves from column 1 to 2 and
    // keeps its code 0.
    m.at(3, 0);
    m.put({'A', 0x00, 'B'});
    m.at(3, 0);
    m.put({INSERT_CHAR});
    cursor_hide(m.g);
    EXPECT_EQ(model_row(m.g, 3, 0, 3), std::string(" A\0B", 4));
    EXPECT_EQ(screen_row(m.pc, 3, 0, 3), std::string(" A\0B", 4));
}

TEST(AtasciiEdit, InsertCharacterOpensASpaceAtTheCursor) {
    AtasciiMachine m;
    m.at(7, 0);
    m.put_text("HELLO");
    m.at(7, 1);
    m.put({INSERT_CHAR});
    EXPECT_EQ(m.g.term.cursor_col, 1);
    EXPECT_EQ(m.g.atascii.cells[7][1], 0xA0); // the cursor on the new space
    cursor_hide(m.g);
    EXPECT_EQ(screen_row(m.pc, 7, 0, 7), "H ELLO  ");
    EXPECT_EQ(model_row(m.g, 7, 0, 7), "H ELLO  ");
}

TEST(AtasciiEdit, InsertCharacterOnAFullRowLosesTheLastCharacter) {
    AtasciiMachine m;
    std::string full;
    for (int i = 0; i < 40; ++i) full += char('A' + i % 26);
    m.at(8, 0);
    m.put_text(full);
    m.put({0x1C}); // back up onto row 8 without scrolling
    m.at(8, 0);
    m.put({INSERT_CHAR});
    cursor_hide(m.g);
    // The space takes column 0 and the first 39 characters follow; the one lost is the N from
    // column 39 ('A' + 39 % 26).
    std::string want = " ";
    want += full.substr(0, 39);
    EXPECT_EQ(model_row(m.g, 8), want);
    EXPECT_EQ(screen_row(m.pc, 8), want);
    EXPECT_EQ(m.g.atascii.row_end[8], 39);
    // The rows around it are untouched.
    EXPECT_EQ(model_row(m.g, 9), std::string(40, ' '));
    // The character pushed off the end must not spill into the next row.
    EXPECT_EQ(screen_row(m.pc, 9), std::string(40, ' '));
}

TEST(AtasciiEdit, DeleteLineMovesTheRowsBelowUp) {
    AtasciiMachine m;
    fill_rows(m, 0, 23);
    m.at(10, 3);
    m.put({DELETE_LINE});
    EXPECT_EQ(m.g.term.cursor_row, 10);
    EXPECT_EQ(m.g.term.cursor_col, 0);
    // The place where the cursor is drawn has to follow the logical position to column 0.
    EXPECT_EQ(m.g.atascii.cursor_shown_row, 10);
    EXPECT_EQ(m.g.atascii.cursor_shown_col, 0);
    cursor_hide(m.g);
    for (int r = 0; r < 10; ++r)
        EXPECT_EQ(screen_row(m.pc, r, 0, 4), ("ROW" + std::to_string(r) + " ").substr(0, 5));
    // Row 10 now holds ROW11 and row 22 holds ROW23; row 23 has nothing below it to take and is
    // blank.
    for (int r = 10; r < 23; ++r) {
        std::string want = ("ROW" + std::to_string(r + 1) + " ").substr(0, 5);
        EXPECT_EQ(screen_row(m.pc, r, 0, 4), want) << r;
        EXPECT_EQ(model_row(m.g, r, 0, 4), want) << r;
    }
    EXPECT_EQ(screen_row(m.pc, 23), std::string(40, ' '));
    EXPECT_EQ(model_row(m.g, 23), std::string(40, ' '));
    // 0x55 is four pixels of colour 1, the plain bar; row 24 must not be pulled up with the
    // others.
    for (uint8_t b : cell_bytes(m.pc, 24, 39)) EXPECT_EQ(b, 0x55); // status line stays
}

TEST(AtasciiEdit, DeleteLineKeepsTheCharactersOfTheRowMovingUp) {
    AtasciiMachine m;
    m.at(11, 0);
    m.put({'A', 'B', 0x00, 'C'});
    m.at(10, 2);
    m.put({DELETE_LINE});
    cursor_hide(m.g);
    // Moving a whole line keeps the heart's code 0, unlike the delete of a character, which turns
    // a moved heart into a space.
    EXPECT_EQ(model_row(m.g, 10, 0, 3), std::string("AB\0C", 4));
    EXPECT_EQ(screen_row(m.pc, 10, 0, 3), std::string("AB\0C", 4));
}

TEST(AtasciiEdit, InsertLineMovesTheRowsDownAndLosesRowTwentyThree) {
    AtasciiMachine m;
    fill_rows(m, 0, 23);
    m.at(10, 5);
    m.put({INSERT_LINE});
    EXPECT_EQ(m.g.term.cursor_row, 10);
    EXPECT_EQ(m.g.term.cursor_col, 0);
    // The new line is blank, and the cursor standing on it makes its first cell 0x20 with bit 7
    // set.
    EXPECT_EQ(m.g.atascii.cells[10][0], 0xA0);
    cursor_hide(m.g);
    EXPECT_EQ(screen_row(m.pc, 10), std::string(40, ' '));
    EXPECT_EQ(model_row(m.g, 10), std::string(40, ' '));
    // ROW10 is now on row 11 and ROW22 on row 23; ROW23 is gone and must not reach the status row
    // below.
    for (int r = 11; r < 24; ++r) {
        std::string want = ("ROW" + std::to_string(r - 1) + " ").substr(0, 5);
        EXPECT_EQ(screen_row(m.pc, r, 0, 4), want) << r;
        EXPECT_EQ(model_row(m.g, r, 0, 4), want) << r;
    }
    EXPECT_EQ(screen_row(m.pc, 9, 0, 4), "ROW9 ");
    for (uint8_t b : cell_bytes(m.pc, 24, 39)) EXPECT_EQ(b, 0x55);
}

TEST(AtasciiEdit, LineCodesOnRowTwentyFourChangeNoCell) {
    for (uint8_t code : {DELETE_LINE, INSERT_LINE}) {
        AtasciiMachine m;
        fill_rows(m, 0, 22);
        m.at(23, 0);
        m.put_text(std::string(40, 'Z'));
        // Filling row 23 does not scroll at once: the cursor waits on row 24 until another
        // character comes.
        ASSERT_EQ(m.g.term.cursor_row, 24);
        m.put({0x1F, 0x1F}); // the cursor may stand anywhere on row 24
        m.put({code});
        EXPECT_EQ(m.g.term.cursor_row, 24);
        // The two moves right had put the cursor in column 2, so column 0 shows that the code
        // still returns it to the left edge.
        EXPECT_EQ(m.g.term.cursor_col, 0);
        cursor_hide(m.g);
        for (int r = 0; r < 23; ++r)
            EXPECT_EQ(model_row(m.g, r, 0, 4), ("ROW" + std::to_string(r) + " ").substr(0, 5));
        EXPECT_EQ(screen_row(m.pc, 23), std::string(40, 'Z'));
        EXPECT_EQ(model_row(m.g, 24), std::string(40, ' '));
        // The deferred scroll still comes with the next character.
        m.put({'N'});
        // The scroll lifts the Z row from 23 to 22, and the N goes to the start of row 23 with the
        // cursor after it.
        EXPECT_EQ(screen_row(m.pc, 22), std::string(40, 'Z'));
        EXPECT_EQ(screen_row(m.pc, 23, 0, 1), "N\xA0");
    }
}

} // namespace
