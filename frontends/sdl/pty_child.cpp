/*
 * Runs a program on a pseudo-terminal of its own, passes bytes to and from it, and reduces console
 * output to plain code page 437 text. start comes first; read and write then use master_, and
 * ended or hang_up collects the child. reaped_ records that, so a process number the system may
 * have reused is not waited for or killed. ConsoleOutputFilter keeps its state between feeds, so
 * an escape sequence may be split across them.
 */
#include "frontends/sdl/pty_child.h"
#include "frontends/common/pc_keys.h"
#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace {
int exit_status(int status) {
    // 127 is what the child exits with when exec fails, so it is reported as -1, as is an end by a
    // signal; a program's own 127 looks the same.
    if (WIFEXITED(status)) return WEXITSTATUS(status) == 127 ? -1 : WEXITSTATUS(status);
    return -1;
}
} // namespace

PtyChild::~PtyChild() {
    if (pid_ > 0 && !reaped_) hang_up();
    if (master_ >= 0) close(master_);
}

bool PtyChild::start(const std::vector<std::string>& argv, int rows, int cols) {
    if (argv.empty()) return false;
    // Everything the child needs is made before the fork: after it only exec follows.
    std::vector<std::string> env_text;
    for (char** e = environ; *e; ++e) {
        if (std::strncmp(*e, "TERM=", 5) == 0 || std::strncmp(*e, "COLUMNS=", 8) == 0 ||
            std::strncmp(*e, "LINES=", 6) == 0)
            continue;
        env_text.emplace_back(*e);
    }
    env_text.emplace_back("TERM=dumb");
    std::vector<char*> env, args;
    // The pointers are taken only once env_text is complete: growing it later could move the
    // strings.
    for (std::string& e : env_text) env.push_back(e.data());
    env.push_back(nullptr);
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);

    struct winsize size {};
    size.ws_row = uint16_t(rows);
    size.ws_col = uint16_t(cols);
    int master = -1;
    pid_t pid = forkpty(&master, nullptr, nullptr, &size);
    if (pid < 0) return false;
    if (pid == 0) {
        // The child: the signals as a program started from a terminal has them.
        for (int sig : {SIGINT, SIGQUIT, SIGTERM, SIGHUP, SIGPIPE, SIGCHLD, SIGTSTP})
            signal(sig, SIG_DFL);
        sigset_t none;
        sigemptyset(&none);
        sigprocmask(SIG_SETMASK, &none, nullptr);
        execvpe(args[0], args.data(), env.data());
        // _exit skips the exit handlers and stdio buffers copied from the parent, which exit would
        // run and flush a second time.
        _exit(127);
    }
    pid_ = pid;
    master_ = master;
    // Non-blocking lets read drain the terminal until EAGAIN. Close-on-exec keeps programs started
    // later from holding the master open, which would put off the hang-up.
    fcntl(master_, F_SETFL, fcntl(master_, F_GETFL) | O_NONBLOCK);
    fcntl(master_, F_SETFD, FD_CLOEXEC);
    return true;
}

// True means reading can go on, even when nothing came before the timeout; false means it is over.
// New bytes are appended to out.
bool PtyChild::read(std::string& out, int timeout_ms) {
    if (master_ < 0) return false;
    pollfd p{master_, POLLIN, 0};
    int ready = ::poll(&p, 1, timeout_ms);
    if (ready < 0) return errno == EINTR;
    if (ready == 0) return true;
    char buffer[4096];
    for (;;) {
        ssize_t n = ::read(master_, buffer, sizeof buffer);
        if (n > 0) {
            out.append(buffer, std::size_t(n));
            if (out.size() >= 16384) return true; // show some before reading on
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return true;
        return false; // EIO: the last writer has gone
    }
}

void PtyChild::write(const std::string& bytes) {
    if (master_ < 0) return;
    std::size_t done = 0;
    int tries = 0;
    while (done < bytes.size()) {
        ssize_t n = ::write(master_, bytes.data() + done, bytes.size() - done);
        if (n > 0) {
            done += std::size_t(n);
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        // tries is not reset by progress, so one call makes at most 99 waits of 10 ms, about a
        // second, before the rest is dropped.
        if (n < 0 && errno == EAGAIN && ++tries < 100) {
            // The child does not read as fast as keys come: give it a moment.
            pollfd p{master_, POLLOUT, 0};
            ::poll(&p, 1, 10);
            continue;
        }
        break;
    }
}

bool PtyChild::ended(int& status) {
    if (pid_ <= 0) {
        status = -1;
        return true;
    }
    if (!reaped_) {
        int raw = 0;
        pid_t r = waitpid(pid_, &raw, WNOHANG);
        if (r == pid_ || (r < 0 && errno == ECHILD)) {
            reaped_ = true;
            status_ = r == pid_ ? exit_status(raw) : -1;
        }
    }
    status = status_;
    return reaped_;
}

void PtyChild::hang_up() {
    if (master_ >= 0) {
        close(master_); // the terminal's session gets SIGHUP
        master_ = -1;
    }
    if (pid_ <= 0 || reaped_) return;
    int status;
    // The child has 50 waits of 10 ms, half a second, to end by itself, and its own exit status is
    // then kept; after that it is killed and the status is -1.
    for (int i = 0; i < 50; ++i) {
        if (ended(status)) return;
        usleep(10000);
    }
    kill(pid_, SIGKILL);
    int raw = 0;
    while (waitpid(pid_, &raw, 0) < 0 && errno == EINTR) {
    }
    reaped_ = true;
    status_ = -1;
}

void ConsoleOutputFilter::feed(const std::string& in, std::string& out) {
    utf8_.feed(reinterpret_cast<const unsigned char*>(in.data()), in.size(),
               [&](const Utf8Unit& u, const unsigned char*) { unit(u, out); });
}

void ConsoleOutputFilter::finish(std::string& out) {
    utf8_.finish([&](const Utf8Unit& u, const unsigned char*) { unit(u, out); });
}

void ConsoleOutputFilter::unit(const Utf8Unit& u, std::string& out) {
    // Escape sequences are ASCII; any other character inside one is passed over with it.
    char32_t b = u.valid ? u.code : UTF8_REPLACEMENT;
    switch (state_) {
    case State::Escape:
        state_ = b == '[' ? State::Csi : b == ']' ? State::Osc : State::Text;
        return;
    case State::Csi:
        // A character from 0x40 to 0x7E ends the sequence: in ESC [ 2 J the 2 is passed over and J
        // returns to text, with nothing put out.
        if (b >= 0x40 && b <= 0x7E) state_ = State::Text;
        return;
    case State::Osc:
        if (b == 7) state_ = State::Text;
        if (b == 27) state_ = State::OscEscape;
        return;
    case State::OscEscape:
        state_ = b == '\\' ? State::Text : State::Osc;
        return;
    case State::Text:
        break;
    }
    if (b >= 0x80) {
        std::optional<uint8_t> cp = u.valid ? cp437_from_unicode(b) : std::nullopt;
        out.push_back(char(cp ? *cp : '?'));
        return;
    }
    if (b == 27) {
        state_ = State::Escape;
        return;
    }
    if (b >= 0x20 && b < 0x7F) {
        out.push_back(char(b));
        return;
    }
    // The bell, backspace, tab and line ends pass; other control characters and DEL are dropped.
    if (b == '\n' || b == '\r' || b == 8 || b == 9 || b == 7) out.push_back(char(b));
}
