// A terminal that stops reading: the real glyphex binary on a pseudo-terminal whose other end
// this test holds and, after the menu has shown, no longer reads. The program goes on (a dump
// plays to its end into the capture) and takes its keys; only pictures are left out.
#include "support/test_pc.h"
#include <chrono>
#include <cstdlib>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {
using namespace std::chrono_literals;

#ifdef GLYPHEX_HAVE_TTY
TEST(TtyPausedReader, TheProgramGoesOnAndEnds) {
    TempDir dir;
    std::string dump;
    for (int i = 0; dump.size() < 300000; ++i)
        dump += "line " + std::to_string(i) + " of the dump\r\n";
    write_file(dir.file("dump.txt"), dump);
    int master = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    ASSERT_GE(master, 0);
    ASSERT_EQ(grantpt(master), 0);
    ASSERT_EQ(unlockpt(master), 0);
    std::string slave = ptsname(master);
    winsize ws{};
    ws.ws_col = 80;
    ws.ws_row = 25;
    ioctl(master, TIOCSWINSZ, &ws);
    pid_t pid = fork();
    if (pid == 0) {
        setsid();
        int s = open(slave.c_str(), O_RDWR);
        if (s < 0 || chdir(dir.path.c_str()) != 0) _exit(126);
        ioctl(s, TIOCSCTTY, 0);
        dup2(s, 0);
        dup2(s, 1);
        int err = open("err.txt", O_WRONLY | O_CREAT | O_TRUNC, 0600);
        dup2(err, 2);
        alarm(120); // a program that hangs ends here
        char term[] = "TERM=xterm", lang[] = "LANG=C.UTF-8";
        char* env[] = {term, lang, nullptr};
        execle(GLYPHEX_BINARY, GLYPHEX_BINARY, "--frontend", "tty", static_cast<char*>(nullptr),
               env);
        _exit(127);
    }
    ASSERT_GT(pid, 0);
    // Read until the menu shows.
    std::string seen;
    auto end = std::chrono::steady_clock::now() + 10s;
    while (seen.find("Select->") == std::string::npos && std::chrono::steady_clock::now() < end) {
        pollfd p{master, POLLIN, 0};
        if (poll(&p, 1, 100) > 0) {
            char b[4096];
            ssize_t n = read(master, b, sizeof b);
            if (n > 0) seen.append(b, std::size_t(n));
        }
    }
    ASSERT_NE(seen.find("Select->"), std::string::npos);
    // From here on nothing is read. Capture and dump in the ATASCII loop, untranslated.
    auto send = [&](const std::string& bytes) {
        ASSERT_EQ(write(master, bytes.data(), bytes.size()), ssize_t(bytes.size()));
        std::this_thread::sleep_for(60ms);
    };
    send("c");
    send("cap.dat\r");
    send("0\r");
    send("d");
    send("dump.txt\r");
    send("0\r");
    send("a");
    send("\x1b[21~");   // F10
    send("\x1b[17;3~"); // Alt-F6
    send("\x1b[15;3~"); // Alt-F5
    // The dump plays to its end, though the terminal reads none of its pictures; when it has,
    // the loop waits for keys and the capture is in its file.
    end = std::chrono::steady_clock::now() + 60s;
    while (read_file(dir.file("cap.dat")).size() < dump.size() &&
           std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(50ms);
    EXPECT_EQ(read_file(dir.file("cap.dat")).size(), dump.size());
    // F10 and Alt-F10 are taken, and the program ends.
    send("\x1b[21~");
    send("\x1b[21;3~");
    int status = -1;
    end = std::chrono::steady_clock::now() + 20s;
    while (waitpid(pid, &status, WNOHANG) == 0 && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(50ms);
    bool ended = waitpid(pid, &status, WNOHANG) != 0 || WIFEXITED(status) || WIFSIGNALED(status);
    if (!ended) {
        kill(pid, SIGKILL);
        waitpid(pid, &status, 0);
    }
    close(master);
    EXPECT_TRUE(ended) << "the program did not end";
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    EXPECT_EQ(read_file(dir.file("cap.dat")), dump);
}
#endif
} // namespace
