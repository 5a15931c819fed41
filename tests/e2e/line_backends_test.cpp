// Each back end of the line under the real program: raw TCP on the VT100 screen (with the
// terminal's replies answering the host), a program on a pseudo-terminal, a serial device
// whose far end is a pseudo-terminal that the test holds, and the modem.
#include "e2e/atascii_e2e.h"
#include "support/test_bbs.h"
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <termios.h>
#include <thread>
#include <unistd.h>

namespace {
// A call starts in its loop; --ascii makes it the ASCII (VT100) loop.
const char* VT100 = "--ascii";
const char* LEAVE = "key F10\nkey Alt-F10\n";

} // namespace

TEST(LineRaw, VtScreenShowsTheHostAndAnswersItsRequestsThroughTheLine) {
    // The host asks for the device attributes and the cursor position; bytes above 127 pass
    // to the parser as they are (no stripping of bit 7, as a dump would).
    const std::string screen = "\x1b[2J\x1b[3;5Hraw host\x1b[c\x1b[6n";
    TestBbs bbs({false, screen, -1, false});
    E2eRun r;
    r.result =
        run_glyphex_script(r.dir,
                           "await " + std::to_string(screen.size()) +
                               "\nkey Up\ntype ab\nsnapshot text s.txt\n" + LEAVE,
                           {VT100, "--line", "raw://127.0.0.1:" + std::to_string(bbs.port())});
    ASSERT_EQ(r.result.status, 0) << r.result.err;
    const std::string replies = "\x1b[?1;0c\x1b[3;13R";
    ASSERT_TRUE(bbs.wait_received(replies.size() + 5));
    EXPECT_EQ(bbs.received(), replies + "\x1b[Aab");
    auto rows = text_rows(r.file("s.txt"));
    ASSERT_GE(rows.size(), 3u);
    EXPECT_EQ(rows[2], "    raw host"); // no reply, no key shows: local echo is off
}

TEST(LineRaw, LocalEchoShowsTypedKeysToo) {
    TestBbs bbs({false, "", -1, false});
    E2eRun r;
    r.result = run_glyphex_script(
        r.dir, std::string("type hi\nsnapshot text s.txt\n") + LEAVE,
        {VT100, "--line", "raw://127.0.0.1:" + std::to_string(bbs.port()), "--line-echo"});
    ASSERT_EQ(r.result.status, 0) << r.result.err;
    ASSERT_TRUE(bbs.wait_received(2));
    EXPECT_EQ(bbs.received(), "hi");
    EXPECT_EQ(text_rows(r.file("s.txt"))[0], "hi");
}

TEST(LineExec, AProgramOnAPseudoTerminalTalksAndItsEndIsReported) {
    E2eRun r;
    // The program sees a raw terminal of the VT100 screen's size; it reads three bytes.
    r.result = run_glyphex_script(
        r.dir, std::string("type abc\nawait close\ntype q\nsnapshot text s.txt\n") + LEAVE,
        {VT100, "--line",
         "exec:printf '%s\\r\\n' \"$(stty size)\"; printf 'ready['$TERM']\\r\\n'; "
         "head -c 3 | tr a-z A-Z; "
         "printf '\\r\\nbye'; exit 3"});
    ASSERT_EQ(r.result.status, 0) << r.result.err;
    auto rows = text_rows(r.file("s.txt"));
    ASSERT_GE(rows.size(), 4u);
    EXPECT_EQ(rows[0], "24 80");
    EXPECT_EQ(rows[1], "ready[vt100]");
    EXPECT_EQ(rows[2], "ABC");
    EXPECT_EQ(rows[3], "byeq"); // after the end the keys show locally
    EXPECT_NE(r.result.err.find("has ended (exit status 3)"), std::string::npos) << r.result.err;
}

