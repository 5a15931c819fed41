// exec:COMMAND: a local program on a pseudo-terminal, started by the shell when the first
// emulation loop names its terminal (so the program sees that terminal's type and size).
#include "line/backends.h"
#include "line/fd.h"
#include <cerrno>
#include <csignal>
#include <cstring>
#include <poll.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>
#include <utility>

namespace {
// Runs a shell command on a pseudo-terminal and moves bytes between its master side and the line's
// queues. The first set_terminal call starts the program and later ones only resize its terminal;
// until then service reports the line open and leaves the output queued. A failed start is kept
// and reported by service, which also closes the line once the stream is no longer open.
class ExecLine : public LineBackend {
  public:
    explicit ExecLine(std::string command) : command_(std::move(command)) {}
    // The child gets about one second (100 waits of 10 ms) to go after the hangup, then is killed
    // and waited for, so no zombie stays. The pid_ test matters because kill with 0 would signal
    // this process's own group.
    ~ExecLine() override {
        stream_.reset(-1); // the program's terminal hangs up
        if (pid_ > 0 && !reaped()) {
            kill(pid_, SIGHUP);
            for (int i = 0; i < 100 && !reaped(); ++i) usleep(10000);
            if (!reaped()) {
                kill(pid_, SIGKILL);
                waitpid(pid_, nullptr, 0);
            }
        }
    }

    void set_terminal(const LineTerminal& t) override {
        winsize ws{};
        ws.ws_row = uint16_t(t.rows);
        ws.ws_col = uint16_t(t.columns);
        if (pid_ > 0) {
            ioctl(stream_.fd(), TIOCSWINSZ, &ws);
            return;
        }
        if (failed_) return;
        // The program's side of the terminal passes every byte as it is: ATASCII needs all 256.
        termios raw{};
        cfmakeraw(&raw);
        cfsetspeed(&raw, B38400);
        int master = -1;
        std::string type;
        for (char c : t.type) type += char(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
        pid_t pid = forkpty(&master, nullptr, &raw, &ws);
        if (pid == 0) {
            setenv("TERM", type.c_str(), 1);
            // An ignored signal stays ignored across exec, so the default is restored for the
            // program.
            signal(SIGPIPE, SIG_DFL);
            execl("/bin/sh", "sh", "-c", command_.c_str(), static_cast<char*>(nullptr));
            // Reached only when execl fails; _exit skips the exit handlers and stdio buffers
            // copied from the parent.
            _exit(127);
        }
        if (pid < 0) {
            failed_ = true;
            why_ = "cannot start '" + command_ + "' (" + std::strerror(errno) + ")";
            return;
        }
        make_nonblocking(master);
        stream_.reset(master);
        pid_ = pid;
        notice_ = "started '" + command_ + "'";
    }

    bool service(ByteQueue& in, std::size_t room, ByteQueue& out, std::string& why) override {
        if (failed_) {
            why = why_;
            return false;
        }
        if (pid_ <= 0) return true; // not started yet: keys wait for it
        FdStream::Result w = stream_.write(out);
        // Reading is skipped when the write already found the stream not open, and that result is
        // kept.
        FdStream::Result r = w == FdStream::Open ? stream_.read(in, room) : w;
        if (r == FdStream::Open) return true;
        why = "the program '" + command_ + "' has ended" + exit_text();
        return false;
    }

    LineWait wait(bool want_input, bool out_pending) const override {
        if (pid_ <= 0) return {};
        return {stream_.fd(), short((want_input ? POLLIN : 0) | (out_pending ? POLLOUT : 0)), -1};
    }
    bool carrier() const override { return pid_ > 0; }
    std::string take_notice() override { return std::exchange(notice_, {}); }

  private:
    // Polls without blocking and remembers the exit, since a child can be waited for only once and
    // its pid may then be reused.
    bool reaped() {
        if (exited_) return true;
        int status = 0;
        pid_t r = waitpid(pid_, &status, WNOHANG);
        if (r == pid_ || (r < 0 && errno == ECHILD)) {
            exited_ = true;
            status_ = status;
        }
        return exited_;
    }
    // The stream can end before the child can be reaped, hence up to 100 ms of polling. Exit code
    // 3 gives " (exit status 3)"; a child still running gives no text.
    std::string exit_text() {
        for (int i = 0; i < 50 && !reaped(); ++i) usleep(2000); // it is on its way out
        if (!exited_) return "";
        if (WIFEXITED(status_))
            return " (exit status " + std::to_string(WEXITSTATUS(status_)) + ")";
        if (WIFSIGNALED(status_)) return " (signal " + std::to_string(WTERMSIG(status_)) + ")";
        return "";
    }

    std::string command_;
    FdStream stream_;
    pid_t pid_ = 0;
    bool failed_ = false, exited_ = false;
    int status_ = 0;
    std::string why_, notice_;
};
} // namespace

std::unique_ptr<LineBackend> make_exec_line(const std::string& command) {
    return std::make_unique<ExecLine>(command);
}
