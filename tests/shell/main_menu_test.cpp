// The main menu as a user meets it: the screen it draws, its commands, prompts and answers.
#include "shell/main_menu.h"
#include "shell/startup.h"
#include "support/in_temp_folder.h"
#include <gtest/gtest.h>

namespace {
// Runs GLYPHEX from its entry in a fresh folder with the queued keys.
struct Menu : MachineInTempFolder {
    // Run with the keys; the run ends when the keys run out (or at Alt-F10).
    void run() {
        m.run([](Glyphex& g) { glyphex_run(g); });
    }
    std::string at(int row, int col, std::size_t n) const { return m.row_text(row).substr(col, n); }
    // The screen holds text from (row, col) on.
    void expect_at(int row, int col, const std::string& text) const {
        EXPECT_EQ(at(row, col, text.size()), text) << "row " << row << " column " << col;
    }
};

TEST_F(Menu, DrawsEveryEntryAndFieldInPlace) {
    run();
    EXPECT_EQ(m.pc.video.mode, 2);
    expect_at(1, 16, "--  GLYPHEX Version 0.0A --");
    EXPECT_EQ(m.row_text(2), std::string(80, ' '));
    expect_at(3, 0, " A       Toggle ASCII/ATASCII <A");
    expect_at(3, 31, "ASCII  >");
    expect_at(3, 42, "C      Capture File <");
    expect_at(3, 62, "<capture.dat>");
    expect_at(4, 0, " D       Dump file <None       >");
    expect_at(4, 42, "F      DOS Function");
    expect_at(5, 0, " H       Help");
    expect_at(5, 42, "S      Screen File <screen.dat >");
    expect_at(6, 0, " V       Configuration Menu      ");
    expect_at(6, 42, "X      Dump Delay <0 msec");
    EXPECT_EQ(m.char_at(6, 61), '0');
    expect_at(7, 0, " F3      Toggle Graphics Cursor <ON >");
    expect_at(7, 42, "F10    Edit Mode    ");
    expect_at(8, 0, " <Alt>F9        Spawn DOS ");
    expect_at(9, 0, " <Alt>F10 Exit to DOS ");
    expect_at(14, 0, " Select-> ");
    for (int c = 0; c < 80; ++c) ASSERT_EQ(m.attr_at(24, c), 0x70) << c;
    expect_at(24, 0, "GLYPHEX Menu ");
    expect_at(24, 66, "ASCII   ");
    EXPECT_EQ(m.attr_at(3, 31), 0x07);
    EXPECT_EQ(m.pc.video.color_select & 0x0F, 5); // magenta border
    EXPECT_EQ(m.pc.video.cursor_row[0], 14);      // after " Select->"
    EXPECT_EQ(m.pc.video.cursor_col[0], 9);
}

TEST_F(Menu, ModeToggleRewritesItsFieldButNotTheTitleLine) {
    m.keys({"a"});
    run();
    EXPECT_EQ(m.g.settings.atascii_mode, 1);
    expect_at(3, 31, "ATASCII");
    expect_at(24, 66, "ASCII  ");
    m.keys({"A"});
    run();
    EXPECT_EQ(m.g.settings.atascii_mode, 0);
}

TEST_F(Menu, TranslationAnswersAreClampedAndTakenByTheNumberRule) {
    struct Case {
        const char* answer;
        int translation;
    };
    for (Case c : {Case{"7", 2}, Case{"-3", 0}, Case{"abc", 0}, Case{"  1xyz", 1}, Case{"", 0}}) {
        TestMachine t;
        t.keys({"c"});
        t.type(std::string("cap.txt\n") + c.answer + "\n");
        t.run([](Glyphex& g) { main_menu(g); });
        EXPECT_EQ(t.g.settings.translation, c.translation) << c.answer;
        EXPECT_STREQ(t.g.settings.capture_name, "cap.txt");
        EXPECT_EQ(t.row_text(3).substr(63, 11), "cap.txt    ");
    }
}

TEST_F(Menu, PromptsOfTheNameCommands) {
    m.keys({"d"});
    m.type("dumpfile.bin\n1"); // the run ends before the answer's Enter, with the prompt showing
    run();
    expect_at(14, 0, " Capture/Dump translation <0=None,1=CR-LF,2=All> 1 ");
    EXPECT_STREQ(m.g.settings.dump_name, "dumpfile.bin");
    expect_at(4, 20, "dumpfile.bi");
    TestMachine d;
    d.keys({"d"});
    d.type("x\n1\n");
    d.run([](Glyphex& g) { main_menu(g); });
    EXPECT_EQ(d.g.settings.translation, 1);

    TestMachine s;
    s.keys({"s"});
    s.type("a15charactersxx\n");
    s.run([](Glyphex& g) { main_menu(g); });
    EXPECT_STREQ(s.g.settings.screen_name, "a15charactersxx");
    EXPECT_EQ(s.row_text(5).substr(61, 13), "<a15characte>");
    EXPECT_EQ(s.row_text(14), " Select->" + std::string(71, ' ')); // blanked again
}

TEST_F(Menu, ShortAndEmptyNamesArePaddedInTheirFields) {
    m.keys({"c"});
    m.type("abc\n2\n");
    m.keys({"d", "Enter", "Enter"});
    run();
    expect_at(3, 62, "<abc        >");
    expect_at(4, 19, "<           >");
    EXPECT_STREQ(m.g.settings.dump_name, "");
}

TEST_F(Menu, DumpDelayIsShownUnsignedAndRewritesItsRow) {
    m.keys({"x"});
    m.type("12345\n");
    m.keys({"x"});
    m.type("-1\n");
    run();
    EXPECT_EQ(m.g.settings.dump_delay_ms, 65535);
    expect_at(6, 42, "X      Dump Delay <65535 msec>");
    m.keys({"x"});
    m.type("7\n");
    run();
    expect_at(6, 42, "X      Dump Delay <7 msec>    ");
}

TEST_F(Menu, KeysWithoutACommandBeepAndF5F6DoNot) {
    run();
    uint64_t beeps = m.pc.beeps;
    std::string before;
    for (int r = 0; r < 25; ++r) before += m.row_text(r);
    m.keys({"F5", "F6"});
    run();
    std::string after;
    for (int r = 0; r < 25; ++r) after += m.row_text(r);
    EXPECT_EQ(m.pc.beeps, beeps);
    EXPECT_EQ(after, before);
    m.keys({"q", "F1", "Home", "Ctrl-Break", "Ctrl-C", "Esc"});
    run();
    EXPECT_EQ(m.pc.beeps, beeps + 6);
}

TEST_F(Menu, GraphicsCursorToggle) {
    m.keys({"F3"});
    run();
    EXPECT_EQ(m.g.settings.graphics_cursor, 0);
    expect_at(7, 33, "OFF");
    m.keys({"F3"});
    run();
    expect_at(7, 33, "ON ");
}

TEST_F(Menu, HelpScreenAndItsReturn) {
    m.keys({"Ctrl-PgUp"}); // acts as H: its low byte is the letter
    run();
    expect_at(1, 24, "------- GLYPHEX On-Line Help -------");
    expect_at(3, 8, "The following keys are active during emulation. ");
    expect_at(5, 9, "F2 toggles INVERSE/NORMAL characters.");
    expect_at(14, 9, "SHIFT-PrtSc active.");
    expect_at(16, 8, "Hit RETURN to continue  ");
    expect_at(24, 0, "GLYPHEX Menu");
    m.keys({"x"}); // any key continues, then the menu is back
    m.keys({"Enter"});
    run();
    expect_at(1, 16, "--  GLYPHEX Version 0.0A --");
}

TEST_F(Menu, DosCommandRunsARealChildAndWaitsForReturn) {
    setenv("COMSPEC", "/bin/sh", 1);
    m.keys({"Ctrl-Home"}); // acts as F
    m.type("echo from-the-child\n");
    run();
    unsetenv("COMSPEC");
    ASSERT_EQ(m.fe.children.size(), 1u);
    EXPECT_EQ(m.fe.children[0].back(), "echo from-the-child");
    // The screen was cleared (the prompt with it); the output starts where the input left the
    // cursor, then comes the prompt.
    expect_at(15, 0, std::string(80, ' '));
    expect_at(16, 0, "from-the-child ");
    expect_at(17, 0, "        Hit RETURN to continue  ");
}

TEST_F(Menu, AltF10LeavesTheMenuAndTheRun) {
    m.keys({"Alt-F10", "a"});
    bool returned = m.run([](Glyphex& g) { glyphex_run(g); });
    EXPECT_TRUE(returned);
    EXPECT_EQ(m.g.settings.atascii_mode, 0); // the key after Alt-F10 was never read
}
} // namespace
