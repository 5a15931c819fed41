// The inline path of a shown character and the run of them against the general path: the same
// bytes through vt_input (which takes the inline path where it may), through vt_input_in_run
// and through vt_input_general (which takes neither) must leave the same adapter (memory,
// cursors, count of changes) and the same terminal.
// Likewise the console's in-row write against its general write, cell by cell at the edges.
#include "display/text_console.h"
#include "pc/video_bios.h"
#include "vt100/input.h"
#include "vt_screen.h"
#include <cstring>
#include <functional>
#include <gtest/gtest.h>
#include <string_view>

namespace {

// Everything the two paths could leave differently.
void expect_same(const char* name, Glyphex& a, Glyphex& b) {
    const VideoAdapter &va = a.pc.video, &vb = b.pc.video;
    // The whole video memory is compared, so a stray write to another page or to the status row
    // counts as a difference.
    EXPECT_EQ(0, std::memcmp(va.memory, vb.memory, VIDEO_MEMORY_SIZE)) << name;
    EXPECT_EQ(0, std::memcmp(va.cursor_row, vb.cursor_row, sizeof va.cursor_row)) << name;
    EXPECT_EQ(0, std::memcmp(va.cursor_col, vb.cursor_col, sizeof va.cursor_col)) << name;
    // The count must match too: a fast path that wrote the right cells but counted its changes
    // differently would mislead code that watches the count to notice changes.
    EXPECT_EQ(va.generation, vb.generation) << name;
    EXPECT_EQ(a.term.cursor_row, b.term.cursor_row) << name;
    EXPECT_EQ(a.term.cursor_col, b.term.cursor_col) << name;
    EXPECT_EQ(a.vt.wrap_pending, b.vt.wrap_pending) << name;
    EXPECT_EQ(a.vt.parser_state, b.vt.parser_state) << name;
    EXPECT_EQ(a.console.text_attribute, b.console.text_attribute) << name;
    EXPECT_EQ(a.pc.scrollback.size(), b.pc.scrollback.size()) << name;
}

TEST(ShownCharacter, TheInlinePathLeavesWhatTheGeneralPathLeaves) {
    // These 67 characters contain no controls and are shorter than a row, so each case decides by
    // its starting column whether the margin is reached. From column 69, 11 fit and 56 are left
    // over.
    const std::string run = "The quick brown fox jumps over the lazy dog 0123456789 !\"#$%&'()*+,";
    struct Case {
        const char* name;
        // Empty when the case starts from a fresh screen.
        std::function<void(VtScreen&)> setup;
        std::string bytes;
    };
    // Each set-up puts the terminal at a limit of the fast paths or past it: the margin, a scroll,
    // a pending wrap, another page or mode, or cursors that disagree. The paths may handle these
    // differently inside but must leave the same result. Literals such as "\x1b" and "A" are kept
    // apart because the A would otherwise be read as a hex digit.
    const Case cases[] = {
        {"a run on a fresh screen", nullptr, run},
        {"a run to the right margin, auto-wrap on", [](VtScreen& s) { s.feed("\x1b[5;70H"); }, run},
        {"a run to the right margin, auto-wrap off",
         [](VtScreen& s) { s.feed("\x1b[?7l\x1b[5;70H"); }, run},
        {"a run on the last row, across the scroll",
         [](VtScreen& s) {
             // Distinct rows make a wrong scroll visible; on a blank screen it could go unnoticed.
             s.fill_rows();
             s.feed("\x1b[24;60H");
         },
         run + "\r\n" + run},
        {"lines across the scroll region's bottom",
         [](VtScreen& s) {
             s.fill_rows();
             s.feed("\x1b[5;10r\x1b[10;75H");
         },
         run + "\n" + run + "\r\n" + run},
        {"attributes changed mid-run", nullptr,
         "plain \x1b[1mbold\x1b[7m reverse\x1b[4;5m under blink\x1b[m plain" + run},
        {"VT52 mode", [](VtScreen& s) { s.feed("\x1b[?2l\x1bY%("); },
         run +
             "\x1b"
             "A" +
             run + "\x1b<" + run},
        {"the cursor below the scroll region (the 25th row)",
         [](VtScreen& s) { move_cursor(s.g, 24, 5); }, run},
        {"the BIOS cursor away from the terminal's",
         [](VtScreen& s) { set_bios_cursor(s.g, 3, 77); }, run},
        {"a pending wrap", [](VtScreen& s) { s.feed("\x1b[3;80HX"); }, run},
        {"a right margin of 39", [](VtScreen& s) { s.g.term.right_margin = 39; }, run + run},
        {"a display page other than 0",
         [](VtScreen& s) {
             s.g.console.display_page = 2;
             // The cursor is placed again after the page changes, so that the run starts from a
             // known cell on the new page.
             move_cursor(s.g, 4, 4);
         },
         run + "\r\n" + run},
        {"a display page past the text pages",
         [](VtScreen& s) {
             s.g.console.display_page = 5;
             move_cursor(s.g, 4, 4);
         },
         run},
        {"the 40-column text mode",
         [](VtScreen& s) {
             bios_set_mode(s.pc, 1);
             // The mode was set through the BIOS directly, so the console has to read the video
             // state again before it can work with the new one.
             read_video_state(s.g);
         },
         run},
        {"bytes above 127 and controls between characters", nullptr,
         "a\xb0\xe9z\tb\bc\x7f"
         "d\x1b[2Ce\r\nf"},
    };
    for (const Case& c : cases) {
        VtScreen inline_path, in_run, general_path;
        if (c.setup) {
            c.setup(inline_path);
            c.setup(in_run);
            c.setup(general_path);
        }
        // A difference already present here comes from the set-up, not from the bytes that follow.
        expect_same(c.name, inline_path.g, general_path.g); // the same start
        // The run carries state from one byte to the next, so each case needs a new one, used with
        // a single screen.
        VtRun run;
        for (char ch : c.bytes) {
            vt_input(inline_path.g, uint8_t(ch));
            // The three screens take each byte in step, and the run also sees control bytes and
            // sequences, not just characters it can add to.
            vt_input_in_run(in_run.g, run, uint8_t(ch));
            vt_input_general(general_path.g, uint8_t(ch));
        }
        expect_same(c.name, inline_path.g, general_path.g);
        expect_same(c.name, in_run.g, general_path.g);
    }
}

// A run ends when anything else touches the adapter between its bytes: here the status line's
// kind of write elsewhere, then the BIOS cursor moved away from the terminal's.
TEST(ShownCharacter, ARunEndsWhenTheAdapterChangesBetweenItsBytes) {
    VtScreen in_run, general_path;
    VtRun run;
    // The run is shared by the calls, so it is still open when the adapter is changed between
    // them.
    auto feed = [&](std::string_view bytes) {
        for (char ch : bytes) {
            vt_input_in_run(in_run.g, run, uint8_t(ch));
            vt_input_general(general_path.g, uint8_t(ch));
        }
    };
    auto elsewhere = [](VtScreen& s, int row, int col) {
        // write_string writes at the BIOS cursor, so this moves to the status row, writes there,
        // and then leaves the cursor where the caller asks. The terminal's own cursor fields are
        // not set here.
        set_bios_cursor(s.g, 24, 0);
        write_string(s.g, 0x70, "status");
        set_bios_cursor(s.g, row, col);
    };
    feed("\x1b[3;5Habc");
    // The same disturbance is applied to both screens; a remaining difference can then only come
    // from the run carrying on with outdated state.
    elsewhere(in_run, 3, 7);
    elsewhere(general_path, 3, 7);
    feed("def");
    expect_same("a write elsewhere", in_run.g, general_path.g);
    elsewhere(in_run, 10, 70);
    elsewhere(general_path, 10, 70);
    feed("ghijklmnopq");
    expect_same("the BIOS cursor moved", in_run.g, general_path.g);
}

TEST(ShownCharacter, TheInRowWriteLeavesWhatTheGeneralWriteLeaves) {
    struct Case {
        uint8_t mode, page, row, col;
    };
    // The cases pair cells on either side of a limit: columns 78 and 79, or 38 and 39 in the
    // 40-column mode. Row 25 lies below the screen: 25 * 80 + 47 is cell 2047, the last in a
    // 4096-byte page at two bytes a cell, and column 48 is the first cell beyond it. Row 255 and
    // column 255 are the largest values a byte can hold.
    const Case cases[] = {
        {3, 0, 0, 0}, {3, 0, 10, 78}, {3, 0, 10, 79}, {3, 0, 23, 79}, {3, 0, 24, 79}, {3, 3, 5, 5},
        {3, 4, 5, 5}, {3, 9, 5, 5},   {2, 1, 7, 40},  {1, 0, 5, 38},  {1, 0, 5, 39},  {7, 0, 5, 5},
        {4, 0, 5, 5}, {3, 0, 25, 47}, {3, 0, 25, 48}, {3, 0, 255, 1}, {3, 0, 5, 255},
    };
    for (const Case& c : cases) {
        TestMachine a, b;
        for (TestMachine* m : {&a, &b}) {
            bios_set_mode(m->pc, c.mode);
            read_video_state(m->g);
            m->g.console.display_page = c.page;
            // The cursor is set on the page under test, because each page keeps its own.
            bios_set_cursor(m->pc, c.page, c.row, c.col);
        }
        // One call may take the in-row shortcut and the other never does; both start from the same
        // mode, page and cursor.
        write_char(a.g, 0x1E, 'x');
        write_char_general(b.g, 0x1E, 'x');
        std::string name = "mode " + std::to_string(c.mode) + " page " + std::to_string(c.page) +
                           " at " + std::to_string(c.row) + "," + std::to_string(c.col);
        expect_same(name.c_str(), a.g, b.g);
    }
}

} // namespace
