// The real program on a telnet line to the tests' own bulletin board: the screen it sends
// shows as the same bytes played as a dump do, the capture holds them exactly, typed keys
// arrive as ATASCII codes, 0xFF passes both ways, and a dropped line leaves the loop going.
#include "atascii/tables.h"
#include "e2e/atascii_e2e.h"
#include "support/test_bbs.h"

namespace {
const std::string SCREEN = "\x7D"
                           "WELCOME TO THE BBS\x9B"
                           "\xD4\xC5\xD3\xD4 inverse\x9B"
                           "AB\x1E\xFF"
                           "C\x9B"
                           "\x11\x12\x05 \xFF\xFF end\x9B";

// Main menu C: the capture file and translation None, so that it holds the bytes shown.
const char* CAPTURE_NONE = "key c\nline cap.dat\nline 0\n";
// A call starts in the ATASCII loop: F10 to the menu for the capture, F10 back to the call.
const std::string CAPTURE_IN_CALL = std::string("key F10\n") + CAPTURE_NONE + "key F10\n";
} // namespace

TEST(LineTelnet, AtasciiScreenShowsAsItsDumpAndKeysArriveAsAtasciiCodes) {
    TestBbs bbs({true, SCREEN, '#', true});
    E2eRun r;
    // Keys: H, i, an inverse b (F2 on), and Shift-Tab, which is the code 255.
    const std::string typed = "Hi" + std::string(1, char('b' | 0x80)) + "\xFF";
    std::string script = CAPTURE_IN_CALL + "key Alt-F6\nawait " + std::to_string(SCREEN.size()) +
                         "\nsnapshot vram line.vram\ntype Hi\nkey F2\ntype b\nkey F2\n"
                         "key Shift-Tab\nawait " +
                         std::to_string(SCREEN.size() + typed.size()) +
                         "\nsnapshot vram echoed.vram\n"
                         // # makes the board hang up; the loop goes on with local typing.
                         "type #\nawait close\ntype z\nsnapshot vram after.vram\nkey F10\n"
                         "key Alt-F10\n";
    r.result = run_glyphex_script(r.dir, script, {"--line", telnet_spec(bbs)});
    ASSERT_EQ(r.result.status, 0) << r.result.err;
    EXPECT_EQ(bbs.received(), typed + "#");
    EXPECT_NE(r.result.err.find("has closed the line"), std::string::npos) << r.result.err;

    // The same bytes as a dump of translation None, captured the same way.
    E2eRun d;
    write_file(d.dir.file("screen.bin"), SCREEN);
    d.run(std::string(CAPTURE_NONE) + "key d\nline screen.bin\nline 0\n" + ENTER_ATASCII +
          "key Alt-F6\nkey Alt-F5\nidle 200\nsnapshot vram dump.vram\nkey F10\nkey Alt-F10\n");
    EXPECT_EQ(r.file("line.vram"), d.file("dump.vram"));
    EXPECT_EQ(d.file("cap.dat"), SCREEN);
    // The capture holds what was shown: the screen, the board's echo, the local z.
    EXPECT_EQ(r.file("cap.dat"), SCREEN + typed + "z");

    auto rows = atascii_rows(r.file("after.vram"));
    ASSERT_EQ(rows.size(), 25u);
    auto echoed = atascii_rows(r.file("echoed.vram"));
    // The echo starts on the row after the screen; the echoed 0xFF inserts a blank at the cursor.
    EXPECT_EQ(echoed[4].substr(0, 3), "Hi" + std::string(1, char('b' | 0x80)));
    EXPECT_EQ(rows[4].substr(0, 6), "Hi" + std::string(1, char('b' | 0x80)) + "z" + CURSOR + " ");
}