TEST(LineSerial, ADeviceIsSetUpAndCarriesBytesBothWaysUntilItGoesAway) {
    int master = -1, slave = -1;
    char name[128];
    ASSERT_EQ(openpty(&master, &slave, name, nullptr, nullptr), 0);
    // The program must not inherit the far end, or closing it would not hang up.
    fcntl(master, F_SETFD, FD_CLOEXEC);
    fcntl(slave, F_SETFD, FD_CLOEXEC);
    const std::string screen = std::string("serial \xFF\x9B", 9);
    std::string heard;
    termios seen{};
    bool got_settings = false;
    // The test plays the far end: it sends the screen once the program has set the device up
    // and has sent a key, then hangs up when the program has sent a second.
    std::thread far([&] {
        for (int i = 0; i < 2000 && heard.size() < 2; ++i) {
            pollfd p{master, POLLIN, 0};
            if (poll(&p, 1, 10) == 1) {
                char b[64];
                ssize_t n = read(master, b, sizeof b);
                if (n > 0) heard.append(b, std::size_t(n));
            }
            if (heard.size() == 1 && !got_settings) {
                got_settings = tcgetattr(slave, &seen) == 0;
                (void)!write(master, screen.data(), screen.size());
            }
        }
        close(master);
    });
    E2eRun r;
    r.result =
        run_glyphex_script(r.dir,
                           "type a\nawait " + std::to_string(screen.size()) +
                               "\ntype b\nawait close\ntype c\nsnapshot vram s.vram\n" + LEAVE,
                           {"--line", std::string("serial:") + name + ",9600"});
    far.join();
    close(slave);
    ASSERT_EQ(r.result.status, 0) << r.result.err;
    EXPECT_EQ(heard, "ab");
    ASSERT_TRUE(got_settings);
    EXPECT_EQ(cfgetospeed(&seen), speed_t(B9600));
    EXPECT_EQ(seen.c_cflag & (CSIZE | PARENB | CSTOPB), tcflag_t(CS8));
    EXPECT_EQ(seen.c_lflag & (ICANON | ECHO), tcflag_t(0));
    EXPECT_NE(r.result.err.find("has gone away"), std::string::npos) << r.result.err;
    auto rows = atascii_rows(r.file("s.vram"));
    ASSERT_EQ(rows.size(), 25u);
    // 0xFF inserted a blank before the cursor at column 7; the end of line moved on.
    EXPECT_EQ(rows[0], row_of("serial  "));
    EXPECT_EQ(rows[1], row_of(std::string("c") + CURSOR));
}

TEST(LineSerial, AWrongDescriptionStopsTheProgramWithAMessage) {
    struct Case {
        std::string address, message;
    };
    const Case cases[] = {
        {"serial:/dev/glyphex-no-such-device,9600", "cannot open /dev/glyphex-no-such-device"},
        {"serial:/dev/null,12345", "serial speed 12345"},
        {"serial:/dev/null", "is not a serial device"},
        {"raw://127.0.0.1", "raw://HOST:PORT"},
        {"telnet://host:99999", "telnet://HOST[:PORT]"},
        {"gopher://x", "unknown line"},
        {"", "--line needs a SPEC"},
    };
    for (const Case& c : cases) {
        E2eRun r;
        r.result = run_glyphex_script(r.dir, "key Alt-F10\n", {"--line", c.address});
        EXPECT_EQ(r.result.status, 2) << c.address;
        EXPECT_NE(r.result.err.find(c.message), std::string::npos)
            << c.address << ": " << r.result.err;
    }
}

TEST(LineModem, DialsConnectsEscapesAndHangsUp) {
    // The board does not echo, so that what the screen shows is the modem's and the board's
    // greeting alone.
    TestBbs bbs({true, "WELCOME\r\n", -1, false});
    const std::string dial = "ATS12=0DT127.0.0.1:" + std::to_string(bbs.port());
    const std::string refused = "ATDT127.0.0.1:" + std::to_string(closed_port());
    auto result = [](const std::string& text) { return "\r\n" + text + "\r\n"; };
    // What the line delivers, step by step: the modem echoes commands in command mode.
    std::string expected;
    std::string script;
    auto step = [&](const std::string& keys, const std::string& delivered) {
        expected += delivered;
        script += keys + "await " + std::to_string(expected.size()) + "\n";
    };
    step("line ATI\n", "ATI\r" + result("GLYPHEX modem (telnet dialling)") + result("OK"));
    script += "snapshot text i.txt\nkey Alt-F4\n";
    step("line " + dial + "\n", dial + "\r" + result("CONNECT") + "WELCOME\r\n");
    // With no guard time (S12=0) the three pluses alone return to command mode.
    step("type +++\n", result("OK"));
    step("line ATH\n", "ATH\r" + result("OK"));
    step("line " + refused + "\n", refused + "\r" + result("BUSY"));
    step("line ATDT\n", "ATDT\r" + result("ERROR"));
    script += std::string("snapshot text s.txt\n") + LEAVE;
    E2eRun r;
    r.result = run_glyphex_script(r.dir, script, {VT100, "--line", "modem"});
    ASSERT_EQ(r.result.status, 0) << r.result.err;
    auto info = text_rows(r.file("i.txt"));
    ASSERT_GE(info.size(), 4u);
    EXPECT_EQ(info[0], "ATI");
    EXPECT_EQ(info[1], "GLYPHEX modem (telnet dialling)");
    EXPECT_EQ(info[3], "OK");
    auto rows = text_rows(r.file("s.txt"));
    ASSERT_GE(rows.size(), 11u);
    const std::vector<std::string> screen = {dial, "CONNECT", "WELCOME", "",     "OK",   "ATH",
                                             "OK", refused,   "BUSY",    "ATDT", "ERROR"};
    for (std::size_t i = 0; i < screen.size(); ++i) EXPECT_EQ(rows[i], screen[i]) << "row " << i;
    // The pluses went to the board, as a modem sends them; ATH hung up.
    EXPECT_TRUE(bbs.wait_hang_ups(1));
    EXPECT_EQ(bbs.received(), "+++");
}

