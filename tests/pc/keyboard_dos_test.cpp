// The keyboard buffer, console output and line input, files and child programs of the DOS
// services.
#include "pc/dos.h"
#include "pc/keyboard_bios.h"
#include "pc/video_bios.h"
#include "support/test_pc.h"
#include <csignal>
#include <cstring>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace {
TEST(KeyboardBuffer, HoldsFifteenKeysInOrderAndDropsTheSixteenthWithABeep) {
    Pc pc;
    for (int i = 0; i < 15; ++i) EXPECT_TRUE(keyboard_push(pc, uint8_t('a' + i), uint8_t(i)));
    // The refused 'z' must not push out or overwrite an older key: the loop below still takes 'a'
    // to 'o' with scans 0 to 14, and then nothing is waiting.
    EXPECT_FALSE(keyboard_push(pc, 'z', 44));
    EXPECT_EQ(pc.beeps, 1u);
    EXPECT_TRUE(bios_key_waiting(pc));
    for (int i = 0; i < 15; ++i) {
        BiosKey k = bios_take_key(pc);
        EXPECT_EQ(k.ch, 'a' + i);
        EXPECT_EQ(k.scan, i);
    }
    EXPECT_FALSE(bios_key_waiting(pc));
}

TEST(KeyboardBuffer, WaitingLeavesTheKeyAndIdlePollsAreToldToTheFrontEnd) {
    // Notes the idle flag of each poll, then hands it to the base class so that the queue front
    // end still does its own work.
    struct Recorder : KeyQueueFrontend {
        std::vector<bool> idles;
        void poll(Pc& pc, bool idle) override {
            idles.push_back(idle);
            KeyQueueFrontend::poll(pc, idle);
        }
    } fe;
    // Declared after fe, so the front end that pc points to outlives it.
    Pc pc;
    pc.frontend = &fe;
    EXPECT_FALSE(bios_key_waiting(pc));
    EXPECT_FALSE(bios_key_waiting(pc)); // nothing happened in between: idle
    bios_teletype(pc, 'x', 0);
    EXPECT_FALSE(bios_key_waiting(pc)); // the screen changed: busy
    EXPECT_FALSE(bios_key_waiting(pc));
    // One entry for each of the four calls so far. The very first poll counts as busy, and so does
    // the first one after the teletype output.
    EXPECT_EQ(fe.idles, (std::vector<bool>{false, true, false, true}));
    keyboard_push(pc, 'k', 37);
    EXPECT_TRUE(bios_key_waiting(pc));
    EXPECT_TRUE(bios_key_waiting(pc));
    EXPECT_EQ(bios_take_key(pc).ch, 'k');
}

// Each test starts in text mode 3, and the cursor is read for page 0, the page the tests write to.
struct Console : ::testing::Test {
    TestMachine m;
    void SetUp() override { bios_set_mode(m.pc, 3); }
    int cursor_col() const { return m.pc.video.cursor_col[0]; }
    int cursor_row() const { return m.pc.video.cursor_row[0]; }
};

TEST_F(Console, OutputExpandsTabsAndLineFeeds) {
    dos_write(m.pc, "ab\tc\t\td\n");
    // Tab stops are 8 columns apart: "ab" ends at column 2 and the tab goes to 8 for 'c'; from 9
    // the two tabs go to 16 and then 24, where 'd' lands.
    EXPECT_EQ(m.row_text(0).substr(0, 26), "ab      c               d ");
    EXPECT_EQ(cursor_row(), 1);
    // A line feed alone also returns the cursor to column 0; no CR was written.
    EXPECT_EQ(cursor_col(), 0);
    bios_set_cursor(m.pc, 0, 2, 8);
    dos_write(m.pc, "\tx"); // a tab at a stop still moves to the next one
    EXPECT_EQ(m.char_at(2, 16), 'x');
    dos_write(m.pc, "\a");
    EXPECT_EQ(m.pc.beeps, 1u);
}

TEST_F(Console, LineInputEditsEchoesAndEndsAtEnter) {
    m.type("abx");
    // Backspace takes back the 'x' and F1 adds nothing, neither to the line nor to the screen.
    m.keys({"Backspace", "c", "F1", "Enter"});
    // Filled beforehand, so the comparison also shows that the answer is written from the start
    // and ended with a NUL.
    char line[20] = "garbage";
    dos_read_line(m.pc, line, sizeof line);
    EXPECT_STREQ(line, "abc");
    EXPECT_EQ(m.row_text(0).substr(0, 5), "abc  ");
    EXPECT_EQ(cursor_row(), 1); // Enter echoed as CR LF
    EXPECT_EQ(cursor_col(), 0);
}

TEST_F(Console, EscStartsTheLineAgain) {
    m.type("wrong");
    m.keys({"Esc"});
    m.type("ok\n");
    char line[20];
    dos_read_line(m.pc, line, sizeof line);
    EXPECT_STREQ(line, "ok");
    // Esc leaves the dropped text on the screen with a backslash after it, and input goes on at
    // the start of the next row.
    EXPECT_EQ(m.row_text(0).substr(0, 6), "wrong\\");
    EXPECT_EQ(m.row_text(1).substr(0, 3), "ok ");
}

