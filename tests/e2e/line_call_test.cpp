// A call from the command line, through the real program headless: it starts connected in the
// emulation loop with no key pressed, the address may stand where a FILE would, F10 leads to
// the menu and back without ending the call, and the hang-up and reconnect of every kind of
// line reach the host (it sees the close, then a second call).
#include "atascii/tables.h"
#include "e2e/atascii_e2e.h"
#include "support/test_bbs.h"

namespace {
const std::string SCREEN = "\x7D"
                           "WELCOME\x9B"
                           "\xD4\xC5\xD3\xD4 inverse\x9B";

} // namespace

TEST(LineCall, StartsConnectedInTheAtasciiLoopWithNoKeyPressed) {
    // The same screen played as a dump of translation None: what the loop shows of it.
    E2eRun d;
    write_file(d.dir.file("screen.bin"), SCREEN);
    d.run("key d\nline screen.bin\nline 0\n" + std::string(ENTER_ATASCII) +
          "key Alt-F5\nidle 200\nsnapshot vram dump.vram\nkey F10\nkey Alt-F10\n");

    struct Case {
        const char* what;
        bool telnet;
        bool as_option; // --line SPEC, or SPEC where a FILE would go
    };
    const Case cases[] = {
        {"--line raw://", false, true},
        {"raw:// alone", false, false},
        {"telnet:// alone", true, false},
    };
    for (const Case& c : cases) {
        TestBbs bbs({c.telnet, SCREEN, -1, false});
        std::string spec = c.telnet ? telnet_spec(bbs) : raw_spec(bbs);
        std::vector<std::string> args = {spec};
        if (c.as_option) args.insert(args.begin(), "--line");
        E2eRun r;
        r.result = run_glyphex_script(
            r.dir, "await " + std::to_string(SCREEN.size()) + "\nsnapshot vram s.vram\n", args);
        ASSERT_EQ(r.result.status, 0) << c.what << ": " << r.result.err;
        EXPECT_EQ(r.file("s.vram"), d.file("dump.vram")) << c.what;
        EXPECT_EQ(count_of(r.result.err, "glyphex: line: connected"), 1u)
            << c.what << ": " << r.result.err;
    }
}

TEST(LineCall, AsciiCallsOnTheVt100Screen) {
    TestBbs bbs({false, "\x1b[2J\x1b[2;3Hvt host", -1, false});
    E2eRun r;
    r.result = run_glyphex_script(r.dir, "await 17\nsnapshot text s.txt\nsnapshot info i.txt\n",
                                  {"--ascii", raw_spec(bbs)});
    ASSERT_EQ(r.result.status, 0) << r.result.err;
    auto rows = text_rows(r.file("s.txt"));
    ASSERT_GE(rows.size(), 2u);
    EXPECT_EQ(rows[1], "  vt host");
    EXPECT_EQ(info_of(r.file("i.txt"))["columns"], "80");
}

TEST(LineCall, FTenLeadsToTheMenuAndBackWithoutEndingTheCall) {
    TestBbs bbs({false, SCREEN, -1, true});
    E2eRun r;
    // In the menu the mode is the call's (ATASCII); back in the loop, keys go to the same call.
    r.result =
        run_glyphex_script(r.dir,
                           "await " + std::to_string(SCREEN.size()) +
                               "\nkey F10\nsnapshot text menu.txt\nkey F10\ntype q\nawait " +
                               std::to_string(SCREEN.size() + 1) + "\nsnapshot vram back.vram\n",
                           {"--line", raw_spec(bbs)});
    ASSERT_EQ(r.result.status, 0) << r.result.err;
    EXPECT_NE(r.file("menu.txt").find("Toggle ASCII/ATASCII <ATASCII>"), std::string::npos)
        << r.file("menu.txt");
    EXPECT_EQ(bbs.received(), "q");
    EXPECT_EQ(bbs.calls(), 1);
    // The echo of q stands after the screen, which the way through the menu kept.
    auto rows = atascii_rows(r.file("back.vram"));
    ASSERT_EQ(rows.size(), 25u);
    EXPECT_EQ(rows[2].substr(0, 2), std::string("q") + CURSOR);
}

TEST(LineCall, MenuStartsOnTheMainMenuAsBefore) {
    TestBbs bbs({false, "hello", -1, false});
    E2eRun r;
    // The line waits for a loop: nothing is connected while the menu shows.
    r.result = run_glyphex_script(r.dir,
                                  "snapshot text menu.txt\nkey F10\nawait 5\n"
                                  "snapshot text loop.txt\nkey F10\nkey Alt-F10\n",
                                  {"--menu", "--line", raw_spec(bbs)});
    ASSERT_EQ(r.result.status, 0) << r.result.err;
    EXPECT_NE(r.file("menu.txt").find("GLYPHEX Menu"), std::string::npos);
    EXPECT_EQ(text_rows(r.file("loop.txt"))[0], "hello"); // the configured mode: ASCII
}

