// GLYPHEX as a user runs it in ATASCII mode: the menu, F10, keys typed onto the Atari screen
// and the commands of the loop, seen through snapshots of the real program.
#include "atascii/tables.h"
#include "e2e/atascii_e2e.h"

namespace {
TEST(AtasciiLoopKeys, EnteringTheLoopShowsTheAtariScreenWithItsStatusLine) {
    E2eRun r;
    r.run(std::string(ENTER_ATASCII) +
          "snapshot vram screen.vram\nsnapshot info screen.info\nsnapshot text screen.txt\n"
          "key F10\nsnapshot info menu.info\nkey Alt-F10\n");
    auto info = info_of(r.file("screen.info"));
    EXPECT_EQ(info["mode"], "4");
    // Palette 1 on colour 3 is selected before the mode set, which loads the mode's default
    // colours, as on the PC: palette 1 on black.
    EXPECT_EQ(info["palette"], "1");
    EXPECT_EQ(info["background"], "0");
    auto rows = atascii_rows(r.file("screen.vram"));
    ASSERT_EQ(rows.size(), 25u);
    EXPECT_EQ(rows[0], row_of(std::string(1, CURSOR))); // the block cursor at home
    for (int row = 1; row < 24; ++row) EXPECT_EQ(rows[row], row_of("")) << row;
    // The status line is condensed lettering on a bar of colour 1: no Atari glyph in it.
    EXPECT_NE(rows[24].find('?'), std::string::npos);
    std::string vram = r.file("screen.vram");
    EXPECT_EQ(uint8_t(vram[0x2000 + 99 * 80 + 79]), 0x55); // bottom right pixels: colour 1
    auto menu = info_of(r.file("menu.info"));
    EXPECT_EQ(menu["mode"], "2");
    EXPECT_EQ(menu["background"], "5");
}

TEST(AtasciiLoopKeys, TypedKeysAppearWithTheCursorAfterThem) {
    E2eRun r;
    r.run(std::string(ENTER_ATASCII) + "type Hello, Atari!\nkey Enter\ntype 2nd\n"
                                       "snapshot vram s.vram\nkey F10\nkey Alt-F10\n");
    auto rows = atascii_rows(r.file("s.vram"));
    ASSERT_EQ(rows.size(), 25u);
    EXPECT_EQ(rows[0], row_of("Hello, Atari!"));
    EXPECT_EQ(rows[1], row_of(std::string("2nd") + CURSOR));
}

TEST(AtasciiLoopKeys, AltLettersTypeTheControlGraphicsAndArrowsMoveTheCursor) {
    E2eRun r;
    r.run(std::string(ENTER_ATASCII) + "key Alt-A Alt-Z Alt-2 Down Right x Up Left Left Left\n"
                                       "snapshot vram s.vram\nkey F10\nkey Alt-F10\n");
    auto rows = atascii_rows(r.file("s.vram"));
    ASSERT_EQ(rows.size(), 25u);
    // Alt-2 is KeyCode 0, the heart; under the cursor a heart shows as an inverse space.
    EXPECT_EQ(rows[0], row_of(bytes_of({1, 26, 0xA0})));
    EXPECT_EQ(rows[1], row_of("    x"));
}

TEST(AtasciiLoopKeys, F2TypesInverseUntilPressedAgain) {
    E2eRun r;
    r.run(std::string(ENTER_ATASCII) + "type a\nkey F2\ntype bC\nkey Up\nkey F2\ntype d\n"
                                       "snapshot vram s.vram\nkey F10\nkey Alt-F10\n");
    auto rows = atascii_rows(r.file("s.vram"));
    ASSERT_EQ(rows.size(), 25u);
    // The cursor-up code is not made inverse: it still moves the cursor (to row 23).
    EXPECT_EQ(rows[0], row_of(bytes_of({'a', 'b' | 0x80, 'C' | 0x80})));
    EXPECT_EQ(rows[23], row_of(bytes_of({' ', ' ', ' ', 'd', 0xA0})));
}

TEST(AtasciiLoopKeys, F3HidesTheCursorAndShowsItAgainAtTheCursor) {
    E2eRun r;
    r.run(std::string(ENTER_ATASCII) +
          "type ab\nkey F3\nsnapshot vram off.vram\ntype c\nsnapshot vram typed.vram\n"
          "key F3\nsnapshot vram on.vram\nkey F10\nsnapshot text menu.txt\nkey Alt-F10\n");
    EXPECT_EQ(atascii_rows(r.file("off.vram"))[0], row_of("ab"));
    EXPECT_EQ(atascii_rows(r.file("typed.vram"))[0], row_of("abc"));
    EXPECT_EQ(atascii_rows(r.file("on.vram"))[0], row_of(std::string("abc") + CURSOR));
    // The menu's field follows the setting that F3 changed in the loop.
    std::string menu = r.file("menu.txt");
    EXPECT_NE(menu.find("Toggle Graphics Cursor <ON >"), std::string::npos);
}

TEST(AtasciiLoopKeys, F4AppendsTheScreenToTheScreenFile) {
    E2eRun r;
    r.run(std::string(ENTER_ATASCII) + "type HELLO\nkey F4\nkey F4\nkey F10\nkey Alt-F10\n");
    std::string saved = r.file("screen.dat"); // "screen.dat " is the file screen.dat
    ASSERT_EQ(saved.size(), 2050u);
    EXPECT_EQ(saved.substr(0, 1025), saved.substr(1025));
    EXPECT_EQ(saved.substr(0, 41),
              "HELLO" + std::string(1, CURSOR) + std::string(34, ' ') + "\x9B");
    EXPECT_EQ(saved.substr(1024, 1), "\x9B");
}

TEST(AtasciiLoopKeys, F5AndF6SetAndClearTabStopsAtTheCursor) {
    E2eRun r;
    r.run(std::string(ENTER_ATASCII) +
          // A stop at column 2; the default stop at 7 cleared.
          "type ab\nkey F5\nkey Left Left Tab Tab\nkey F6\n"
          "key Left Left Left Left Left Left Left\n"
          // From column 0: the stop at 2, then 15 (7 is gone).
          "key Tab Tab\ntype x\nsnapshot vram s.vram\n"
          // Alt-F4 resets the stops, and so does the next entry to the loop.
          "key Alt-F4\nkey Tab\ntype y\nsnapshot vram reset.vram\nkey F10\nkey Alt-F10\n");
    EXPECT_EQ(atascii_rows(r.file("s.vram"))[0],
              row_of("ab" + std::string(13, ' ') + "x" + std::string(1, CURSOR)));
    EXPECT_EQ(atascii_rows(r.file("reset.vram"))[0],
              row_of(std::string(7, ' ') + "y" + std::string(1, CURSOR)));
}

TEST(AtasciiLoopKeys, AltF4ClearsTheScreenAndRedrawsTheStatusLine) {
    E2eRun r;
    r.run(std::string(ENTER_ATASCII) +
          "snapshot vram fresh.vram\ntype abc\nkey Enter\ntype def\nkey Alt-F4\n"
          "snapshot vram s.vram\ntype z\nsnapshot vram z.vram\nkey F10\nkey Alt-F10\n");
    auto rows = atascii_rows(r.file("s.vram"));
    ASSERT_EQ(rows.size(), 25u);
    EXPECT_EQ(rows[0], row_of(std::string(1, CURSOR)));
    EXPECT_EQ(rows[1], row_of(""));
    EXPECT_EQ(status_row_bytes(r.file("s.vram")), status_row_bytes(r.file("fresh.vram")));
    EXPECT_EQ(atascii_rows(r.file("z.vram"))[0], row_of(std::string("z") + CURSOR));
}

TEST(AtasciiLoopKeys, F7HoldsTheScreenAndThePausedDumpUntilAKeyWhichIsDiscarded) {
    E2eRun r;
    write_file(r.dir.file("dump.txt"), "ABCDEFGH");
    r.run("key d\nline dump.txt\nline 2\n" + std::string(ENTER_ATASCII) +
          "key Alt-F5\nkey F7\nsnapshot vram held.vram\nkey x\nidle 20\n"
          "snapshot vram done.vram\nkey F10\nkey Alt-F10\n");
    // The dump fed A in the step that read F7; the hold ends with x, which is not typed.
    EXPECT_EQ(atascii_rows(r.file("held.vram"))[0], row_of(std::string("A") + CURSOR));
    EXPECT_EQ(atascii_rows(r.file("done.vram"))[0], row_of(std::string("ABCDEFGH") + CURSOR));
}

TEST(AtasciiLoopKeys, KeysThatYield255InsertACharacterLikeAlt6) {
    E2eRun r;
    r.run(std::string(ENTER_ATASCII) + "type abc\nkey Left Left Left\nkey Shift-Tab\n"
                                       "snapshot vram shift.vram\nkey Alt-6 Alt-8\n"
                                       "snapshot vram alt.vram\nkey F10\nkey Alt-F10\n");
    EXPECT_EQ(atascii_rows(r.file("shift.vram"))[0], row_of(std::string(1, CURSOR) + "abc"));
    EXPECT_EQ(atascii_rows(r.file("alt.vram"))[0], row_of(std::string(1, CURSOR) + "  abc"));
}

TEST(AtasciiLoopKeys, ShiftBracketClearsTheScreenButRingsTheBellWhenInverse) {
    E2eRun r;
    r.run(std::string(ENTER_ATASCII) + "type abc}\nsnapshot vram clear.vram\n"
                                       "snapshot info clear.info\ntype q\nkey F2\ntype }\n"
                                       "snapshot vram bell.vram\nsnapshot info bell.info\n"
                                       "key F10\nkey Alt-F10\n");
    EXPECT_EQ(atascii_rows(r.file("clear.vram"))[0], row_of(std::string(1, CURSOR)));
    EXPECT_EQ(atascii_rows(r.file("bell.vram"))[0], row_of(std::string("q") + CURSOR));
    int before = std::stoi(info_of(r.file("clear.info"))["beeps"]);
    EXPECT_EQ(std::stoi(info_of(r.file("bell.info"))["beeps"]), before + 1);
}

TEST(AtasciiLoopKeys, AltFourAndFiveDeleteAndInsertLinesInEitherInverseState) {
    E2eRun r;
    r.run(std::string(ENTER_ATASCII) + "type one\nkey Enter\ntype two\nkey Enter\ntype six\n"
                                       "key Up\nkey Alt-4\nsnapshot vram del.vram\nkey F2\n"
                                       "key Alt-5\nsnapshot vram ins.vram\nkey F10\nkey Alt-F10\n");
    auto del = atascii_rows(r.file("del.vram"));
    ASSERT_EQ(del.size(), 25u);
    EXPECT_EQ(del[0], row_of("one"));
    EXPECT_EQ(del[1], row_of(bytes_of({0xF3, 'i', 'x'}))); // the cursor on the s of six
    auto ins = atascii_rows(r.file("ins.vram"));
    EXPECT_EQ(ins[1], row_of(std::string(1, CURSOR)));
    EXPECT_EQ(ins[2], row_of("six"));
}

TEST(AtasciiLoopKeys, TheScreenAndItsCursorSurviveTheMenu) {
    E2eRun r;
    r.run(std::string(ENTER_ATASCII) +
          "type Hi\nkey Enter\ntype there\nkey F2\nkey F10\nsnapshot text menu.txt\n"
          "key F10\nsnapshot vram back.vram\ntype !\nsnapshot vram typed.vram\n"
          "key F10\nkey Alt-F10\n");
    EXPECT_NE(r.file("menu.txt").find("GLYPHEX Version 0.0A"), std::string::npos);
    auto rows = atascii_rows(r.file("back.vram"));
    ASSERT_EQ(rows.size(), 25u);
    EXPECT_EQ(rows[0], row_of("Hi"));
    EXPECT_EQ(rows[1], row_of(std::string("there") + CURSOR));
    // inverse too keeps its value across the menu.
    EXPECT_EQ(atascii_rows(r.file("typed.vram"))[1],
              row_of(std::string("there") + char('!' | 0x80) + CURSOR));
}
} // namespace
