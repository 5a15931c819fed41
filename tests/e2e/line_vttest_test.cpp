// A real telnet server from Debian's packages (inetutils' telnetd under its inetd, on a
// loopback port of the test's) running vttest: its device-attributes request is answered
// through the line (vttest shows its menu only after the answer) and its cursor-movement
// screen shows on the VT100 screen.
#include "e2e/atascii_e2e.h"
#include "support/test_bbs.h"
#include <arpa/inet.h>
#include <chrono>
#include <csignal>
#include <netinet/in.h>
#include <pwd.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {
constexpr const char* INETD = "/usr/sbin/inetutils-inetd";
constexpr const char* TELNETD = "/usr/sbin/telnetd";
constexpr const char* VTTEST = "/usr/bin/vttest";

// inetd in the foreground with a configuration of one service, stopped at the end.
struct Inetd {
    pid_t pid = -1;
    Inetd(const TempDir& dir, int port) {
        const passwd* me = getpwuid(getuid());
        write_file(dir.file("inetd.conf"), "127.0.0.1:" + std::to_string(port) +
                                               " stream tcp nowait " + me->pw_name + " " + TELNETD +
                                               " telnetd -h -E " + VTTEST + "\n");
        std::string conf = dir.file("inetd.conf"), pidfile = dir.file("inetd.pid");
        pid = fork();
        if (pid == 0) {
            execl(INETD, INETD, "-d", "-p", pidfile.c_str(), conf.c_str(),
                  static_cast<char*>(nullptr));
            _exit(127);
        }
    }
    ~Inetd() {
        if (pid > 0) {
            kill(pid, SIGTERM);
            waitpid(pid, nullptr, 0);
        }
    }
};
} // namespace

TEST(LineRealTelnetServer, VttestGetsItsAnswerAndDrawsTheCursorMovementScreen) {
    for (const char* program : {INETD, TELNETD, VTTEST})
        ASSERT_EQ(access(program, X_OK), 0)
            << program << " is not installed (make deps installs it)";
    E2eRun r;
    int port = closed_port();
    Inetd inetd(r.dir, port);
    // inetd is ready when the port takes a call (a call that is dropped at once costs only a
    // telnetd that finds no one).
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!takes_calls(port) && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ASSERT_TRUE(takes_calls(port)) << "inetd did not listen on port " << port;

    r.result =
        run_glyphex_script(r.dir,
                           "await text Enter choice number\nsnapshot text menu.txt\n"
                           "line 1\nawait text Push <RETURN>\nsnapshot text s.txt\n"
                           "key F10\nkey Alt-F10\n",
                           {"--ascii", "--line", "telnet://127.0.0.1:" + std::to_string(port)});
    ASSERT_EQ(r.result.status, 0) << r.result.err;
    EXPECT_NE(r.file("menu.txt").find("1. Test of cursor movements"), std::string::npos)
        << r.file("menu.txt");
    std::string screen = r.file("s.txt");
    std::vector<std::string> rows;
    for (std::size_t start = 0; start < screen.size();) {
        std::size_t end = screen.find('\n', start);
        rows.push_back(screen.substr(start, end - start));
        start = end == std::string::npos ? screen.size() : end + 1;
    }
    ASSERT_GE(rows.size(), 24u) << screen;
    EXPECT_EQ(rows[0], std::string(80, '*'));
    EXPECT_EQ(rows[1], std::string("*") + std::string(78, '+') + "*");
    EXPECT_EQ(rows[8], std::string("*+        ") + std::string(60, 'E') + "        +*");
    EXPECT_EQ(rows[10],
              "*+        E The screen should be cleared,  and have an unbroken bor- E        +*");
    EXPECT_EQ(rows[15], std::string("*+        ") + std::string(60, 'E') + "        +*");
    EXPECT_EQ(rows[22], std::string("*") + std::string(78, '+') + "*");
    EXPECT_EQ(rows[23], std::string(80, '*'));
}
