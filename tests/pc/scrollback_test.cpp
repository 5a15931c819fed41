// The history of rows scrolled off the screen: which scrolls of the video BIOS feed it, the
// ring's bound and clear, and a row shown again on an adapter as it was.
#include "pc/scrollback.h"
#include "pc/video_bios.h"
#include <gtest/gtest.h>
#include <string>

namespace {
// Put the row number's letter into every cell of rows 0..24 of the text page (A, B, C ...).
void letter_rows(Pc& pc) {
    for (int r = 0; r < 25; ++r)
        for (int c = 0; c < 80; ++c) pc.video.memory[(r * 80 + c) * 2] = uint8_t('A' + r);
}
// The first character of each row of the history.
std::string history_letters(const Pc& pc) {
    std::string s;
    for (std::size_t i = 0; i < pc.scrollback.size(); ++i) s += char(pc.scrollback.row(i).bytes[0]);
    return s;
}

TEST(ScrollbackFeed, OnlyScrollsThatPushRowsOffTheTopOfTheWholeWidthAreKept) {
    struct Case {
        const char* what;
        uint8_t lines, top, left, bottom, right;
        const char* kept;
    } cases[] = {
        {"one line of rows 0..23", 1, 0, 0, 23, 79, "A"},
        {"three lines of the whole screen", 3, 0, 0, 24, 79, "ABC"},
        {"a region from row 0", 1, 0, 0, 10, 79, "A"},
        {"a right edge past the screen", 2, 0, 0, 30, 200, "AB"},
        {"a region below row 0", 1, 5, 0, 23, 79, ""},
        {"a window narrower than the screen", 1, 0, 0, 23, 39, ""},
        {"a window right of column 0", 1, 0, 1, 23, 79, ""},
        {"0 lines: a blank", 0, 0, 0, 24, 79, ""},
        {"as many lines as the window: a blank", 25, 0, 0, 24, 79, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Pc pc;
        bios_set_mode(pc, 3);
        letter_rows(pc);
        bios_scroll_up(pc, c.lines, c.top, c.left, c.bottom, c.right, 0x07);
        EXPECT_EQ(history_letters(pc), c.kept);
    }
}

TEST(ScrollbackFeed, TeletypeScrollsFeedItAndModeSetsAndDownScrollsLeaveIt) {
    Pc pc;
    bios_set_mode(pc, 3);
    letter_rows(pc);
    bios_set_cursor(pc, 0, 24, 0);
    bios_teletype(pc, '\n', 0);
    bios_scroll_down(pc, 1, 0, 0, 24, 79, 0x07);
    bios_set_mode(pc, 4);
    EXPECT_EQ(history_letters(pc), "A");
    ASSERT_EQ(pc.scrollback.size(), 1u);
    EXPECT_EQ(pc.scrollback.row(0).mode, 3);
    EXPECT_EQ(pc.scrollback.row(0).size, 160u);
    pc_clear_scrollback(pc);
    EXPECT_EQ(pc.scrollback.size(), 0u);
}

TEST(ScrollbackRing, KeepsTheNewestRowsInOrderAcrossItsWrapAndAfterAClear) {
    Pc pc;
    bios_set_mode(pc, 3);
    Scrollback ring(3);
    for (int r = 0; r < 25; ++r) pc.video.memory[r * 160] = uint8_t('a' + r);
    auto letters = [&] {
        std::string s;
        for (std::size_t i = 0; i < ring.size(); ++i) s += char(ring.row(i).bytes[0]);
        return s;
    };
    for (int r = 0; r < 2; ++r) ring.push_screen_row(pc.video, r);
    EXPECT_EQ(letters(), "ab");
    for (int r = 2; r < 7; ++r) ring.push_screen_row(pc.video, r);
    EXPECT_EQ(letters(), "efg");
    EXPECT_EQ(ring.row(3).bytes, nullptr); // past the end: an empty row
    uint64_t pushed = ring.pushed();
    ring.clear();
    EXPECT_EQ(letters(), "");
    EXPECT_NE(ring.pushed(), pushed); // a front end sees that it changed
    for (int r = 10; r < 14; ++r) ring.push_screen_row(pc.video, r);
    EXPECT_EQ(letters(), "lmn");
    ring.push_screen_row(pc.video, 25); // no such row
    EXPECT_EQ(letters(), "lmn");
}

TEST(ScrollbackRing, AGraphicsRowIsShownAgainWithItsScanLinesAndColours) {
    Pc pc;
    bios_set_mode(pc, 4);
    bios_set_palette(pc, 0, 0x11);
    // Row 0: every scan line a different pattern; row 1 something else.
    for (int line = 0; line < 16; ++line)
        for (std::size_t b = 0; b < CGA_LINE_BYTES; ++b)
            pc.video.memory[cga_scan_line(line) + b] = uint8_t(line * 17 + b);
    std::vector<uint8_t> row0;
    for (int line = 0; line < 8; ++line)
        row0.insert(row0.end(), pc.video.memory + cga_scan_line(line),
                    pc.video.memory + cga_scan_line(line) + CGA_LINE_BYTES);
    bios_scroll_up(pc, 1, 0, 0, 23, 39, 0);
    ASSERT_EQ(pc.scrollback.size(), 1u);
    ScrollbackRow row = pc.scrollback.row(0);
    EXPECT_EQ(row.mode, 4);
    EXPECT_EQ(row.size, SCROLLBACK_ROW_BYTES);
    VideoAdapter shown;
    bios_set_mode(pc, 3); // the shown adapter takes the row's mode, not the screen's
    scrollback_show_row(row, shown);
    EXPECT_EQ(shown.mode, 4);
    EXPECT_EQ(shown.color_select, pc.scrollback.row(0).color_select);
    EXPECT_EQ(shown.color_select & 0x1F, 0x11);
    for (int line = 0; line < 8; ++line)
        for (std::size_t b = 0; b < CGA_LINE_BYTES; ++b)
            ASSERT_EQ(shown.memory[cga_scan_line(line) + b], row0[line * CGA_LINE_BYTES + b]);
}
} // namespace
