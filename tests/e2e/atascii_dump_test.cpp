// Dump files played onto the Atari screen by the real program: each translation, the end of a
// dump, a dump that outlives the menu, and the report when the file cannot be opened.
#include "e2e/atascii_e2e.h"
#include <filesystem>

namespace {
// The menu's D command: the dump file name and the translation.
std::string dump_command(const std::string& name, int translation) {
    return "key d\nline " + name + "\nline " + std::to_string(translation) + "\n";
}
std::string inverse(const std::string& text) {
    std::string s;
    for (char c : text) s += char(c | 0x80);
    return s;
}
const std::string REPORT = "could not open dump file";

TEST(AtasciiLoopDump, CrLfTranslationEndsEachLineOnceAndShowsNoLineFeed) {
    E2eRun r;
    write_file(r.dir.file("dump.txt"), "Hi\r\nyo\r\n\r\n!");
    r.run(dump_command("dump.txt", 1) + ENTER_ATASCII +
          "key Alt-F5\nidle 30\nsnapshot vram s.vram\nkey F10\nkey Alt-F10\n");
    auto rows = atascii_rows(r.file("s.vram"));
    ASSERT_EQ(rows.size(), 25u);
    EXPECT_EQ(rows[0], row_of("Hi"));
    EXPECT_EQ(rows[1], row_of("yo"));
    EXPECT_EQ(rows[2], row_of(""));
    EXPECT_EQ(rows[3], row_of(std::string("!") + CURSOR));
}

TEST(AtasciiLoopDump, AllTranslationShowsTheTopBitAsInverseAndDropsLineFeeds) {
    E2eRun r;
    write_file(r.dir.file("dump.txt"), "A\xC1\n\x8A"
                                       "B\r\n\xC2");
    r.run(dump_command("dump.txt", 2) + ENTER_ATASCII +
          "key Alt-F5\nidle 30\ntype c\nsnapshot vram s.vram\nkey F10\nkey Alt-F10\n");
    auto rows = atascii_rows(r.file("s.vram"));
    ASSERT_EQ(rows.size(), 25u);
    // 0x8A is the inverse of character 10; CR becomes the end of line.
    EXPECT_EQ(rows[0], row_of(bytes_of({'A', 0xC1, 0x8A, 'B'})));
    // The last byte had its top bit set, so inverse stayed on: the typed c is inverse.
    EXPECT_EQ(rows[1], row_of(bytes_of({0xC2, 'c' | 0x80, 0xA0})));
}

TEST(AtasciiLoopDump, AllTranslationTurnsInverseOffWhenTheLastByteIsPlain) {
    E2eRun r;
    write_file(r.dir.file("dump.txt"), "\xC1z");
    r.run(dump_command("dump.txt", 2) + ENTER_ATASCII +
          "key F2\nkey Alt-F5\nidle 30\ntype c\nsnapshot vram s.vram\nkey F10\nkey Alt-F10\n");
    EXPECT_EQ(atascii_rows(r.file("s.vram"))[0], row_of(bytes_of({0xC1, 'z', 'c', 0xA0})));
}

TEST(AtasciiLoopDump, NoTranslationFeedsEveryByteUnchanged) {
    E2eRun r;
    write_file(r.dir.file("dump.txt"), "a\r\nb\x9b"
                                       "c\xC1");
    r.run(dump_command("dump.txt", 0) + ENTER_ATASCII +
          "key Alt-F5\nidle 30\ntype d\nsnapshot vram s.vram\nkey F10\nkey Alt-F10\n");
    auto rows = atascii_rows(r.file("s.vram"));
    ASSERT_EQ(rows.size(), 25u);
    EXPECT_EQ(rows[0], row_of(bytes_of({'a', 13, 10, 'b'})));
    // 0xC1 is drawn inverse but does not touch inverse: the typed d is plain.
    EXPECT_EQ(rows[1], row_of(bytes_of({'c', 0xC1, 'd', 0xA0})));
}

TEST(AtasciiLoopDump, AThreeByteDumpFeedsThreeCharactersAndThenIsOff) {
    E2eRun r;
    write_file(r.dir.file("dump.txt"), "xyz");
    r.run(dump_command("dump.txt", 2) + ENTER_ATASCII +
          "snapshot vram fresh.vram\nkey Alt-F5\nidle 1\nsnapshot vram two.vram\nidle 30\n"
          "snapshot vram s.vram\ntype Q\n"
          // The dump is off: Alt-F5 starts it again from the first byte.
          "key Alt-F5\nidle 30\nsnapshot vram again.vram\nkey F10\nkey Alt-F10\n");
    // idle 1: the step that took Alt-F5 fed nothing, the next two steps fed x and y.
    EXPECT_EQ(atascii_rows(r.file("two.vram"))[0], row_of(std::string("xy") + CURSOR));
    EXPECT_EQ(atascii_rows(r.file("s.vram"))[0], row_of(std::string("xyz") + CURSOR));
    EXPECT_EQ(atascii_rows(r.file("again.vram"))[0], row_of(std::string("xyzQxyz") + CURSOR));
    EXPECT_EQ(status_row_bytes(r.file("s.vram")), status_row_bytes(r.file("fresh.vram")));
}

TEST(AtasciiLoopDump, ADumpInterruptedByF10ResumesAtTheNextF10) {
    E2eRun r;
    write_file(r.dir.file("dump.txt"), "ABCDEFGH");
    r.run(dump_command("dump.txt", 2) + ENTER_ATASCII +
          "key Alt-F5\nidle 1\nkey F10\nsnapshot text menu.txt\nkey F10\n"
          "snapshot vram back.vram\nidle 30\nsnapshot vram done.vram\nkey F10\nkey Alt-F10\n");
    EXPECT_NE(r.file("menu.txt").find("GLYPHEX Version 0.0A"), std::string::npos);
    // A and B before F10; the first step of the next loop goes on with C.
    EXPECT_EQ(atascii_rows(r.file("back.vram"))[0], row_of(std::string("ABC") + CURSOR));
    EXPECT_EQ(atascii_rows(r.file("done.vram"))[0], row_of(std::string("ABCDEFGH") + CURSOR));
}

TEST(AtasciiLoopDump, TheMenuDCommandClosesARunningDump) {
    E2eRun r;
    write_file(r.dir.file("dump.txt"), "ABCDEFGH");
    r.run(dump_command("dump.txt", 2) + ENTER_ATASCII + "key Alt-F5\nidle 1\nkey F10\n" +
          dump_command("dump.txt", 2) +
          "key F10\nidle 30\nsnapshot vram closed.vram\nkey Alt-F5\nidle 30\n"
          "snapshot vram again.vram\nkey F10\nkey Alt-F10\n");
    EXPECT_EQ(atascii_rows(r.file("closed.vram"))[0], row_of(std::string("AB") + CURSOR));
    EXPECT_EQ(atascii_rows(r.file("again.vram"))[0], row_of(std::string("ABABCDEFGH") + CURSOR));
}

TEST(AtasciiLoopDump, AltF5AgainAbandonsTheDump) {
    E2eRun r;
    write_file(r.dir.file("dump.txt"), "ABCDEFGH");
    r.run(dump_command("dump.txt", 2) + ENTER_ATASCII +
          "key Alt-F5\nidle 1\nkey Alt-F5\nidle 30\nsnapshot vram s.vram\nkey F10\n"
          "key Alt-F10\n");
    // A, then B in the step that read the second Alt-F5; nothing after it.
    EXPECT_EQ(atascii_rows(r.file("s.vram"))[0], row_of(std::string("AB") + CURSOR));
}

TEST(AtasciiLoopDump, ADumpGoesOnInTheOtherModesLoopAndBack) {
    E2eRun r;
    write_file(r.dir.file("dump.txt"), "ABCDEFGH");
    r.run(dump_command("dump.txt", 2) + ENTER_ATASCII +
          "key Alt-F5\nidle 1\nkey F10\nkey a\nkey F10\nidle 1\nsnapshot text ascii.txt\n"
          "key F10\nkey a\nkey F10\nidle 30\nsnapshot vram back.vram\nkey F10\nkey Alt-F10\n");
    std::string ascii = r.file("ascii.txt");
    if (ascii.find("VT100/ASCII") == std::string::npos)
        ADD_FAILURE() << "the ASCII emulation loop did not show: " << ascii;
    // The ASCII loop fed C and D (the step that read F10 fed D); the ATASCII loop goes on with E.
    EXPECT_NE(ascii.find("CD"), std::string::npos) << ascii;
    EXPECT_EQ(ascii.find("CDE"), std::string::npos) << ascii;
    EXPECT_EQ(atascii_rows(r.file("back.vram"))[0], row_of(std::string("ABEFGH") + CURSOR));
}

TEST(AtasciiLoopDump, TheInitialDumpNameFailsWithTheLoopsReport) {
    E2eRun r;
    r.run(std::string(ENTER_ATASCII) + "snapshot vram fresh.vram\nkey Alt-F5\n"
                                       "snapshot vram s.vram\ntype x\nsnapshot vram x.vram\n"
                                       "key F10\nkey Alt-F10\n");
    auto rows = atascii_rows(r.file("s.vram"));
    ASSERT_EQ(rows.size(), 25u);
    // The message is drawn in colour 0 on colour 3, like inverse video, over the cursor.
    EXPECT_EQ(rows[0], row_of(inverse(REPORT)));
    EXPECT_EQ(rows[1], row_of(std::string(1, CURSOR))); // the cursor went to the next row
    auto x = atascii_rows(r.file("x.vram"));
    EXPECT_EQ(x[1], row_of(std::string("x") + CURSOR));
    EXPECT_EQ(status_row_bytes(r.file("x.vram")), status_row_bytes(r.file("fresh.vram")));
}

TEST(AtasciiLoopDump, AFolderOrAMissingFileAsTheDumpGetsTheReport) {
    E2eRun r;
    std::filesystem::create_directory(r.dir.file("folder"));
    r.run(dump_command("folder", 2) + ENTER_ATASCII + "key Alt-F5\nkey F10\n" +
          dump_command("missing.txt", 2) +
          "key F10\nkey Alt-F5\nsnapshot vram s.vram\n"
          "key F10\nkey Alt-F10\n");
    auto rows = atascii_rows(r.file("s.vram"));
    ASSERT_EQ(rows.size(), 25u);
    // The cells hold the plain codes of the first report, so the next loop draws them plain.
    EXPECT_EQ(rows[0], row_of(REPORT));
    EXPECT_EQ(rows[1], row_of(inverse(REPORT)));
    EXPECT_EQ(rows[2], row_of(std::string(1, CURSOR)));
}

TEST(AtasciiLoopDump, TheReportOnTheBottomRowsKeepsTheCursorOnTheTextRows) {
    E2eRun r;
    // Row 23 at column 0; then row 23 at column 20; then the pending wrap below row 23.
    r.run(std::string(ENTER_ATASCII) + "snapshot vram fresh.vram\n"
                                       "key Up\nkey Alt-F5\ntype x\nsnapshot vram a.vram\n"
                                       "key Alt-4\nkey Right Right Right Right Right Right Right\n"
                                       "key Right Right Right Right Right Right Right\n"
                                       "key Right Right Right Right Right Right\n"
                                       "key Alt-F5\ntype y\nsnapshot vram b.vram\nkey Alt-F4\n"
                                       "key Up\ntype 0123456789012345678901234567890123456789\n"
                                       "key Alt-F5\ntype z\nsnapshot vram c.vram\n"
                                       "key F10\nkey Alt-F10\n");
    auto a = atascii_rows(r.file("a.vram"));
    ASSERT_EQ(a.size(), 25u);
    EXPECT_EQ(a[22], row_of(inverse(REPORT)));
    EXPECT_EQ(a[23], row_of(std::string("x") + CURSOR));
    EXPECT_EQ(status_row_bytes(r.file("a.vram")), status_row_bytes(r.file("fresh.vram")));

    auto b = atascii_rows(r.file("b.vram"));
    ASSERT_EQ(b.size(), 25u);
    EXPECT_EQ(b[20], row_of(inverse(REPORT)));
    EXPECT_EQ(b[21], row_of(std::string(20, ' ') + inverse(REPORT.substr(0, 20))));
    EXPECT_EQ(b[22], row_of(inverse(REPORT.substr(20))));
    EXPECT_EQ(b[23], row_of(std::string("y") + CURSOR));
    EXPECT_EQ(status_row_bytes(r.file("b.vram")), status_row_bytes(r.file("fresh.vram")));

    auto c = atascii_rows(r.file("c.vram"));
    ASSERT_EQ(c.size(), 25u);
    EXPECT_EQ(c[21], "0123456789012345678901234567890123456789");
    EXPECT_EQ(c[22], row_of(inverse(REPORT)));
    EXPECT_EQ(c[23], row_of(std::string("z") + CURSOR));
}
TEST(AtasciiLoopDump, AReportThatEndsInTheLastColumnOfRow22KeepsTheCursorOffTheStatusLine) {
    E2eRun r;
    std::string downs, rights;
    for (int i = 0; i < 22; ++i) downs += " Down";
    for (int i = 0; i < 15; ++i) rights += " Right";
    r.run(std::string(ENTER_ATASCII) + "snapshot vram fresh.vram\nkey" + downs + "\nkey" + rights +
          "\ntype M\nkey Alt-F5\nsnapshot vram s.vram\nkey F4\nkey F10\nkey Alt-F10\n");
    auto rows = atascii_rows(r.file("s.vram"));
    ASSERT_EQ(rows.size(), 25u);
    // The message filled row 22 to its last column, so the rows moved up once to keep the row
    // after it on the screen.
    EXPECT_EQ(rows[21], std::string(15, ' ') + "M" + inverse(REPORT));
    EXPECT_EQ(rows[22], row_of(""));
    EXPECT_EQ(rows[23], row_of(std::string(1, CURSOR)));
    EXPECT_EQ(status_row_bytes(r.file("s.vram")), status_row_bytes(r.file("fresh.vram")));

    std::string saved = r.file("screen.dat");
    ASSERT_EQ(saved.size(), 1025u);
    EXPECT_EQ(saved.substr(23 * 41, 41), std::string(1, CURSOR) + std::string(39, ' ') + "\x9B");
    EXPECT_EQ(saved.substr(24 * 41, 41), std::string(40, ' ') + "\x9B");
}
} // namespace
