// File transfers through the real program: a board of the test's own on 127.0.0.1 runs lrzsz's
// sz or rz on its side of the connection (raw TCP), or inetutils' telnetd runs them (telnet,
// BINARY, 0xFF doubled), and GLYPHEX's headless script downloads and uploads with its own.
#include "e2e/atascii_e2e.h"
#include "support/program_board.h"
#include "support/test_bbs.h"
#include <algorithm>
#include <arpa/inet.h>
#include <atomic>
#include <csignal>
#include <fstream>
#include <netinet/in.h>
#include <poll.h>
#include <pwd.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {
// Every byte value, the protocols' control bytes and ATASCII's end of line among them, then
// more to fill many blocks.
std::string every_byte(std::size_t size) {
    std::string s;
    for (int i = 0; i < 256; ++i) s += char(i);
    s += std::string("\x18\x18\x11\x13\xFF\xFF\x9B\x0D\x0A\x10\x7F\x81\x8D\x91\x93", 15);
    uint32_t x = 4242;
    while (s.size() < size) {
        x = x * 1103515245 + 12345;
        s += char(x >> 24);
    }
    return s;
}

std::string flag_of(const char* protocol) {
    std::string p = protocol;
    return p == "xmodem" ? "--xmodem" : p == "xmodem-1k" ? "--xmodem --1k" : "--" + p;
}
} // namespace

TEST(LineTransfer, EveryProtocolBothWaysOverRawTcpIsByteExact) {
    for (const char* protocol : {"xmodem", "xmodem-1k", "ymodem", "zmodem"}) {
        const bool xmodem = std::string(protocol).rfind("xmodem", 0) == 0;
        const std::string content = every_byte(xmodem ? 40000 : 1 << 20);
        {
            E2eRun r;
            TempDir far;
            write_file(far.file("art.bin"), content);
            ProgramBoard board("exec /usr/bin/sz " + flag_of(protocol) + " art.bin 2>/dev/null",
                               far.path);
            r.result =
                run_glyphex_script(r.dir,
                                   std::string("download ") + protocol +
                                       (xmodem ? " art.bin" : "") + "\nkey F10\nkey Alt-F10\n",
                                   {"--ascii", "--line", board.spec()});
            ASSERT_EQ(r.result.status, 0) << protocol << ": " << r.result.err;
            std::string got = r.file("art.bin");
            if (xmodem && got.size() > content.size()) got.resize(content.size()); // SUB padding
            EXPECT_TRUE(got == content) << protocol << " download differs: " << r.result.err;
            EXPECT_NE(r.result.err.find("transfer complete; saved "), std::string::npos)
                << r.result.err;
        }
        {
            E2eRun r;
            TempDir far;
            write_file(r.dir.file("up.bin"), content);
            ProgramBoard board("exec /usr/bin/rz " + flag_of(protocol).substr(0, 8) +
                                   (xmodem ? " up.bin" : "") + " 2>/dev/null",
                               far.path);
            r.result = run_glyphex_script(
                r.dir, std::string("upload ") + protocol + " up.bin\nkey F10\nkey Alt-F10\n",
                {"--ascii", "--line", board.spec()});
            ASSERT_EQ(r.result.status, 0) << protocol << ": " << r.result.err;
            std::string got = read_file(far.file("up.bin"));
            if (xmodem && got.size() > content.size()) got.resize(content.size());
            EXPECT_TRUE(got == content) << protocol << " upload differs: " << r.result.err;
        }
    }
}

