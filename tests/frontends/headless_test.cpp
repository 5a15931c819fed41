// Headless scripts: the parser and its errors, and the real glyphex binary driven by them.
#include "frontends/common/pc_keys.h"
#include "frontends/headless/script.h"
#include "support/image_files.h"
#include "support/test_pc.h"
#include <algorithm>
#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {
// A failed parse is recorded without stopping the test, and the commands are returned as they
// stand, so a caller checks the count with ASSERT_EQ before it relies on an index.
std::vector<ScriptCommand> parse_ok(const std::string& text) {
    std::vector<ScriptCommand> out;
    std::string error;
    EXPECT_TRUE(parse_script(text, out, error)) << error;
    return out;
}

TEST(ScriptParser, CommandsAndTheirArguments) {
    auto s = parse_ok("# comment\n\nkey a A } 1 Enter Alt-F10 Ctrl-Home Shift-Tab 0:121 0x1b:0x01\n"
                      "type  two  blanks\nline\nline ok\nidle 25\nsnapshot text out file.txt\n"
                      "snapshot png p.png\nexit\n");
    ASSERT_EQ(s.size(), 8u);
    // Both codes become int so that a failure prints numbers, not raw characters.
    auto pair = [](const PcKey& k) { return std::make_pair(int(k.ch), int(k.scan)); };
    std::vector<std::pair<int, int>> keys;
    for (const PcKey& k : s[0].keys) keys.push_back(pair(k));
    // A name gives a character and a scan code. 'a' and 'A' share scan code 30, and keys without a
    // character, such as Alt-F10, have character 0. The last two names are such pairs written out,
    // in decimal or in hex: 0x1b:0x01 is {27, 1}.
    EXPECT_EQ(keys, (std::vector<std::pair<int, int>>{{'a', 30},
                                                      {'A', 30},
                                                      {'}', 27},
                                                      {'1', 2},
                                                      {13, 28},
                                                      {0, 113},
                                                      {0, 119},
                                                      {0, 15},
                                                      {0, 121},
                                                      {27, 1}}));
    EXPECT_EQ(s[0].line, 3);
    ASSERT_EQ(s[1].keys.size(), 12u); // " two  blanks": the blank after the word is not text
    EXPECT_EQ(s[1].keys[0].ch, ' ');
    EXPECT_EQ(s[1].keys[1].ch, 't');
    // A bare "line" is Enter alone; "line ok" puts the same Enter after its text.
    ASSERT_EQ(s[2].keys.size(), 1u);
    EXPECT_EQ(s[2].keys[0].ch, 13);
    EXPECT_EQ(s[3].keys.back().ch, 13);
    EXPECT_EQ(s[4].kind, ScriptCommand::Idle);
    EXPECT_EQ(s[4].idle_polls, 25u);
    EXPECT_EQ(s[5].kind, ScriptCommand::Snapshot);
    // The file name runs to the end of the script line, so a blank inside it belongs to the name.
    EXPECT_EQ(s[5].file, "out file.txt");
    EXPECT_EQ(s[6].snapshot, SnapshotKind::Png);
    EXPECT_EQ(s[7].kind, ScriptCommand::Exit);
}

TEST(ScriptParser, TypeWithNoTextTypesNothing) {
    auto s = parse_ok("type\ntype \nkey a\n");
    ASSERT_EQ(s.size(), 1u);
    EXPECT_EQ(s[0].line, 3);
}

TEST(ScriptParser, TypesCodePage437CharactersAsAltKeypadBytes) {
    auto s = parse_ok("type é░\n");
    // Keys are counted per character, not per byte of UTF-8: é takes two bytes in the script and ░
    // three, yet each is one key holding its code page 437 byte.
    ASSERT_EQ(s[0].keys.size(), 2u);
    EXPECT_EQ(s[0].keys[0].ch, 0x82);
    EXPECT_EQ(s[0].keys[1].ch, 0xB0);
    // No key of the keyboard stands behind this character, hence scan code 0.
    EXPECT_EQ(s[0].keys[1].scan, 0);
}

