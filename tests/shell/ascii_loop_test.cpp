// The ASCII emulation loop in process: set-up, the loop's own keys, keys for the encoder, the
// dump and the capture.
#include "display/text_console.h"
#include "pc/video_bios.h"
#include "shell/ascii_loop.h"
#include "support/test_pc.h"
#include <cstring>
#include <gtest/gtest.h>

namespace {

struct AsciiLoop : TestMachine {
    TempDir dir;
    AsciiLoop() {
        bios_set_mode(pc, 2);
        fe.max_empty_polls = 2000;
        std::snprintf(g.settings.capture_name, NAME_SIZE, "%s", dir.file("cap.dat").c_str());
        std::snprintf(g.settings.dump_name, NAME_SIZE, "%s", dir.file("dump.dat").c_str());
    }
    // Run the loop with the queued keys; true when it ended on F10.
    bool run_loop() {
        return run([](Glyphex& g) { ascii_emulation_loop(g); });
    }
    std::string line(int row) const {
        std::string s = row_text(row);
        s.erase(s.find_last_not_of(' ') + 1);
        return s;
    }
    std::string cursor() const {
        return std::to_string(g.term.cursor_row) + "," + std::to_string(g.term.cursor_col);
    }
};

TEST(AsciiLoop, SetUpClearsTheScreenDrawsTheStatusLineAndEndsOnF10) {
    AsciiLoop m;
    for (int r = 0; r < 25; ++r) {
        set_bios_cursor(m.g, r, 0);
        write_string(m.g, 7, "old");
    }
    m.type("hi");
    m.keys({"F10"});
    EXPECT_TRUE(m.run_loop());
    EXPECT_EQ(m.line(0), "hi");
    EXPECT_EQ(m.line(5), "");
    std::string status = m.row_text(24);
    EXPECT_EQ(status.substr(0, 12), "VT100/ASCII ");
    EXPECT_NE(status.find("Capture OFF"), std::string::npos);
    EXPECT_EQ(m.attr_at(24, 0), 0x70);
    EXPECT_EQ(m.attr_at(24, 79), 0x70);
    EXPECT_EQ(m.pc.video.color_select & 0x0F, 7); // border light grey
    EXPECT_EQ(m.cursor(), "0,2");
    EXPECT_EQ(m.pc.video.cursor_row[0], 0);
    EXPECT_EQ(m.pc.video.cursor_col[0], 2);
}

TEST(AsciiLoop, FunctionKeysThatGoToTheEncoder) {
    AsciiLoop m;
    m.keys({"F1", "F4", "Shift-F1", "Ins", "Enter", "a", "Backspace", "Del", "F10"});
    EXPECT_TRUE(m.run_loop());
    // PF1, PF4 (no screen save here), keypad 1, Ins (206); then Enter went back to column 0,
    // where the a was written, Backspace went back over it and Del showed 255.
    EXPECT_EQ(m.line(0), "\xffPOS1\xce");
    EXPECT_EQ(m.line(1), "");
}

TEST(AsciiLoop, KeysTheLoopKeeps) {
    AsciiLoop m;
    int16_t cursor_setting = m.g.settings.graphics_cursor;
    m.keys({"F3", "F2", "Right", "Right", "Right", "F5", "Right", "F6", "Enter", "Tab", "x", "F7",
            "y", "z", "F10"});
    EXPECT_TRUE(m.run_loop());
    EXPECT_EQ(m.g.settings.graphics_cursor, cursor_setting == 1 ? 0 : 1);
    EXPECT_EQ(m.g.term.inverse, 1);
    EXPECT_EQ(m.g.term.tab_stops[3], 1);
    EXPECT_EQ(m.g.term.tab_stops[4], 0);
    // Tab stopped at the new stop at column 3; F7 held the screen and swallowed the y.
    EXPECT_EQ(m.line(0), "   xz");
    EXPECT_EQ(m.attr_at(0, 3), 0x07); // inverse has no effect here
}

TEST(AsciiLoop, AltF4ResetsTheTerminalAndClearsTheScreen) {
    AsciiLoop m;
    m.keys({"Esc"});
    m.type("[?1h");
    m.keys({"Esc"});
    m.type("[5;10r");
    m.keys({"Esc"});
    m.type("[20hsome text");
    m.keys({"Alt-F4", "Up", "F10"});
    EXPECT_TRUE(m.run_loop());
    EXPECT_EQ(m.line(0), "");
    EXPECT_EQ(m.row_text(24).substr(0, 12), "VT100/ASCII ");
    EXPECT_EQ(m.cursor(), "0,0"); // Up after the reset is ESC [ A at row 0
    EXPECT_EQ(m.g.vt.cursor_keys_app, 0);
    EXPECT_EQ(m.g.vt.new_line_mode, 0);
    EXPECT_EQ(m.g.term.scroll_top, 0);
    EXPECT_EQ(m.g.term.scroll_bottom, 23);
}

TEST(AsciiLoop, DumpBytesLoseBit7WhateverTheTranslation) {
    for (TranslationMode mode : {TRANSLATION_NONE, TRANSLATION_CRLF, TRANSLATION_ALL}) {
        AsciiLoop m;
        m.g.settings.translation = mode;
        write_file(m.dir.file("dump.dat"), "\xc1\x42\r\nC\x08\x9b[7mD\xa0");
        m.keys({"Alt-F5"});
        EXPECT_FALSE(m.run_loop()); // the dump plays; the keys run out afterwards
        EXPECT_EQ(m.line(0), "AB");
        EXPECT_EQ(m.line(1), "D");
        EXPECT_EQ(m.attr_at(1, 0), 0x70);
        EXPECT_EQ(m.g.term.inverse, 1); // the top bit of the last byte
        EXPECT_EQ(m.g.run.dump_on, 0);
    }
}

TEST(AsciiLoop, AFailedDumpIsReportedOnStandardOutput) {
    AsciiLoop m;
    m.type("ab");
    m.keys({"Alt-F5"});
    m.type("c");
    m.keys({"F10"});
    EXPECT_TRUE(m.run_loop());
    EXPECT_EQ(m.line(0), "abcould not open dump file");
    EXPECT_EQ(m.g.run.dump_on, 0);
    EXPECT_EQ(m.cursor(), "0,3"); // the terminal's cursor did not see the message
}

TEST(AsciiLoop, CaptureHoldsTheWholeSequenceOfAKey) {
    AsciiLoop m;
    m.keys({"Alt-F6", "Up", "F1", "a", "Alt-F6", "b", "F10"});
    EXPECT_TRUE(m.run_loop());
    EXPECT_EQ(read_file(m.dir.file("cap.dat")), "\x1b[A\x1bOPa");
    EXPECT_NE(m.row_text(24).find("Capture OFF"), std::string::npos);
}

TEST(AsciiLoop, StateTheResetLeavesCarriesToTheNextRun) {
    AsciiLoop m;
    m.keys({"Esc"});
    m.type("[7m");
    m.keys({"Esc"});
    m.type("[5;6H");
    m.keys({"Esc"});
    m.type("7");
    m.keys({"Alt-F6", "F10"});
    EXPECT_TRUE(m.run_loop());
    m.keys({"Esc"});
    m.type("8x");
    m.keys({"F10"});
    EXPECT_TRUE(m.run_loop());
    EXPECT_EQ(m.char_at(4, 5), 'x');
    EXPECT_EQ(m.attr_at(4, 5), 0x70);
    EXPECT_EQ(m.attr_at(10, 10), 0x70); // cleared with the attribute that carried over
    EXPECT_NE(m.row_text(24).find("Capture ON"), std::string::npos);
}

// A step is one dump byte, then one key poll: a key typed meanwhile lands between two dump bytes,
// and a capture switched on and off mid-dump holds exactly the steps between.
TEST(AsciiLoop, DumpBytesAndTypedKeysTakeTurnsAndACaptureMidDumpHoldsItsSteps) {
    AsciiLoop m;
    write_file(m.dir.file("dump.dat"), "0123456789");
    m.keys({"Alt-F5", "a", "b", "Alt-F6", "c", "d", "Alt-F6", "e"});
    EXPECT_FALSE(m.run_loop()); // the dump plays to its end; the keys run out afterwards
    EXPECT_EQ(m.line(0), "0a1b23c4d56e789");
    EXPECT_EQ(read_file(m.dir.file("cap.dat")), "3c4d5");
    EXPECT_EQ(m.g.run.dump_on, 0);
}

} // namespace