TEST(LineTransfer, AZmodemSendStartsByItselfAndTheScreenStaysAsItWas) {
    const std::string content = every_byte(300000);
    E2eRun r;
    TempDir far, downloads;
    write_file(far.file("art.bin"), content);
    write_file(downloads.file("art.bin"), "mine"); // never replaced
    // The board shows a line of text, then starts sending.
    ProgramBoard board(
        "printf 'FILES FOR YOU\\r\\n'; exec /usr/bin/sz --zmodem art.bin 2>/dev/null", far.path);
    r.result =
        run_glyphex_script(r.dir, "await transfer 60\nsnapshot text s.txt\nkey F10\nkey Alt-F10\n",
                           {"--ascii", "--downloads", downloads.path, "--line", board.spec()});
    ASSERT_EQ(r.result.status, 0) << r.result.err;
    EXPECT_EQ(read_file(downloads.file("art.bin")), "mine");
    EXPECT_TRUE(read_file(downloads.file("art.bin.1")) == content) << r.result.err;
    // The text before the start shows, and the "rz" that a sender puts before its start
    // frame (to start a receiver on a shell's command line); nothing of the protocol does.
    std::vector<std::string> rows = text_rows(r.file("s.txt"));
    EXPECT_EQ(rows[0], "FILES FOR YOU");
    EXPECT_EQ(rows[1], "rz");
    for (std::size_t i = 2; i + 1 < rows.size(); ++i) EXPECT_EQ(rows[i], "") << i;
    EXPECT_NE(r.result.err.find("receiving by ZMODEM into " + downloads.path), std::string::npos)
        << r.result.err;
}

TEST(LineTransfer, ABoardThatStopsInTheMiddleLeavesAPartAndAClearEnd) {
    const std::string content = every_byte(4 << 20);
    E2eRun r;
    TempDir far;
    write_file(far.file("art.bin"), content);
    // The board sends a quarter of the file's bytes, then hangs up.
    ProgramBoard board("exec /usr/bin/sz --zmodem art.bin 2>/dev/null", far.path, 1000000);
    r.result = run_glyphex_script(r.dir, "download zmodem\nkey F10\nkey Alt-F10\n",
                                  {"--ascii", "--line", board.spec()});
    ASSERT_EQ(r.result.status, 0) << r.result.err;
    EXPECT_NE(r.result.err.find("transfer failed: the line closed before the end of the "
                                "transfer; saved ./art.bin.part"),
              std::string::npos)
        << r.result.err;
    std::string part = r.file("art.bin.part");
    EXPECT_GT(part.size(), 0u);
    EXPECT_LT(part.size(), content.size());
    EXPECT_TRUE(content.compare(0, part.size(), part) == 0);
    EXPECT_FALSE(std::ifstream(r.dir.file("art.bin")).good());
}

// Over telnet to inetutils' telnetd, which runs sz on a pseudo-terminal as a board's login
// would: BINARY both ways, 0xFF doubled on the wire.
TEST(LineTransfer, ZmodemOverARealTelnetServerIsByteExact) {
    const char* inetd = "/usr/sbin/inetutils-inetd";
    const char* telnetd = "/usr/sbin/telnetd";
    for (const char* program : {inetd, telnetd})
        ASSERT_EQ(access(program, X_OK), 0) << program << " is not installed (make deps)";
    const std::string content = every_byte(1 << 20);
    E2eRun r;
    TempDir far;
    write_file(far.file("art.bin"), content);
    write_file(far.file("board.sh"),
               "#!/bin/sh\ncd " + far.path + "\nexec /usr/bin/sz --zmodem art.bin 2>/dev/null\n");
    chmod(far.file("board.sh").c_str(), 0755);
    int port = closed_port();
    const passwd* me = getpwuid(getuid());
    write_file(far.file("inetd.conf"), "127.0.0.1:" + std::to_string(port) + " stream tcp nowait " +
                                           me->pw_name + " " + telnetd + " telnetd -h -E " +
                                           far.file("board.sh") + "\n");
    pid_t pid = fork();
    if (pid == 0) {
        std::string conf = far.file("inetd.conf"), pidfile = far.file("inetd.pid");
        execl(inetd, inetd, "-d", "-p", pidfile.c_str(), conf.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    struct Stop {
        pid_t pid;
        ~Stop() {
            kill(pid, SIGTERM);
            waitpid(pid, nullptr, 0);
        }
    } stop{pid};
    // inetd listens when the port takes a call.
    auto start = Clock::now();
    while (!takes_calls(port) && seconds_since(start) < 20) pause_ms(10);
    ASSERT_TRUE(takes_calls(port)) << "inetd did not listen on port " << port;
    r.result =
        run_glyphex_script(r.dir, "await transfer 60\nkey F10\nkey Alt-F10\n",
                           {"--ascii", "--line", "telnet://127.0.0.1:" + std::to_string(port)});
    ASSERT_EQ(r.result.status, 0) << r.result.err;
    EXPECT_TRUE(r.file("art.bin") == content) << r.result.err;
}
