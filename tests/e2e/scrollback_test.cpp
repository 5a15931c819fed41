// The rows that scroll off the top of the screen, through the real binary: a dump on each
// screen, the bound of the history, a switch of loop, and inverse glyphs read as on the screen.
#include "e2e/atascii_e2e.h"
#include "pc/scrollback.h"
#include <cstdio>

namespace {

std::string dump_command(const std::string& name, int translation) {
    return "key d\nline " + name + "\nline " + std::to_string(translation) + "\n";
}
const std::string ENTER_ASCII = "key F10\n";
const std::string LEAVE = "key F10\nkey Alt-F10\n";
// A running dump plays one byte a poll: enough idle polls for a dump of `bytes`.
std::string play(std::size_t bytes) {
    return "key Alt-F5\nidle " + std::to_string(bytes + 40) + "\n";
}

// "row 0001" .. : lines from..to, each ended by CR LF.
std::string numbered(int from, int to) {
    std::string s;
    char line[32];
    for (int i = from; i <= to; ++i) {
        std::snprintf(line, sizeof line, "row %04d\r\n", i);
        s += line;
    }
    return s;
}
std::string label(int i) {
    char line[16];
    std::snprintf(line, sizeof line, "row %04d", i);
    return line;
}

// The lines of a text snapshot, trailing blanks dropped (rows are 40 or 80 cells wide).
std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> out;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(start, end - start);
        line.erase(line.find_last_not_of(' ') + 1);
        out.push_back(line);
        start = end + 1;
    }
    return out;
}

// Where a line is in the history; -1 when it is not there.
int index_of(const std::vector<std::string>& lines, const std::string& line) {
    for (std::size_t i = 0; i < lines.size(); ++i)
        if (lines[i] == line) return int(i);
    return -1;
}

// The history holds rows first..last of the dump in order, ending at its last row, and the
// screen's top row is the one after it.
void expect_rows(const std::vector<std::string>& history, const std::vector<std::string>& screen,
                 int first, int last) {
    int at = index_of(history, label(first));
    ASSERT_GE(at, 0) << "no " << label(first) << " in the history";
    ASSERT_EQ(history.size(), std::size_t(at + last - first + 1));
    for (int i = first; i <= last; ++i) ASSERT_EQ(history[std::size_t(at + i - first)], label(i));
    ASSERT_FALSE(screen.empty());
    EXPECT_EQ(screen[0], label(last + 1));
}

struct Screen {
    std::string script;
    std::string enter;
};

TEST(Scrollback, ADumpOfAHundredRowsKeepsTheRowsThatScrolledOffInOrder) {
    // Each screen scrolls rows 0..23 (row 24 is the status line): after 100 rows and the cursor
    // on row 23, rows 1..77 have scrolled off.
    for (const Screen& s : {Screen{"ATASCII", ENTER_ATASCII}, Screen{"ASCII", ENTER_ASCII}}) {
        SCOPED_TRACE(s.script);
        E2eRun r;
        std::string dump = numbered(1, 100);
        write_file(r.dir.file("dump.txt"), dump);
        r.run(dump_command("dump.txt", 1) + s.enter + play(dump.size()) +
              "snapshot scrollback back.txt\nsnapshot text screen.txt\n" + LEAVE);
        expect_rows(lines_of(r.file("back.txt")), lines_of(r.file("screen.txt")), 1, 77);
    }
}

TEST(Scrollback, MoreRowsThanTheBoundKeepTheNewest) {
    E2eRun r;
    int total = int(SCROLLBACK_ROWS) + 150;
    std::string dump = numbered(1, total);
    write_file(r.dir.file("dump.txt"), dump);
    r.run(dump_command("dump.txt", 1) + ENTER_ASCII + play(dump.size()) +
          "snapshot scrollback back.txt\nsnapshot text screen.txt\n" + LEAVE);
    auto history = lines_of(r.file("back.txt"));
    ASSERT_EQ(history.size(), SCROLLBACK_ROWS);
    int last = total - 23;
    expect_rows(history, lines_of(r.file("screen.txt")), last - int(SCROLLBACK_ROWS) + 1, last);
}

TEST(Scrollback, ASwitchOfLoopKeepsTheHistoryAndBothScreensFeedIt) {
    E2eRun r;
    write_file(r.dir.file("atari.txt"), numbered(1, 40));
    write_file(r.dir.file("text.txt"), numbered(41, 80));
    r.run(dump_command("atari.txt", 1) + ENTER_ATASCII + play(400) +
          "snapshot scrollback atari_back.txt\n" + "key F10\n" + dump_command("text.txt", 1) +
          "key a\nkey F10\n" + "snapshot scrollback switched.txt\n" + play(400) +
          "snapshot scrollback back.txt\n" + LEAVE);
    auto atari = lines_of(r.file("atari_back.txt"));
    auto switched = lines_of(r.file("switched.txt"));
    // The ASCII loop's start clears its screen: that clear keeps the history as it was.
    ASSERT_GE(switched.size(), atari.size());
    EXPECT_TRUE(std::equal(atari.begin(), atari.end(), switched.begin()));
    auto history = lines_of(r.file("back.txt"));
    int a = index_of(history, label(1)), b = index_of(history, label(17)),
        c = index_of(history, label(41));
    ASSERT_GE(a, 0);
    EXPECT_EQ(b, a + 16);
    // The Atari rows come first, the text rows after them; the text screen began on a screen
    // of its own, so its rows follow whatever the switch left above them.
    EXPECT_GT(c, b);
    for (int i = 41; c >= 0 && std::size_t(c + i - 41) < history.size() && i <= 57; ++i)
        EXPECT_EQ(history[std::size_t(c + i - 41)], label(i));
}

TEST(Scrollback, InverseGlyphsComeOutAsTheScreenTextShowedThem) {
    E2eRun r;
    // ATASCII bytes as they stand: inverse letters and graphics, then the end of line.
    write_file(r.dir.file("inverse.txt"), "\xC9nv\xE5rs\xE5 \x80\x11\x91\x1B\x9B");
    write_file(r.dir.file("more.txt"), numbered(1, 30));
    r.run(dump_command("inverse.txt", 0) + ENTER_ATASCII + play(20) +
          "snapshot text before.txt\nkey F10\n" + dump_command("more.txt", 1) + "key F10\n" +
          play(300) + "snapshot scrollback back.txt\n" + LEAVE);
    std::string before = r.file("before.txt");
    std::string first_row = before.substr(0, before.find('\n') + 1);
    std::string history = r.file("back.txt");
    // The row as `snapshot text` read it on the screen, byte for byte.
    EXPECT_EQ(history.substr(0, first_row.size()), first_row);
    EXPECT_NE(first_row.find("nv"), std::string::npos) << first_row;
}

TEST(Scrollback, TheAtarisDeleteLineOnTheTopRowKeepsNothing) {
    E2eRun r;
    // "gone" on row 0, then delete line (0x9C) there, then one row that scrolls off for real.
    write_file(r.dir.file("delete.txt"), "gone\x9C" + std::string(23, '\x9B') + "kept\x9B");
    r.run(dump_command("delete.txt", 0) + ENTER_ATASCII + play(40) +
          "snapshot scrollback back.txt\n" + LEAVE);
    EXPECT_EQ(lines_of(r.file("back.txt")), std::vector<std::string>{""});
}

} // namespace