TEST(LineModem, ACommandLongerThanTheBufferGetsErrorAndDialsNothing) {
    // The buffer holds 80 characters of a command line as typed, blanks too. Cut to fit, the
    // longer dials would go to the board's port less its last digit.
    struct Case {
        int blanks;
        std::string tail; // after ATDT and the blanks; the board's address when empty
        bool dials;
    };
    const Case cases[] = {
        {0, "", true},                    // exactly 80 with the blanks below
        {1, "", false},                   // 81
        {200, "", false},                 // far over
        {0, std::string(77, 'V'), false}, // no dial in it, refused all the same
    };
    for (const Case& c : cases) {
        TestBbs bbs({true, "WELCOME\r\n", -1, false});
        const std::string address = "127.0.0.1:" + std::to_string(bbs.port());
        std::string command =
            c.tail.empty()
                ? "ATDT" + std::string(76 - address.size() + std::size_t(c.blanks), ' ') + address
                : "ATE1" + c.tail;
        const std::string ati = "ATI\r\r\nGLYPHEX modem (telnet dialling)\r\n\r\nOK\r\n";
        // Refused, the modem stays in command mode and answers the next command.
        std::string expected =
            command + "\r" + (c.dials ? "\r\nCONNECT\r\nWELCOME\r\n" : "\r\nERROR\r\n" + ati);
        std::string script = "line " + command + "\n" + (c.dials ? "" : "line ATI\n") + "await " +
                             std::to_string(expected.size()) + "\nsnapshot text s.txt\n" + LEAVE;
        E2eRun r;
        r.result = run_glyphex_script(r.dir, script, {VT100, "--line", "modem"});
        ASSERT_EQ(r.result.status, 0) << command.size() << ": " << r.result.err;
        EXPECT_EQ(r.result.err.find("dialling") != std::string::npos, c.dials)
            << command.size() << ": " << r.result.err;
        auto rows = text_rows(r.file("s.txt"));
        ASSERT_GE(rows.size(), 3u);
        // The echo of the command fills its rows, and its CR goes back to the start of the
        // last of them; the answer takes the row below.
        std::size_t answer = (command.size() + 79) / 80;
        ASSERT_GT(rows.size(), answer);
        EXPECT_EQ(rows[answer], c.dials ? "CONNECT" : "ERROR") << command.size();
        EXPECT_EQ(bbs.calls(), c.dials ? 1 : 0) << command.size();
    }
}

TEST(LineRaw, BytesTheHostNeverTookAreCountedAndMakeTheExitStatus3) {
    // The board does not read while the program runs: what it holds at the end is what its
    // system took, and the program says exactly how many bytes the rest were.
    TestBbs::Options o{false, "", -1, false};
    o.read_held = true;
    TestBbs bbs(o);
    std::string text, script;
    for (std::size_t line = 0; text.size() < 512 * 1024; ++line) {
        std::string part(1000, char('a' + line % 26));
        text += part;
        script += "type " + part + "\n";
    }
    E2eRun r;
    r.result = run_glyphex_script(
        r.dir, script + LEAVE, {VT100, "--line", "raw://127.0.0.1:" + std::to_string(bbs.port())});
    bbs.read_on();
    ASSERT_TRUE(bbs.wait_hang_ups(1));
    EXPECT_EQ(r.result.status, 3) << r.result.err;
    const std::string said = "glyphex: line: ";
    std::size_t at = r.result.err.find(" bytes for the host were not sent");
    ASSERT_NE(at, std::string::npos) << r.result.err;
    std::size_t from = r.result.err.rfind(said, at);
    ASSERT_NE(from, std::string::npos) << r.result.err;
    std::size_t not_sent = std::stoul(r.result.err.substr(from + said.size()));
    std::string received = bbs.received();
    EXPECT_GT(not_sent, 0u);
    EXPECT_EQ(received.size() + not_sent, text.size()) << r.result.err;
    EXPECT_TRUE(received == text.substr(0, received.size()));
}