TEST(LineCall, HangUpAndReconnectReachTheHostOnEveryKindOfLine) {
    struct Case {
        const char* what;
        bool telnet;
        bool exec;
    };
    const Case cases[] = {
        {"raw", false, false},
        {"telnet", true, false},
        {"exec", false, true},
    };
    for (const Case& c : cases) {
        TestBbs bbs({c.telnet, SCREEN, -1, true});
        // The program of the exec line writes the screen each time it starts and ends when
        // its terminal hangs up.
        std::string spec = c.exec     ? "exec:printf '\\175WELCOME\\233'; exec cat >/dev/null"
                           : c.telnet ? telnet_spec(bbs)
                                      : raw_spec(bbs);
        std::size_t once = c.exec ? 9 : SCREEN.size();
        E2eRun r;
        r.result = run_glyphex_script(
            r.dir,
            "await " + std::to_string(once) +
                "\nhangup\nawait close\ntype a\nsnapshot vram local.vram\nreconnect\nawait " +
                std::to_string(2 * once) + "\ntype b\nawait " +
                std::to_string(2 * once + (c.exec ? 0 : 1)) + "\nsnapshot vram again.vram\n",
            {"--line", spec});
        ASSERT_EQ(r.result.status, 0) << c.what << ": " << r.result.err;
        const std::string& err = r.result.err;
        EXPECT_EQ(count_of(err, "glyphex: line: hung up"), 1u) << c.what << ": " << err;
        EXPECT_EQ(count_of(err, "glyphex: line: reconnecting to " + spec), 1u)
            << c.what << ": " << err;
        // Typed while hung up, a shows on the screen (local again); b went to the new call.
        auto local = atascii_rows(r.file("local.vram"));
        ASSERT_EQ(local.size(), 25u) << c.what;
        EXPECT_EQ(local[c.exec ? 1 : 2].substr(0, 2), std::string("a") + CURSOR) << c.what;
        auto again = atascii_rows(r.file("again.vram"));
        ASSERT_EQ(again.size(), 25u) << c.what;
        // The new call's screen clears the Atari screen again.
        EXPECT_EQ(again[0], row_of("WELCOME")) << c.what;
        if (c.exec) continue;
        // The board takes one caller at a time: the second call means it saw the first end.
        ASSERT_TRUE(bbs.wait_hang_ups(2)) << c.what;
        EXPECT_EQ(bbs.calls(), 2) << c.what;
        EXPECT_EQ(bbs.received(), "b") << c.what;
        EXPECT_EQ(again[2].substr(0, 2), std::string("b") + CURSOR) << c.what;
    }
}

TEST(LineCall, ReconnectAfterTheHostHungUpAndAModemThatIsReset) {
    // The board drops the line on #: the drop says so, and the reconnect calls again.
    TestBbs bbs({false, SCREEN, '#', true});
    E2eRun r;
    r.result = run_glyphex_script(r.dir,
                                  "await " + std::to_string(SCREEN.size()) +
                                      "\ntype #\nawait close\nreconnect\nawait " +
                                      std::to_string(2 * SCREEN.size()) + "\n",
                                  {raw_spec(bbs)});
    ASSERT_EQ(r.result.status, 0) << r.result.err;
    ASSERT_TRUE(bbs.wait_hang_ups(2));
    EXPECT_EQ(bbs.calls(), 2);
    EXPECT_EQ(count_of(r.result.err, "glyphex: line: connected"), 2u) << r.result.err;

    // The modem: a reconnect gives a modem in command mode again, which answers ATI.
    E2eRun m;
    m.result =
        run_glyphex_script(m.dir, "hangup\nreconnect\nline ATI\nawait 32\nsnapshot text s.txt\n",
                           {"--ascii", "--line", "modem"});
    ASSERT_EQ(m.result.status, 0) << m.result.err;
    EXPECT_NE(m.file("s.txt").find("GLYPHEX modem"), std::string::npos) << m.file("s.txt");
}

TEST(LineCall, BadStartsAreRefusedWithAMessage) {
    struct Case {
        std::vector<std::string> args;
        const char* says;
    };
    const Case cases[] = {
        {{"ssh://@127.0.0.1:2222"}, "ssh://[USER@]HOST[:PORT]: cannot read '@127.0.0.1:2222'"},
        {{"--line", "ssh://127.0.0.1:99999"}, "cannot read '127.0.0.1:99999'"},
        {{"--line", "raw://127.0.0.1:1", "telnet://127.0.0.1"}, "one line at a time"},
        {{"--menu"}, "--menu goes with a line"},
        {{"--ascii"}, "--ascii goes with a FILE to view or a line to call"},
        {{"--ascii", "--menu", "raw://127.0.0.1:1"}, "--ascii goes with"},
        {{"--translation", "1", "raw://127.0.0.1:1"}, "--translation and --delay go with a FILE"},
    };
    for (const Case& c : cases) {
        E2eRun r;
        r.result = run_glyphex_script(r.dir, "key Alt-F10\n", c.args);
        EXPECT_EQ(r.result.status, 2) << c.says;
        EXPECT_NE(r.result.err.find(c.says), std::string::npos) << r.result.err;
    }
}

TEST(LineCall, AFileToViewSaysOnceThatItHasPlayedToItsEnd) {
    E2eRun r;
    write_file(r.dir.file("art.atr"), SCREEN);
    // Played to its end, then again from the loop (Alt-F5): said once, for the file to view.
    r.result = run_glyphex_script(r.dir, "idle 400\nkey Alt-F5\nidle 400\nkey F10\nkey Alt-F10\n",
                                  {"art.atr"});
    ASSERT_EQ(r.result.status, 0) << r.result.err;
    EXPECT_EQ(count_of(r.result.err, "glyphex: art.atr has played to its end"), 1u) << r.result.err;
    // A dump started from the menu says nothing.
    E2eRun d;
    write_file(d.dir.file("art.atr"), SCREEN);
    d.run("key d\nline art.atr\nline 0\n" + std::string(ENTER_ATASCII) +
          "key Alt-F5\nidle 400\nkey F10\nkey Alt-F10\n");
    EXPECT_EQ(d.result.err.find("played to its end"), std::string::npos) << d.result.err;
}
