// The ASCII emulation loop run by the real glyphex binary under headless scripts: keys typed
// as a user types them, a dump, the capture file and what carries from one run to the next.
#include "e2e/atascii_e2e.h"

namespace {

// From a fresh GLYPHEX (ASCII mode is the default) into the ASCII loop, and out of it all.
const std::string ENTER = "key F10\n";
const std::string LEAVE = "key F10\nkey Alt-F10\n";
// ESC typed with the Esc key, then the rest of the sequence.
std::string esc(const std::string& rest) {
    return "key Esc\ntype " + rest + "\n";
}

// The text screen in a vram snapshot: characters and attributes of 25 rows of 80.
struct TextScreen {
    std::string vram;
    explicit TextScreen(std::string bytes) : vram(std::move(bytes)) {}
    bool valid() const { return vram.size() == 2 * 80 * 25; }
    std::string row(int r) const {
        std::string s;
        for (int c = 0; c < 80; ++c) s += vram[std::size_t(r * 80 + c) * 2];
        s.erase(s.find_last_not_of(' ') + 1);
        return s;
    }
    uint8_t attr(int r, int c) const { return uint8_t(vram[std::size_t(r * 80 + c) * 2 + 1]); }
};

std::string cursor_of(const std::string& info) {
    auto i = info_of(info);
    return i["cursor_row"] + "," + i["cursor_col"];
}

TEST(AsciiLoopE2e, ArrowsInTheThreeCursorKeyModes) {
    E2eRun r;
    r.run(ENTER + esc("[10;10H") + "key Up\nsnapshot info normal.txt\n" + esc("[?1h") +
          "key Up\nsnapshot vram app.vram\n" + esc("[?2l") + esc("[1l") + esc("[5;5H") +
          "key Up\nkey Left\nsnapshot info vt52.txt\n" + LEAVE);
    EXPECT_EQ(cursor_of(r.file("normal.txt")), "8,9");
    TextScreen app(r.file("app.vram"));
    ASSERT_TRUE(app.valid());
    EXPECT_EQ(app.row(8), "         OA");            // ESC O A: no function, O and A show
    EXPECT_EQ(cursor_of(r.file("vt52.txt")), "3,3"); // ESC A and ESC D in VT52 mode
}

TEST(AsciiLoopE2e, ProgrammableFunctionAndKeypadKeys) {
    E2eRun r;
    r.run(ENTER + "key F1\nkey F4\nkey Shift-F1\nkey Shift-F10\n" + esc("=") +
          "key Shift-F1\nkey Shift-F10\nkey Shift-F9\n" + esc(">") + "key Shift-F2\n" +
          esc("[?2l") + esc("[2;1H") + "key F1\n" + esc("=") + "key Shift-F3\n" +
          "snapshot vram s.vram\n" + LEAVE);
    TextScreen s(r.file("s.vram"));
    ASSERT_TRUE(s.valid());
    // PF1, PF4 (F4 saves no screen here), keypad 1 and 0; then application mode: q, p, y;
    // back to numeric: 2. Then in VT52 mode: PF1 and keypad 3 in application mode.
    EXPECT_EQ(s.row(0), "OPOS10OqOpOy2");
    EXPECT_EQ(s.row(1), "?P?s");
}

TEST(AsciiLoopE2e, BackspaceDeleteAndEnterWithNewLineMode) {
    E2eRun r;
    r.run(ENTER + "type abc\nkey Backspace\nkey Backspace\nkey Del\nsnapshot info bs.txt\n" +
          "key Enter\ntype X\n" + esc("[20h") + "key Enter\ntype Y\nsnapshot vram s.vram\n" +
          LEAVE);
    EXPECT_EQ(cursor_of(r.file("bs.txt")), "0,2");
    TextScreen s(r.file("s.vram"));
    ASSERT_TRUE(s.valid());
    EXPECT_EQ(s.row(0), "X\xff"
                        "c"); // Del showed 255 where the cursor stood; Enter is CR
    EXPECT_EQ(s.row(1), "Y"); // with new-line mode Enter also starts a new row
}

TEST(AsciiLoopE2e, ADumpArrivesWithoutItsTopBitsWhateverTheTranslation) {
    E2eRun r;
    write_file(r.dir.file("dump.txt"), "\xC1\xE2\r\n\x9B[7mC\x88\x8D\x8A"
                                       "d");
    r.run("key d\nline dump.txt\nline 1\n" + ENTER + "key Alt-F5\nidle 40\n" +
          "snapshot vram s.vram\n" + LEAVE);
    TextScreen s(r.file("s.vram"));
    ASSERT_TRUE(s.valid());
    EXPECT_EQ(s.row(0), "Ab");
    EXPECT_EQ(s.row(1), "C"); // 0x9B is ESC: ESC [ 7 m reversed what follows
    EXPECT_EQ(s.row(2), "d"); // 0x88 is a backspace, 0x8D a CR, 0x8A a line feed
    EXPECT_EQ(s.attr(1, 0), 0x70);
    EXPECT_EQ(s.attr(0, 0), 0x07);
}

TEST(AsciiLoopE2e, AFailedDumpIsReportedAtTheConsoleCursor) {
    E2eRun r;
    r.run(ENTER + "type ab\nkey Alt-F5\nsnapshot vram s.vram\n" + LEAVE);
    TextScreen s(r.file("s.vram"));
    ASSERT_TRUE(s.valid());
    EXPECT_EQ(s.row(0), "abcould not open dump file");
}

TEST(AsciiLoopE2e, AltF4ResetsTheModesAndClearsTheScreen) {
    E2eRun r;
    r.run(ENTER + esc("[?1h") + esc("[3;6r") + "type text\n" + "key Alt-F4\n" +
          "snapshot vram reset.vram\n" + esc("[10;1H") + "key Up\nsnapshot info up.txt\n" +
          "key Down\nkey Down\ntype \\\nsnapshot vram s.vram\n" + LEAVE);
    TextScreen reset(r.file("reset.vram"));
    ASSERT_TRUE(reset.valid());
    for (int row = 0; row < 24; ++row) EXPECT_EQ(reset.row(row), "") << row;
    EXPECT_EQ(reset.row(24).substr(0, 12), "VT100/ASCII ");
    EXPECT_EQ(reset.attr(24, 0), 0x70);
    EXPECT_EQ(cursor_of(r.file("up.txt")), "8,0"); // ESC [ A again: the cursor keys are normal
    TextScreen s(r.file("s.vram"));
    EXPECT_EQ(s.row(10), "\\"); // no region: the cursor went below row 5
}

TEST(AsciiLoopE2e, CaptureHoldsEveryByteOfAKeysSequence) {
    E2eRun r;
    r.run(ENTER + "key Alt-F6\nkey Up\nkey F1\n" + esc("[6n") + "key Alt-F6\ntype z\n" +
          "snapshot vram s.vram\n" + LEAVE);
    EXPECT_EQ(r.file("capture.dat"), "\x1b[A\x1bOP\x1b[6n\x1b[1;3R");
    TextScreen s(r.file("s.vram"));
    ASSERT_TRUE(s.valid());
    EXPECT_EQ(s.row(0), "OP[1;3Rz");
    EXPECT_NE(s.row(24).find("Capture OFF"), std::string::npos);
}

TEST(AsciiLoopE2e, F3ChangesOnlyTheValueTheMenuShows) {
    E2eRun r;
    r.run(ENTER + "type a\nkey F3\nsnapshot vram loop.vram\nkey F10\nsnapshot text menu.txt\n" +
          "key Alt-F10\n");
    TextScreen loop(r.file("loop.vram"));
    ASSERT_TRUE(loop.valid());
    EXPECT_EQ(loop.row(0), "a");
    std::string menu = r.file("menu.txt");
    EXPECT_NE(menu.find("OFF"), std::string::npos) << menu;
}

TEST(AsciiLoopE2e, StateCarriesToTheNextRunOfTheLoop) {
    E2eRun r;
    write_file(r.dir.file("dump.txt"), "123456");
    r.run("key d\nline dump.txt\nline 2\n" + ENTER + esc("[1;7m") + esc("[3;4H") + esc("7") +
          "key Alt-F5\nidle 1\nkey F10\n" + ENTER + "idle 20\n" + esc("8") + "type x\n" +
          "snapshot vram s.vram\n" + LEAVE);
    TextScreen s(r.file("s.vram"));
    ASSERT_TRUE(s.valid());
    // The second run cleared the screen with the attribute left by the first; the dump went on
    // where it stopped; the saved cursor and attribute came back.
    EXPECT_EQ(s.attr(12, 40), 0x79);
    EXPECT_EQ(s.row(0), "3456");
    EXPECT_EQ(s.row(2), "   x");
    EXPECT_EQ(s.attr(2, 3), 0x79);
}

} // namespace