TEST(ScriptParser, ErrorsNameTheLine) {
    struct Case {
        const char* script;
        const char* message;
    };
    const Case cases[] = {
        {"key a\njump\n", "script line 2: unknown command 'jump'"},
        {"key Hyper-X\n", "script line 1: unknown key name 'Hyper-X'"},
        {"\n\nkey\n", "script line 3: key needs at least one key name"},
        {"idle many\n", "script line 1: idle needs a number of polls"},
        {"snapshot gif x.gif\n", "script line 1: unknown snapshot kind 'gif'"},
        {"snapshot text\n", "script line 1: snapshot needs a file name"},
        {"type €\n", "script line 1: no key types the character U+20AC"},
        {"key 300:1\n", "script line 1: unknown key name '300:1'"},
        {"paste a\\q\n", "script line 1: paste knows the escapes \\n \\r \\t and \\\\ only"},
    };
    for (const Case& c : cases) {
        std::vector<ScriptCommand> out;
        std::string error;
        EXPECT_FALSE(parse_script(c.script, out, error)) << c.script;
        EXPECT_EQ(error, c.message);
    }
}

TEST(HeadlessRun, OpensHelpReturnsAndExitsWithSnapshots) {
    TempDir dir;
    // Keys and snapshots alternate, so each snapshot has to show what the keys before it did: h
    // must have opened the help before help.txt is written, and Enter must have closed it before
    // the menu is captured again.
    ChildResult r = run_glyphex_script(dir, "snapshot text menu.txt\n"
                                            "key h\n"
                                            "snapshot text help.txt\n"
                                            "key Enter\n"
                                            "snapshot info info.txt\n"
                                            "snapshot vram menu.vram\n"
                                            "snapshot png menu.png\n"
                                            "key Alt-F10\n"
                                            "snapshot text never.txt\n");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, ""); // nothing the program prints reaches the host's standard output
    std::string menu = read_file(dir.file("menu.txt"));
    EXPECT_NE(menu.find("--  GLYPHEX Version 0.0A --"), std::string::npos);
    // One line end for each of the 25 screen rows, blank rows included.
    EXPECT_EQ(std::count(menu.begin(), menu.end(), '\n'), 25);
    EXPECT_NE(read_file(dir.file("help.txt")).find("------- GLYPHEX On-Line Help -------"),
              std::string::npos);
    std::string info = read_file(dir.file("info.txt"));
    EXPECT_NE(info.find("columns=80\n"), std::string::npos);
    EXPECT_NE(info.find("cursor_row=14\ncursor_col=9\n"), std::string::npos);
    EXPECT_NE(info.find("background=5\n"), std::string::npos);
    std::string vram = read_file(dir.file("menu.vram"));
    // 80 columns by 25 rows, with two bytes a cell: the character, then its attribute.
    ASSERT_EQ(vram.size(), 4000u);
    // A row takes 160 bytes, so row 24 starts at byte 3840. Its first cell is G with attribute
    // 0x70, black on light grey.
    EXPECT_EQ(vram.substr(24 * 160, 2), std::string("G\x70"));
    RgbImage png = read_png_file(dir.file("menu.png"));
    EXPECT_EQ(png.width, 640u);
    EXPECT_EQ(png.height, 200u);
    // Row 24 is black on light grey; a pixel of its background is light grey.
    std::size_t at = (std::size_t(24 * 8) * 640 + 639) * 3;
    EXPECT_EQ(png.rgb[at], 0xAA);
    EXPECT_EQ(png.rgb[at + 1], 0xAA);
    EXPECT_EQ(png.rgb[at + 2], 0xAA);
    EXPECT_FALSE(access(dir.file("never.txt").c_str(), F_OK) == 0); // the run ended at Alt-F10
}

