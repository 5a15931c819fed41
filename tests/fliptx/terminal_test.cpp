// fliptx on a terminal (a pseudo-terminal here): keys are taken without Enter and echoed once,
// and the terminal gets its settings back after each key, also when a signal ends the program.
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <poll.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <thread>
#include <unistd.h>

#include "fliptx_process.h"

namespace {

using namespace fliptx_test;
using namespace std::chrono_literals;

// Runs fliptx in a child process on the slave side of a pseudo-terminal, while the test plays the
// user on the master side. Output is gathered in shown_ only while wait_for() runs, so a test
// waits for a prompt, then for the terminal mode, and only then types. The parent keeps its own
// slave descriptor open, which lets line_mode() read the settings even after the program has
// ended.
class Terminal {
  public:
    explicit Terminal(const std::string& cwd) {
        if (openpty(&master_, &slave_, nullptr, nullptr, nullptr) != 0) return;
        pid_ = fork();
        if (pid_ == 0) {
            // Only a session leader can take a controlling terminal, so setsid() has to come
            // before TIOCSCTTY.
            setsid();
            ioctl(slave_, TIOCSCTTY, 0);
            for (int fd = 0; fd < 3; ++fd) dup2(slave_, fd);
            close(master_);
            close(slave_);
            // _exit() keeps the forked child from running the test program's exit handlers or
            // flushing its copied buffers.
            if (chdir(cwd.c_str()) != 0) _exit(126);
            execl(FLIPTX_BINARY, FLIPTX_BINARY, static_cast<char*>(nullptr));
            _exit(127);
        }
    }
    ~Terminal() {
        // Once wait() has collected the child its pid may belong to another process, so it must
        // not be killed here.
        if (pid_ > 0 && !reaped_) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
        if (master_ >= 0) close(master_);
        if (slave_ >= 0) close(slave_);
    }
    Terminal(const Terminal&) = delete;
    Terminal& operator=(const Terminal&) = delete;

    bool started() const { return pid_ > 0; }

    // Reads what the program shows until `text` has appeared; false after a few seconds.
    bool wait_for(const std::string& text) {
        const auto end = std::chrono::steady_clock::now() + 5s;
        // The search covers everything shown since the start, so a text that has already appeared
        // returns at once.
        while (shown_.find(text) == std::string::npos) {
            if (std::chrono::steady_clock::now() > end) return false;
            pollfd p{master_, POLLIN, 0};
            // The short timeout brings the loop back to check its deadline even when the program
            // prints nothing.
            if (poll(&p, 1, 100) > 0) {
                char buf[4096];
                const ssize_t n = read(master_, buf, sizeof buf);
                if (n > 0) shown_.append(buf, static_cast<size_t>(n));
            }
        }
        return true;
    }

    // True once the terminal is in (or back in) line mode with echo, as `want` says.
    bool wait_for_line_mode(bool want) {
        const auto end = std::chrono::steady_clock::now() + 5s;
        while (std::chrono::steady_clock::now() < end) {
            // A change of terminal settings sends no event to wait on, so they are asked for again
            // every few milliseconds.
            if (line_mode() == want) return true;
            std::this_thread::sleep_for(5ms);
        }
        return false;
    }

    bool line_mode() const {
        struct termios t;
        if (tcgetattr(slave_, &t) != 0) return false;
        return (t.c_lflag & ICANON) && (t.c_lflag & ECHO);
    }

    void type(const std::string& s) {
        EXPECT_EQ(write(master_, s.data(), s.size()), ssize_t(s.size()));
    }

    void signal(int sig) { kill(pid_, sig); }

    int wait() {
        int ws = 0;
        waitpid(pid_, &ws, 0);
        reaped_ = true;
        // Death by a signal is reported as shells do it: SIGINT, number 2, gives 130.
        return WIFEXITED(ws) ? WEXITSTATUS(ws) : 128 + WTERMSIG(ws);
    }

    const std::string& shown() const { return shown_; }

  private:
    int master_ = -1, slave_ = -1;
    pid_t pid_ = -1;
    bool reaped_ = false;
    std::string shown_;
};

TEST(FliptxTerminal, KeysNeedNoEnterAndTheTerminalIsRestoredAfterEach) {
    TempDir dir;
    write_file(dir.file("in"), bytes({0xC1, 0x9B}));
    Terminal term(dir.path);
    ASSERT_TRUE(term.started());

    ASSERT_TRUE(term.wait_for("Select ->"));
    // The prompt can appear before the mode changes. A key typed too early would be echoed by the
    // terminal and held back until Enter.
    ASSERT_TRUE(term.wait_for_line_mode(false));
    term.type("1");
    ASSERT_TRUE(term.wait_for("<1=CR-LF,2=All> "));
    ASSERT_TRUE(term.wait_for_line_mode(false));
    term.type("1");
    ASSERT_TRUE(term.wait_for("Name of input file? "));
    EXPECT_TRUE(term.wait_for_line_mode(true));
    term.type("in\n");
    ASSERT_TRUE(term.wait_for("Name of output file? "));
    term.type("out\n");
    ASSERT_TRUE(term.wait_for("Closing files"));
    EXPECT_EQ(term.wait(), 0);

    // Each key shows once: the program echoes it, the terminal does not.
    EXPECT_NE(term.shown().find("Select ->1 \r\n"), std::string::npos) << term.shown();
    EXPECT_NE(term.shown().find("<1=CR-LF,2=All> 1 \r\n CR-LF translation"), std::string::npos);
    EXPECT_EQ(read_file(dir.file("out")), "\xC1\r\n");
    EXPECT_TRUE(term.line_mode());
}

TEST(FliptxTerminal, SignalWhileWaitingForAKeyRestoresTheTerminal) {
    for (int sig : {SIGINT, SIGTERM}) {
        TempDir dir;
        Terminal term(dir.path);
        ASSERT_TRUE(term.started());
        ASSERT_TRUE(term.wait_for("Select ->"));
        ASSERT_TRUE(term.wait_for_line_mode(false));
        term.signal(sig);
        EXPECT_EQ(term.wait(), 128 + sig);
        // The kernel does not reset terminal settings when a process dies, so line mode here means
        // the program restored it before ending.
        EXPECT_TRUE(term.line_mode()) << sig;
    }
}

} // namespace