TEST_F(Console, AnOverlongAnswerIsRefusedWithABeepAndCannotOverrun) {
    char buffer[8];
    std::memset(buffer, 'Q', sizeof buffer);
    m.type("1234567890\n");
    // A size of 5 leaves room for 4 characters and the NUL. The other 6 of the 10 digits are
    // refused with one beep each and no echo, and Enter still ends the line.
    dos_read_line(m.pc, buffer, 5);
    EXPECT_STREQ(buffer, "1234");
    // The first byte past the given size keeps its filler.
    EXPECT_EQ(buffer[5], 'Q');
    EXPECT_EQ(m.pc.beeps, 6u);
    EXPECT_EQ(m.row_text(0).substr(0, 6), "1234  ");
}

TEST(DosFiles, TrailingBlanksAreNotPartOfANameAndDirectoriesDoNotOpen) {
    TempDir dir;
    Pc pc;
    FILE* f = dos_fopen(pc, (dir.file("screen.dat") + "   ").c_str(), "ab");
    ASSERT_NE(f, nullptr);
    std::fclose(f);
    EXPECT_EQ(read_file(dir.file("screen.dat")), "");
    // On Linux a plain fopen of a directory for reading succeeds, so the null needs a check of its
    // own.
    EXPECT_EQ(dos_fopen(pc, dir.path.c_str(), "rb"), nullptr);
    EXPECT_EQ(dos_fopen(pc, "", "rb"), nullptr);
    // Blanks alone come down to an empty name, which is refused even in a mode that would create a
    // file.
    EXPECT_EQ(dos_fopen(pc, "   ", "wb"), nullptr);
    EXPECT_EQ(dos_fopen(pc, dir.file("missing").c_str(), "rb"), nullptr);
}

TEST(DosChild, ACommandRunsThroughTheInterpreterAndItsOutputReachesTheScreen) {
    TestMachine m;
    bios_set_mode(m.pc, 3);
    // Set so that the expected arguments below don't depend on the environment the tests run in.
    setenv("COMSPEC", "/bin/sh", 1);
    EXPECT_EQ(dos_run_command(m.pc, "echo hello; echo world; exit 3"), 3);
    unsetenv("COMSPEC");
    ASSERT_EQ(m.fe.children.size(), 1u);
    // The command line goes to the interpreter as one argument, so the semicolons and the exit are
    // the shell's to handle.
    EXPECT_EQ(m.fe.children[0],
              (std::vector<std::string>{"/bin/sh", "-c", "echo hello; echo world; exit 3"}));
    EXPECT_EQ(m.row_text(0).substr(0, 6), "hello ");
    EXPECT_EQ(m.row_text(1).substr(0, 6), "world ");
}

TEST(DosChild, TheInterpreterIsComspecThenShellThenBinSh) {
    TempDir dir;
    const std::string cmd = dir.file("cmd"), zsh = dir.file("zsh");
    write_file(cmd, "#!/bin/sh\n");
    write_file(zsh, "#!/bin/sh\n");
    // Both scripts need the execute permission, since a name that can't be started is passed over.
    chmod(cmd.c_str(), 0755);
    chmod(zsh.c_str(), 0755);
    setenv("COMSPEC", cmd.c_str(), 1);
    setenv("SHELL", zsh.c_str(), 1);
    EXPECT_EQ(dos_command_interpreter(), cmd);
    unsetenv("COMSPEC");
    EXPECT_EQ(dos_command_interpreter(), zsh);
    unsetenv("SHELL");
    EXPECT_EQ(dos_command_interpreter(), "/bin/sh");
    // One that names no program that can be started is passed over, as an unset one is.
    setenv("COMSPEC", dir.file("missing").c_str(), 1);
    setenv("SHELL", zsh.c_str(), 1);
    EXPECT_EQ(dos_command_interpreter(), zsh);
    setenv("SHELL", dir.file("missing too").c_str(), 1);
    EXPECT_EQ(dos_command_interpreter(), "/bin/sh");
    // The environment belongs to the whole process, so these paths would otherwise carry over into
    // later tests.
    unsetenv("COMSPEC");
    unsetenv("SHELL");
}

TEST(DosBreak, TheHookIgnoresInterruptsAndRestoresThePreviousDisposition) {
    Pc pc;
    // A known starting disposition, for the last check to find again.
    signal(SIGINT, SIG_DFL);
    dos_install_break_hook(pc);
    raise(SIGINT); // would end the test program without the hook
    struct sigaction now {};
    // With a null new action, sigaction just reads the current disposition and changes nothing.
    sigaction(SIGINT, nullptr, &now);
    EXPECT_EQ(now.sa_handler, SIG_IGN);
    dos_remove_break_hook(pc);
    sigaction(SIGINT, nullptr, &now);
    EXPECT_EQ(now.sa_handler, SIG_DFL);
}
} // namespace
