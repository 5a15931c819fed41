// `glyphex call`: the boards of a phonebook called by name through the real program, and the
// files it refuses, each with the file, the line and the reason.
#include "e2e/atascii_e2e.h"
#include "support/test_bbs.h"

namespace {
ChildResult call(const TempDir& dir, const std::vector<std::string>& args,
                 const std::string& script = "key F10\nkey Alt-F10\n") {
    write_file(dir.file("script.txt"), script);
    std::vector<std::string> argv = {GLYPHEX_BINARY, "call", "--phonebook", "book.toml"};
    argv.insert(argv.end(), args.begin(), args.end());
    return run_program(argv, "", dir.path);
}

std::string book(const TestBbs& a, const TestBbs& b) {
    return "# two boards\n[[board]]\nname = \"Aurora BBS\"\nline = \"" + raw_spec(a) +
           "\"\nemulation = \"ascii\"\n\n[[board]]\nname = \"Aurum\"\nline = \"" + raw_spec(b) +
           "\"\nbaud = 300\ntranslation = \"crlf\"\n";
}
} // namespace

TEST(Phonebook, ABoardIsCalledByItsNameOrABeginningOfIt) {
    TestBbs aurora({false, "AURORA\r\n", -1});
    TestBbs aurum({false, "AURUM\r\nSECOND\r\n", -1});
    struct Case {
        const char* name;
        TestBbs* board;
        const char* row0; // the text screen's first row, or the Atari screen's
    };
    const Case cases[] = {
        {"Aurora BBS", &aurora, "AURORA"},
        {"auro", &aurora, "AURORA"}, // a beginning, in any case
        {"AURUM", &aurum, "AURUM"},
    };
    for (const Case& c : cases) {
        TempDir dir;
        write_file(dir.file("book.toml"), book(aurora, aurum));
        int before = c.board->calls();
        ChildResult r = call(dir, {c.name, "--headless", "--script", "script.txt"},
                             "await text " + std::string(c.row0) +
                                 "\nsnapshot text s.txt\nkey F10\nkey Alt-F10\n");
        ASSERT_EQ(r.status, 0) << c.name << ": " << r.err;
        EXPECT_EQ(c.board->calls(), before + 1) << c.name;
        EXPECT_EQ(text_rows(read_file(dir.file("s.txt")))[0].substr(0, 6),
                  std::string(c.row0).substr(0, 6))
            << c.name;
    }
}

TEST(Phonebook, TheEntrysEmulationPaceAndTranslationTakeEffect) {
    TestBbs aurora({false, "AURORA\r\n", -1});
    TestBbs aurum({false, "AURUM\r\nSECOND\r\n", -1});
    TempDir dir;
    write_file(dir.file("book.toml"), book(aurora, aurum));
    // Aurum: the Atari screen at 300 baud (30 bytes a second on the PC's clock) with CR LF
    // read as the end of line; --baud 0 after the name takes the pace away again.
    const std::string script = "snapshot info before.txt\nawait 15\nsnapshot info after.txt\n"
                               "snapshot vram s.vram\nkey F10\nkey Alt-F10\n";
    auto clock_ms = [&](const char* file) {
        return std::stol(info_of(read_file(dir.file(file)))["clock_ms"]);
    };
    ChildResult r =
        call(dir, {"Aurum", "--headless", "--script", "script.txt", "--baud", "0"}, script);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(clock_ms("after.txt") - clock_ms("before.txt"), 0);
    r = call(dir, {"Aurum", "--headless", "--script", "script.txt"}, script);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_GE(clock_ms("after.txt") - clock_ms("before.txt"), 400); // about 15 bytes' time
    auto rows = atascii_rows(read_file(dir.file("s.vram")));
    ASSERT_EQ(rows.size(), 25u);
    EXPECT_EQ(rows[0].substr(0, 5), "AURUM");
    EXPECT_EQ(rows[1].substr(0, 6), "SECOND"); // CR LF was one end of line
    // Aurora: the VT100 screen (a text snapshot of the 80-column screen).
    TempDir text;
    write_file(text.file("book.toml"), book(aurora, aurum));
    r = call(text, {"aurora", "--headless", "--script", "script.txt"},
             "await text AURORA\nsnapshot text s.txt\nkey F10\nkey Alt-F10\n");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_GE(text_rows(read_file(text.file("s.txt")))[0].size(), 6u);
}

TEST(Phonebook, BadCallsAndBadFilesAreRefusedWithTheFileLineAndReason) {
    struct Case {
        const char* file; // nullptr: no file at all
        std::vector<std::string> args;
        const char* says;
    };
    const char* two = "[[board]]\nname = \"Aurora\"\nline = \"raw://127.0.0.1:1\"\n"
                      "[[board]]\nname = \"Aurum\"\nline = \"raw://127.0.0.1:2\"\n";
    const Case cases[] = {
        {two, {"au"}, "'au' begins the names of several boards: 'Aurora' 'Aurum'"},
        {two, {"zebra"}, "no board in the phonebook is called 'zebra'"},
        {nullptr, {"aurora"}, "book.toml: No such file or directory"},
        {"[[board]]\nname = \"A\"\nline = \"raw://127.0.0.1:1\"\npassword = \"hunter2\"\n",
         {"a"},
         "book.toml:4: a phonebook keeps no password"},
        {"[[board]]\nname = \"A\"\nline = raw://x\n", {"a"}, "book.toml:3:"},
        {"[[board]]\nname = \"A\"\nline = \"raw://127.0.0.1:1\"\nhostname = \"x\"\n",
         {"a"},
         "book.toml:4: unknown key 'hostname'"},
        {"[[board]]\nname = \"A\"\nline = \"raw://127.0.0.1:1\"\nbaud = \"fast\"\n",
         {"a"},
         "book.toml:4: baud takes a number"},
        {"[[board]]\nname = \"A\"\n", {"a"}, "book.toml:1: board 'A' needs a line"},
        {"[[board]]\nname = \"A\"\nline = \"raw://127.0.0.1:1\"\n"
         "[[board]]\nname = \"a\"\nline = \"raw://127.0.0.1:2\"\n",
         {"a"},
         "book.toml:4: board 'a' is named twice (also on line 1)"},
        {"title = \"mine\"\n", {"a"}, "book.toml:1: 'title' is not a [[board]] table"},
    };
    for (const Case& c : cases) {
        TempDir dir;
        if (c.file) write_file(dir.file("book.toml"), c.file);
        std::vector<std::string> args = c.args;
        args.insert(args.end(), {"--headless", "--script", "script.txt"});
        ChildResult r = call(dir, args);
        EXPECT_EQ(r.status, 2) << c.says;
        EXPECT_NE(r.err.find(c.says), std::string::npos) << c.says << "\n" << r.err;
        // Nothing of the password reaches any output.
        EXPECT_EQ(r.err.find("hunter2"), std::string::npos);
    }
}

TEST(Phonebook, ListPrintsTheBoardsNumbered) {
    TempDir dir;
    write_file(dir.file("book.toml"), "[[board]]\nname = \"Aurora\"\nline = \"raw://127.0.0.1:1\"\n"
                                      "[[board]]\nname = \"B\"\nline = \"telnet://127.0.0.1\"\n");
    ChildResult r = call(dir, {"--list"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "  1  Aurora  raw://127.0.0.1:1\n  2  B       telnet://127.0.0.1\n");
    // Without a name and without a terminal to ask on: the list, and what to type.
    r = call(dir, {});
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find("  2  B "), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("glyphex call NAME"), std::string::npos) << r.err;
}