TEST(HeadlessRun, ScriptErrorsStopTheRunWithTheLine) {
    TempDir dir;
    ChildResult bad = run_glyphex_script(dir, "key a\nkey Bogus\n");
    EXPECT_NE(bad.status, 0);
    EXPECT_NE(bad.err.find("script line 2: unknown key name 'Bogus'"), std::string::npos)
        << bad.err;
    // Here the script parses and the failure comes only when the snapshot is written; the message
    // must still name the command's line.
    ChildResult unwritable = run_glyphex_script(dir, "key a\nsnapshot text no/such/dir/x.txt\n");
    EXPECT_NE(unwritable.status, 0);
    EXPECT_NE(unwritable.err.find("script line 2:"), std::string::npos) << unwritable.err;
    ChildResult missing =
        run_program({GLYPHEX_BINARY, "--headless", "--script", dir.file("none")}, "");
    EXPECT_NE(missing.status, 0);
    // A wrong option value gives status 2 with the usage on standard error, while --help is a
    // success and prints to standard output.
    ChildResult usage = run_program({GLYPHEX_BINARY, "--frontend", "vga"}, "");
    EXPECT_EQ(usage.status, 2);
    EXPECT_NE(usage.err.find("usage:"), std::string::npos);
    ChildResult help = run_program({GLYPHEX_BINARY, "--help"}, "");
    EXPECT_EQ(help.status, 0);
    for (const char* option : {"--frontend", "--headless", "--script", "--help", "--version",
                               "--fit", "--alt-utf8", "--glyphs"})
        EXPECT_NE(help.out.find(option), std::string::npos) << option;
    // How to type the keys that terminals keep for themselves.
    for (const char* key :
         {"press Ctrl-\\ and then", "F1 ... F9, F10", "Alt-F1 ... Alt-F10",
          "Ctrl-\\ a 0 is Alt-F10: exit", "that key with Alt", "Ctrl-Break", "Shift-Tab"})
        EXPECT_NE(help.out.find(key), std::string::npos) << key;
}

TEST(HeadlessRun, EachKeyWaitsUntilTheOneBeforeIsTaken) {
    // Twenty keys is more than the 15 the keyboard buffer holds: none may be dropped.
    TempDir dir;
    // The child inherits this variable, which names the shell for the command that "key f" asks
    // for. It is unset after the run so that later tests in this process do not see it.
    setenv("COMSPEC", "/bin/sh", 1);
    ChildResult r =
        run_glyphex_script(dir, "key f\nline echo abcdefghijklmnopqrst\nsnapshot text d.txt\n");
    unsetenv("COMSPEC");
    EXPECT_EQ(r.status, 0) << r.err;
    std::string text = read_file(dir.file("d.txt"));
    // The letters must appear as one unbroken run, so a single dropped key would fail this.
    EXPECT_NE(text.find("abcdefghijklmnopqrst"), std::string::npos) << text;
}

TEST(HeadlessRun, InterruptSignalDoesNotEndTheProgram) {
    TempDir dir;
    // The snapshot is taken in the menu, after the program has set up its signals: the sign
    // that it is ready.
    write_file(dir.file("s.txt"), "snapshot text ready.txt\nidle 2000000000\n");
    pid_t pid = fork();
    if (pid == 0) {
        // The script and its snapshot have relative names, so the child must be in the directory
        // before it starts the program. It leaves with _exit, which skips the exit handlers copied
        // from the test process.
        if (chdir(dir.path.c_str()) != 0) _exit(126);
        int null = open("/dev/null", O_WRONLY);
        dup2(null, 2);
        execl(GLYPHEX_BINARY, GLYPHEX_BINARY, "--headless", "--script", "s.txt", (char*)nullptr);
        _exit(127);
    }
    int status = 0;
    auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    // The wait ends when the file appears, when 30 seconds have passed or when the child has
    // ended. waitpid with WNOHANG returns 0 only while the child still runs, so an early exit does
    // not cost the whole timeout.
    while (access(dir.file("ready.txt").c_str(), F_OK) != 0 &&
           std::chrono::steady_clock::now() < end && waitpid(pid, &status, WNOHANG) == 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    // Only the file proves the start; after a timeout or an early exit it is absent and the test
    // stops here, before any signal is sent.
    ASSERT_EQ(access(dir.file("ready.txt").c_str(), F_OK), 0) << "glyphex did not start";
    kill(pid, SIGINT);
    EXPECT_EQ(waitpid(pid, &status, WNOHANG), 0); // still running
    // The first fatal signal sent decides how a process ends: had the interrupt been taken,
    // the kill below could not change that.
    kill(pid, SIGKILL);
    // This wait blocks until the child is gone, which also leaves no zombie behind, and fills the
    // status that the checks below read.
    waitpid(pid, &status, 0);
    ASSERT_TRUE(WIFSIGNALED(status));
    EXPECT_EQ(WTERMSIG(status), SIGKILL);
}
} // namespace
