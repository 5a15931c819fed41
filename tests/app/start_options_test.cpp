// The command line's ways straight into an emulation loop, run as the real program under a
// headless script: a file to view (`glyphex FILE`) and a saved screen to edit (`--load`).
#include "e2e/atascii_e2e.h"
#include <filesystem>

namespace {
ChildResult run_with(const TempDir& dir, const std::string& script,
                     std::vector<std::string> options) {
    write_file(dir.file("script.txt"), script);
    std::vector<std::string> argv = {GLYPHEX_BINARY, "--headless", "--script", "script.txt"};
    argv.insert(argv.end(), options.begin(), options.end());
    return run_program(argv, "", dir.path);
}

std::string record_of(const std::vector<std::string>& rows) {
    std::string s;
    for (int r = 0; r < 25; ++r)
        s += (r < int(rows.size()) ? rows[std::size_t(r)] : row_of("")) + '\x9B';
    return s;
}

// The main menu's dump file field (row 4, from column 20), read from a text snapshot.
std::string menu_line(const std::string& text, int row) {
    std::size_t start = 0;
    for (int r = 0; r < row; ++r) start = text.find('\n', start) + 1;
    return text.substr(start, text.find('\n', start) - start);
}

TEST(ViewFile, PlaysTheFileOnTheAtariScreenThenTheMenuShowsItAsTheDump) {
    TempDir dir;
    write_file(dir.file("art.atr"), "Hi\x9B\xC1\x9B");
    ChildResult r = run_with(dir,
                             "idle 50\nsnapshot vram v\nkey F10\nsnapshot text menu.txt\n"
                             "key Alt-F10\n",
                             {"art.atr"});
    ASSERT_EQ(r.status, 0) << r.err;
    auto rows = atascii_rows(read_file(dir.file("v")));
    ASSERT_EQ(rows.size(), 25u);
    EXPECT_EQ(rows[0], row_of("Hi"));
    EXPECT_EQ(rows[1], row_of("\xC1")); // translation None: the byte as it is, inverse A
    EXPECT_EQ(rows[2], row_of(std::string(1, CURSOR)));
    std::string menu = read_file(dir.file("menu.txt"));
    EXPECT_NE(menu_line(menu, 4).find("<art.atr    >"), std::string::npos) << menu;
    EXPECT_NE(menu_line(menu, 3).find("ATASCII"), std::string::npos) << menu;
    EXPECT_FALSE(std::filesystem::exists(dir.file("glyphx.dat"))); // nothing saved
}

// A file to view arrives at 2400 bits a second unless --baud says otherwise: 240 bytes take
// one second of the PC's clock, with --baud 0 none, with --baud 4800 half of one.
TEST(ViewFile, PlaysAtTwentyFourHundredBitsASecondByDefault) {
    struct Case {
        std::vector<std::string> args;
        long ms;
    };
    const Case cases[] = {{{}, 1000}, {{"--baud", "0"}, 0}, {{"--baud", "4800"}, 500}};
    for (const Case& c : cases) {
        TempDir dir;
        write_file(dir.file("art.atr"), std::string(240, 'x'));
        std::vector<std::string> args = c.args;
        args.push_back("art.atr");
        ChildResult r = run_with(dir, "idle 400\nsnapshot info i\nkey F10\nkey Alt-F10\n", args);
        ASSERT_EQ(r.status, 0) << r.err;
        auto info = info_of(read_file(dir.file("i")));
        EXPECT_EQ(std::stol(info["clock_ms"]), c.ms) << (c.args.empty() ? "" : c.args[1]);
    }
}

TEST(ViewFile, AsciiTranslationAndDelayAreForThisRunOnly) {
    TempDir dir;
    write_file(dir.file("vt.txt"), "\x1b[2;3Hxy");
    // A configuration file with a dump delay of 7: --delay replaces it for the run and the
    // file stays as it was.
    ChildResult saved =
        run_glyphex_script(dir, "key x\nline 7\nkey v\nkey s\nline\nkey Esc\nkey Alt-F10\n");
    ASSERT_EQ(saved.status, 0) << saved.err;
    std::string config = read_file(dir.file("glyphx.dat"));
    ASSERT_EQ(config.size(), 210u);
    ChildResult r = run_with(dir,
                             "idle 50\nsnapshot text t\nsnapshot info i\nkey F10\n"
                             "snapshot text menu.txt\nkey Alt-F10\n",
                             {"--ascii", "--delay", "3", "vt.txt"});
    ASSERT_EQ(r.status, 0) << r.err;
    std::string text = read_file(dir.file("t"));
    EXPECT_EQ(menu_line(text, 1).substr(0, 4), "  xy");
    EXPECT_NE(menu_line(read_file(dir.file("menu.txt")), 6).find("<3 msec>"), std::string::npos);
    EXPECT_EQ(read_file(dir.file("glyphx.dat")), config);
}

TEST(ViewFile, TranslationAllTurnsCrLfIntoEndOfLine) {
    TempDir dir;
    write_file(dir.file("pc.txt"), "ab\r\ncd");
    ChildResult r = run_with(dir, "idle 50\nsnapshot vram v\nkey F10\nkey Alt-F10\n",
                             {"--translation", "2", "pc.txt"});
    ASSERT_EQ(r.status, 0) << r.err;
    auto rows = atascii_rows(read_file(dir.file("v")));
    ASSERT_EQ(rows.size(), 25u);
    EXPECT_EQ(rows[0], row_of("ab"));
    EXPECT_EQ(rows[1], row_of(std::string("cd") + CURSOR));
}

TEST(ViewFile, BadFilesAndOptionsAreRefused) {
    TempDir dir;
    write_file(dir.file("ok.atr"), "x");
    struct Case {
        std::vector<std::string> args;
        const char* message;
    } cases[] = {
        {{std::string(100, 'f')}, "at most 99"},
        {{"missing.atr"}, "missing.atr"},
        {{"--translation", "5", "ok.atr"}, "--translation"},
        {{"--ascii"}, "with a FILE to view"},
        {{"ok.atr", "--load", "s.dat"}, "do not go together"},
        {{"--load", "ok.atr"}, "not a screen file"},
        {{"--load", ""}, "--load needs a SCREENFILE"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> argv = {GLYPHEX_BINARY, "--headless", "--script", "script.txt"};
        argv.insert(argv.end(), c.args.begin(), c.args.end());
        write_file(dir.file("script.txt"), "snapshot text ran.txt\nkey Alt-F10\n");
        ChildResult r = run_program(argv, "", dir.path);
        EXPECT_EQ(r.status, 2) << c.message;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
        EXPECT_FALSE(std::filesystem::exists(dir.file("ran.txt"))) << c.message;
    }
    // 99 characters fit.
    std::string longest(99, 'f');
    write_file(dir.file(longest), "x");
    ChildResult r = run_with(dir, "key F10\nkey Alt-F10\n", {longest});
    EXPECT_EQ(r.status, 0) << r.err;
}

TEST(LoadScreen, ASavedScreenSavedAgainWithTheCursorOffIsTheSame) {
    TempDir dir;
    // A screen made and saved with the cursor off.
    ChildResult made = run_glyphex_script(
        dir, std::string(ENTER_ATASCII) +
                 "type Saved\nkey Enter\nkey F2\ntype inverse\nkey F2\n"
                 "key Ctrl-Q Ctrl-R Ctrl-E\nkey F3\nkey F4\nkey F10\nkey Alt-F10\n");
    ASSERT_EQ(made.status, 0) << made.err;
    std::string first = read_file(dir.file("screen.dat"));
    ASSERT_EQ(first.size(), 1025u);
    ChildResult r = run_with(dir, "snapshot vram v\nkey F3\nkey F4\nkey F10\nkey Alt-F10\n",
                             {"--load", "screen.dat"});
    ASSERT_EQ(r.status, 0) << r.err;
    std::string both = read_file(dir.file("screen.dat"));
    ASSERT_EQ(both.size(), 2050u);
    EXPECT_EQ(both.substr(1025), first);
    // On the screen the cells, with the cursor shown at home over the S.
    auto rows = atascii_rows(read_file(dir.file("v")));
    ASSERT_EQ(rows.size(), 25u);
    EXPECT_EQ(rows[0], row_of("\xD3"
                              "aved"));
    EXPECT_EQ(rows[1], row_of("\xE9\xEE\xF6\xE5\xF2\xF3\xE5\x11\x12\x05"));
}

// Every byte of a record comes back through --load, F3 and F4, the status row (which the
// status bar covers on the screen) included: a blank one, one of every kind of byte, and one
// that holds the inverse blank a cursor leaves there after a wrap from row 23.
TEST(LoadScreen, EveryByteOfTheRecordIsSavedAgainWithTheStatusRow) {
    std::string text_rows;
    for (int i = 0; i < 24 * 40; ++i) text_rows += char((i * 7 + 1) & 0xFF); // no 0 at home
    std::string every;
    for (int i = 0; i < 40; ++i) every += char((i * 53 + 0x9B) & 0xFF);
    every[1] = 0;
    every[2] = char(0x7D); // the clear-screen code, as a cell
    const std::string status_rows[] = {std::string(40, ' '), every,
                                       CURSOR + std::string(38, ' ') + "Z"};
    for (const std::string& status : status_rows) {
        std::vector<std::string> rows;
        for (int r = 0; r < 24; ++r) rows.push_back(text_rows.substr(std::size_t(r) * 40, 40));
        rows.push_back(status);
        TempDir dir;
        const std::string record = record_of(rows);
        write_file(dir.file("s.dat"), record);
        ChildResult r = run_with(dir,
                                 "key F3\nkey F4\nkey Alt-F6 Alt-F6\nkey F4\nkey F10\n"
                                 "key F10 F4\nkey F10 Alt-F10\n",
                                 {"--load", "s.dat"});
        ASSERT_EQ(r.status, 0) << r.err;
        // The first save, one after the status line was drawn again (Alt-F6 twice), and one
        // after a visit to the menu (the screen drawn again from the cells).
        std::string saved = read_file(dir.file("s.dat"));
        ASSERT_EQ(saved.size(), 4 * record.size());
        const std::size_t status_at = 24 * 41;
        for (std::size_t k = 1; k < 4; ++k) {
            std::string again = saved.substr(k * record.size(), record.size());
            EXPECT_EQ(again.substr(status_at), record.substr(status_at)) << "save " << k;
            EXPECT_TRUE(again.compare(0, status_at, record, 0, status_at) == 0) << "save " << k;
        }
    }
}

TEST(LoadScreen, PicksScreenNAndTheLastByDefault) {
    TempDir dir;
    std::string cursor_cell = std::string(1, char(0xA0)); // a cursor saved on a blank
    write_file(dir.file("s.dat"), record_of({row_of("first")}) +
                                      record_of({row_of("second" + cursor_cell)}) +
                                      record_of({row_of("third")}));
    for (auto [argument, text] : {std::pair<const char*, std::string>{"s.dat:1", "first"},
                                  {"s.dat:2", "second" + cursor_cell},
                                  {"s.dat", "third"}}) {
        ChildResult r =
            run_with(dir, "key F3\nsnapshot vram v\nkey F10\nkey Alt-F10\n", {"--load", argument});
        ASSERT_EQ(r.status, 0) << r.err;
        auto rows = atascii_rows(read_file(dir.file("v")));
        ASSERT_EQ(rows.size(), 25u);
        EXPECT_EQ(rows[0], row_of(text)) << argument;
    }
    ChildResult r = run_with(dir, "key Alt-F10\n", {"--load", "s.dat:4"});
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find("holds 3 screens, not 4"), std::string::npos) << r.err;
}
} // namespace
