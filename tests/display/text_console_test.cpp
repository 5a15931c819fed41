// The text console primitives: geometry read at start-up, cursor, clearing and the advance of
// write_char with its scroll of the working area only.
#include "display/text_console.h"
#include "pc/video_bios.h"
#include "support/test_pc.h"
#include <gtest/gtest.h>

namespace {
// Checks the console primitives against an emulated PC by setting up state, calling one primitive
// and reading back the cursor or the character and attribute cells. The fixture sets mode 3 before
// read_video_state, because that call fills m.g.console from the mode then in force. The start-up
// test instead builds a fresh machine for each mode.
struct ConsoleTest : ::testing::Test {
    TestMachine m;
    void SetUp() override {
        bios_set_mode(m.pc, 3);
        read_video_state(m.g);
    }
    std::pair<int, int> cursor() {
        uint16_t c = read_cursor(m.g);
        // The row is in the high byte: 24 * 256 + 79 = 6223 gives back {24, 79}.
        return {c / 256, c % 256};
    }
};

TEST(ConsoleState, ReadVideoStateByStartupMode) {
    struct Case {
        uint8_t mode;
        int columns, attribute;
    };
    for (Case c :
         {Case{3, 80, 7}, Case{7, 80, 7}, Case{1, 40, 7}, Case{4, 40, 0}, Case{6, 80, 0}}) {
        TestMachine m;
        bios_set_mode(m.pc, c.mode);
        read_video_state(m.g);
        EXPECT_EQ(m.g.console.startup_video_mode, c.mode);
        EXPECT_EQ(m.g.console.screen_columns, c.columns) << int(c.mode);
        EXPECT_EQ(m.g.console.text_attribute, c.attribute) << int(c.mode);
        EXPECT_EQ(m.g.console.display_page, 0);
        EXPECT_EQ(m.g.console.screen_rows, 25);
    }
}

TEST_F(ConsoleTest, ReadCursorPacksRowAndColumn) {
    set_bios_cursor(m.g, 24, 79);
    EXPECT_EQ(read_cursor(m.g), 24 * 256 + 79);
}

TEST_F(ConsoleTest, WriteCharAdvancesWrapsAndScrollsOnlyFromRow24) {
    set_bios_cursor(m.g, 10, 79);
    write_char(m.g, 0x1F, 'a');
    EXPECT_EQ(cursor(), std::make_pair(11, 0));
    EXPECT_EQ(m.attr_at(10, 79), 0x1F);
    set_bios_cursor(m.g, 23, 79);
    write_char(m.g, 7, 'b');
    EXPECT_EQ(cursor(), std::make_pair(24, 0));
    EXPECT_EQ(m.char_at(23, 79), 'b');

    // Labels each row in column 0, from 'A' in row 0 to 'Y' in row 24, so a moved row can be
    // recognised. Writing at column 0 never wraps, so nothing scrolls yet.
    for (int r = 0; r < 25; ++r) {
        set_bios_cursor(m.g, r, 0);
        write_char(m.g, 7, 'A' + r);
    }
    // Differs from the 0x70 passed to write_char, so the check of the blanked row can tell which
    // attribute filled it.
    m.g.console.text_attribute = 0x17;
    set_bios_cursor(m.g, 24, 79);
    write_char(m.g, 0x70, 'z');
    EXPECT_EQ(cursor(), std::make_pair(23, 0));
    EXPECT_EQ(m.char_at(0, 0), 'B'); // rows 1..23 moved up
    EXPECT_EQ(m.char_at(22, 0), 'X');
    EXPECT_EQ(m.char_at(23, 0), ' '); // blanked with text_attribute
    EXPECT_EQ(m.attr_at(23, 5), 0x17);
    EXPECT_EQ(m.char_at(24, 0), 'Y'); // row 24 keeps its contents
    EXPECT_EQ(m.char_at(24, 79), 'z');
}

TEST_F(ConsoleTest, A1920CharacterTextFillsTheWorkingAreaWithoutScrolling) {
    set_bios_cursor(m.g, 0, 0);
    std::string text;
    // 1920 is 24 rows of 80. The last index, 1919, lands at row 23, column 79 with 'a' + 21 = 'v',
    // and the wrap to row 24 must not scroll.
    for (int i = 0; i < 1920; ++i) text += char('a' + i % 26);
    write_string(m.g, 7, text.c_str());
    EXPECT_EQ(cursor(), std::make_pair(24, 0));
    EXPECT_EQ(m.char_at(0, 0), 'a');
    EXPECT_EQ(m.char_at(23, 79), uint8_t('a' + 1919 % 26));
}

TEST_F(ConsoleTest, ClearToEolFromTheCursorAndNothingMoves) {
    // Stores only the even character bytes, leaving the attributes at 0x07 for the check of column
    // 78.
    for (int c = 0; c < 80; ++c) m.pc.video.memory[(5 * 80 + c) * 2] = 'x';
    m.g.console.text_attribute = 0x70;
    set_bios_cursor(m.g, 5, 79);
    clear_to_eol(m.g);
    EXPECT_EQ(m.row_text(5), std::string(79, 'x') + " ");
    EXPECT_EQ(m.attr_at(5, 79), 0x70);
    EXPECT_EQ(m.attr_at(5, 78), 0x07);
    set_bios_cursor(m.g, 5, 0);
    clear_to_eol(m.g);
    EXPECT_EQ(m.row_text(5), std::string(80, ' '));
    EXPECT_EQ(m.row_text(6), std::string(80, ' '));
    EXPECT_EQ(cursor(), std::make_pair(5, 0));
}

TEST_F(ConsoleTest, ClearScreenKeepsTheCursorAndEmptyStringsWriteNothing) {
    write_string(m.g, 7, "hello");
    set_bios_cursor(m.g, 12, 34);
    m.g.console.text_attribute = 0x1F;
    clear_screen(m.g);
    EXPECT_EQ(cursor(), std::make_pair(12, 34));
    EXPECT_EQ(m.char_at(0, 0), ' ');
    // The last cell of row 24 is cleared too, unlike in a scroll.
    EXPECT_EQ(m.attr_at(24, 79), 0x1F);
    // Taken after clear_screen, so only the empty write can change it.
    uint64_t before = m.pc.video.generation;
    write_string(m.g, 7, "");
    EXPECT_EQ(m.pc.video.generation, before);
    EXPECT_EQ(cursor(), std::make_pair(12, 34));
}
} // namespace
