// The screen save: 1025 bytes appended per screen, and the failure message on the status line.
#include <gtest/gtest.h>

#include "atascii/screen.h"
#include "atascii/screen_fixture.h"
#include "atascii/screen_save.h"
#include <cstdio>
#include <cstring>
#include <filesystem>

namespace {

constexpr std::size_t SCREEN_BYTES = 25 * 41;

void name_screen_file(Glyphex& g, const std::string& path) {
    std::snprintf(g.settings.screen_name, sizeof g.settings.screen_name, "%s", path.c_str());
}

std::string blank_rows() {
    std::string s;
    for (int r = 0; r < 25; ++r) s += std::string(40, ' ') + "\x9B";
    return s;
}

TEST(ScreenSave, TwoSavesOfTheSameScreenGiveTwoEqualHalves) {
    TempDir dir;
    AtasciiMachine m;
    m.at(3, 0);
    m.put_text("TWICE");
    name_screen_file(m.g, dir.file("screen.dat"));
    screen_save(m.g);
    screen_save(m.g);
    std::string bytes = read_file(dir.file("screen.dat"));
    ASSERT_EQ(bytes.size(), 2 * SCREEN_BYTES);
    EXPECT_EQ(bytes.substr(0, SCREEN_BYTES), bytes.substr(SCREEN_BYTES));
    // The screen is left as it was.
    EXPECT_EQ(screen_row(m.pc, 3, 0, 5), "TWICE\xA0");
}

TEST(ScreenSave, ClearedScreenWithTheCursorOffIsAllBlanks) {
    TempDir dir;
    AtasciiMachine m;
    m.put_text("SOMETHING");
    cursor_hide(m.g);
    m.g.settings.graphics_cursor = 0;
    m.put({0x7D});
    name_screen_file(m.g, dir.file("s.dat"));
    screen_save(m.g);
    EXPECT_EQ(read_file(dir.file("s.dat")), blank_rows());
}

TEST(ScreenSave, CursorIsSavedAsAnInverseCharacter) {
    TempDir dir;
    AtasciiMachine m;
    m.put({0x7D});
    name_screen_file(m.g, dir.file("s.dat"));
    screen_save(m.g);
    std::string want = blank_rows();
    want[0] = char(0xA0);
    EXPECT_EQ(read_file(dir.file("s.dat")), want);
}

TEST(ScreenSave, RowsAreSavedAsStoredWithTrailingSpaces) {
    TempDir dir;
    AtasciiMachine m;
    m.at(2, 0);
    m.put_text("HELLO");
    m.put({0xC1});
    cursor_hide(m.g);
    // The cursor waiting on row 24 after a wrap from row 23 is saved there.
    m.at(23, 0);
    m.put_text(std::string(40, '-'));
    name_screen_file(m.g, dir.file("s.dat"));
    // An existing file is appended to.
    write_file(dir.file("s.dat"), "OLD");
    screen_save(m.g);
    std::string bytes = read_file(dir.file("s.dat"));
    ASSERT_EQ(bytes.size(), 3 + SCREEN_BYTES);
    EXPECT_EQ(bytes.substr(0, 3), "OLD");
    std::string screen = bytes.substr(3);
    EXPECT_EQ(screen.substr(2 * 41, 41), "HELLO\xC1" + std::string(34, ' ') + "\x9B");
    EXPECT_EQ(screen.substr(23 * 41, 41), std::string(40, '-') + "\x9B");
    EXPECT_EQ(screen.substr(24 * 41, 41), "\xA0" + std::string(39, ' ') + "\x9B");
}

TEST(ScreenSave, HelloWithThirtyFiveBlanks) {
    TempDir dir;
    AtasciiMachine m;
    m.g.settings.graphics_cursor = 0;
    cursor_hide(m.g);
    m.at(0, 0);
    m.put_text("HELLO");
    name_screen_file(m.g, dir.file("s.dat"));
    screen_save(m.g);
    EXPECT_EQ(read_file(dir.file("s.dat")).substr(0, 41), "HELLO" + std::string(35, ' ') + "\x9B");
}

TEST(ScreenSave, FailureBeepsAndShowsTheMessageOnTheStatusLine) {
    TempDir dir;
    AtasciiMachine m;
    m.at(6, 7);
    m.put_text("AB");
    name_screen_file(m.g, dir.file("no-such-folder/screen.dat"));
    uint64_t beeps = m.pc.beeps;
    screen_save(m.g);
    EXPECT_EQ(m.pc.beeps, beeps + 1);
    // The bar is colour 1 with the message in colour 0 from x 0; the rest of the bar is plain.
    const std::string message = "Could not open screen file ";
    for (int r = 0; r < 8; ++r)
        for (int x = 0; x < 320; ++x) {
            int s = 24 * 8 + r;
            uint8_t b = m.pc.video.memory[(s & 1) * 0x2000 + (s >> 1) * 80 + x / 4];
            int got = (b >> (6 - 2 * (x % 4))) & 3;
            int want = 1;
            int i = x / 6, c = x % 6;
            if (i == int(message.size()) && c < 2) i--, c += 6;
            if (i < int(message.size()) && (atari_font[uint8_t(message[i]) * 8 + r] & (0x80 >> c)))
                want = 0;
            ASSERT_EQ(got, want) << "x " << x << " row " << r;
        }
    for (int c = 0; c < 40; ++c) EXPECT_EQ(m.g.atascii.cells[24][c], 0x20);
    // Nothing written, the cursor back where it was, the screen above untouched.
    EXPECT_FALSE(std::filesystem::exists(dir.file("no-such-folder")));
    EXPECT_EQ(m.g.term.cursor_row, 6);
    EXPECT_EQ(m.g.term.cursor_col, 9);
    EXPECT_EQ(m.pc.video.cursor_row[0], 6);
    EXPECT_EQ(m.pc.video.cursor_col[0], 9);
    EXPECT_EQ(screen_row(m.pc, 6, 7, 9), "AB\xA0");
}

// The bar drawn over row 24 (the status line, the save's message) covers its cells on the screen
// and leaves them in the model: a loaded status row is saved again, a cursor that waited on the
// row is taken off it, and only a clear of the screen blanks the row.
TEST(ScreenSave, TheBarOverTheStatusRowLeavesItsCells) {
    TempDir dir;
    AtasciiMachine m;
    uint8_t cells[ATASCII_ROWS][ATASCII_COLUMNS];
    std::memset(cells, ' ', sizeof cells);
    const char with_heart[] = "XSTATUS\x9B\xC1 \0ROW"; // a heart, code 0, in column 10
    const std::string status(with_heart, sizeof with_heart - 1);
    std::memcpy(cells[24], status.data(), status.size());
    atascii_load(m.g, cells);
    atascii_redraw(m.g);
    draw_status_line(m.g);
    const std::string saved_status = status + std::string(40 - status.size(), ' ') + "\x9B";
    auto status_row_saved = [&](const char* file) {
        name_screen_file(m.g, dir.file(file));
        screen_save(m.g);
        return read_file(dir.file(file)).substr(24 * 41);
    };
    EXPECT_EQ(status_row_saved("drawn.dat"), saved_status);
    EXPECT_EQ(screen_row(m.pc, 24, 0, 0), "?"); // the bar, not the cell's glyph
    // The message of a save that fails is drawn on the same bar.
    name_screen_file(m.g, dir.file("no-such-folder/s.dat"));
    screen_save(m.g);
    EXPECT_EQ(status_row_saved("failed.dat"), saved_status);
    // A wrap from row 23 leaves the cursor over the S; the status line takes it off again.
    m.at(23, 0);
    m.put_text(std::string(40, '-'));
    m.put({0x1F}); // cursor right, to the S in column 1
    EXPECT_EQ(m.g.atascii.cells[24][1], 0xD3);
    draw_status_line(m.g);
    EXPECT_EQ(status_row_saved("cursor.dat"), saved_status);
    m.put({0x7D});
    EXPECT_EQ(status_row_saved("cleared.dat"), std::string(40, ' ') + "\x9B");
    // On a screen that was not loaded the row is blank, also where the cursor waited on it.
    AtasciiMachine fresh;
    fresh.at(23, 0);
    fresh.put_text(std::string(40, '-'));
    EXPECT_EQ(fresh.g.atascii.cells[24][0], 0xA0);
    draw_status_line(fresh.g);
    name_screen_file(fresh.g, dir.file("fresh.dat"));
    screen_save(fresh.g);
    EXPECT_EQ(read_file(dir.file("fresh.dat")).substr(24 * 41), std::string(40, ' ') + "\x9B");
}

} // namespace