TEST(LineTelnet, NegotiatesBinaryAndNamesTheAtasciiTerminalAndItsSize) {
    // The board answers the first key; the telnet options went out before it.
    TestBbs bbs({true, "x", -1, false, true});
    E2eRun r;
    r.result = run_glyphex_script(r.dir, "type q\nawait 1\nkey F10\nkey Alt-F10\n",
                                  {"--line", telnet_spec(bbs)});
    ASSERT_EQ(r.result.status, 0) << r.result.err;
    // The program has ended: once the board has seen the line close, it has read everything.
    ASSERT_TRUE(bbs.wait_hang_ups(1));
    EXPECT_EQ(bbs.received(), "q");
    std::string c = bbs.commands();
    auto has = [&](std::initializer_list<int> bytes) {
        std::string s;
        for (int b : bytes) s += char(b);
        return c.find(s) != std::string::npos;
    };
    EXPECT_TRUE(has({255, 251, 0})) << "WILL BINARY";
    EXPECT_TRUE(has({255, 253, 0})) << "DO BINARY";
    EXPECT_TRUE(has({255, 253, 1})) << "DO ECHO";
    EXPECT_TRUE(has({255, 250, 24, 0, 'A', 'T', 'A', 'S', 'C', 'I', 'I', 255, 240})) << "TTYPE";
    EXPECT_TRUE(has({255, 250, 31, 0, 40, 0, 24, 255, 240})) << "NAWS 40x24";
}

TEST(LineTelnet, RefusedConnectionIsReportedAndTheLoopTypesLocally) {
    E2eRun r;
    r.result = run_glyphex_script(
        r.dir, "await close\ntype ok\nsnapshot vram s.vram\nkey F10\nkey Alt-F10\n",
        {"--line", "telnet://127.0.0.1:" + std::to_string(closed_port())});
    ASSERT_EQ(r.result.status, 0) << r.result.err;
    EXPECT_NE(r.result.err.find("connection refused"), std::string::npos) << r.result.err;
    EXPECT_EQ(atascii_rows(r.file("s.vram"))[0], row_of(std::string("ok") + CURSOR));
}

TEST(LineTelnet, SubnegotiationsOfAnyLengthNeverReachTheScreenOrTheCapture) {
    // What the board sends before its screen: subnegotiations this side does not answer, or
    // longer than it reads, and COMPRESS2's start (libtelnet would inflate what follows).
    const std::string IAC = "\xFF", SB = "\xFA", SE = "\xF0";
    struct Case {
        const char* what;
        std::string before;
        bool overlong;
    };
    const Case cases[] = {
        {"1 MB of an option never agreed on",
         IAC + SB + "\xC8" + std::string(1 << 20, 'A') + IAC + SE, true},
        {"100 kB of the terminal type", IAC + SB + "\x18\x01" + std::string(100000, 'B') + IAC + SE,
         true},
        {"just over the bound, its IAC IAC counted once",
         IAC + SB + "\x05" + std::string(4096, 'C') + IAC + IAC + IAC + SE, true},
        {"short ones: an IAC IAC inside, one ended by a command",
         IAC + SB + "\xC9" + "ab" + IAC + IAC + "cd" + IAC + SE + IAC + SB + "\x05" + "xyz" + IAC +
             "\xFB\x03" + IAC + SB + "\x18" + std::string(4096, 'D') + IAC + SE,
         false},
        {"the start of COMPRESS2", IAC + SB + "\x56" + IAC + SE, false},
    };
    for (const Case& c : cases) {
        TestBbs::Options o{true, SCREEN, -1, false};
        o.raw_before = c.before;
        TestBbs board(o);
        E2eRun r;
        r.result =
            run_glyphex_script(r.dir,
                               CAPTURE_IN_CALL + "key Alt-F6\nawait " +
                                   std::to_string(SCREEN.size()) + "\nkey F10\nkey Alt-F10\n",
                               {"--line", telnet_spec(board)});
        ASSERT_EQ(r.result.status, 0) << c.what << ": " << r.result.err;
        EXPECT_EQ(r.file("cap.dat"), SCREEN) << c.what;
        std::size_t notices = 0;
        for (std::size_t at = 0;
             (at = r.result.err.find("longer than 4096 bytes", at)) != std::string::npos; ++at)
            ++notices;
        EXPECT_EQ(notices, c.overlong ? 1u : 0u) << c.what << ": " << r.result.err;
        EXPECT_EQ(r.result.err.find("telnet error"), std::string::npos)
            << c.what << ": " << r.result.err;
    }
}
