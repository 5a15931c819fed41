/*
 * Starts a program on a new pseudo-terminal and plays the terminal's side through the master
 * descriptor. Output is gathered in seen, which grows over successive waits, and is read only
 * while a wait runs. A descriptor or pid of -1 means closed or already waited for, which lets the
 * closing and killing calls be repeated; a failed setup leaves one of them at -1.
 */
#include "support/pty_program.h"
#include "support/host.h"
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

PtyProgram::PtyProgram(const std::string& dir, const std::vector<std::string>& argv,
                       const Options& options) {
    if (argv.empty()) return;
    // Close-on-exec keeps the program from inheriting the master, which would hold the terminal
    // open after this side closes it.
    master_ = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (master_ < 0) return;
    if (grantpt(master_) != 0 || unlockpt(master_) != 0) {
        close_master();
        return;
    }
    const std::string slave = ptsname(master_);
    winsize size = options.size;
    ioctl(master_, TIOCSWINSZ, &size);
    // All the child needs is made before the fork: after it, only calls that allocate nothing.
    std::vector<std::string> words = argv;
    std::vector<char*> args;
    // The pointers lead into words, which must stay unchanged until the exec.
    for (std::string& w : words) args.push_back(w.data());
    args.push_back(nullptr);
    std::string term = "TERM=" + options.term, lang = "LANG=C.UTF-8";
    char* env[] = {term.data(), lang.data(), nullptr};
    const int open_flags = O_RDWR | (options.controlling ? 0 : O_NOCTTY);
    pid_ = fork();
    if (pid_ == 0) {
        // Only a session leader without a terminal can take one as its controlling terminal, so
        // this precedes the open and TIOCSCTTY.
        setsid();
        int s = open(slave.c_str(), open_flags);
        if (s < 0 || chdir(dir.c_str()) != 0) _exit(126);
        if (options.controlling) ioctl(s, TIOCSCTTY, 0);
        dup2(s, 0);
        dup2(s, 1);
        int err = open("err.txt", O_WRONLY | O_CREAT | O_TRUNC, 0600);
        dup2(err, 2);
        // A pending alarm survives the exec, so it runs on in the program.
        if (options.alarm_seconds > 0) alarm(options.alarm_seconds);
        execve(args[0], args.data(), env);
        _exit(127);
    }
}

PtyProgram::~PtyProgram() {
    kill_now();
    close_master();
}

bool PtyProgram::wait_for(const std::function<bool(const std::string&)>& check,
                          std::chrono::milliseconds timeout) {
    const auto end = Clock::now() + timeout;
    // The check runs first on what was gathered before, so a wait may succeed without reading.
    while (!check(seen)) {
        if (master_ < 0 || Clock::now() >= end) return false;
        pollfd p{master_, POLLIN, 0};
        // Short polls let the loop look at the deadline about every 100 ms while the program is
        // silent.
        if (poll(&p, 1, 100) <= 0) continue;
        char buffer[65536];
        ssize_t n = read(master_, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        // The terminal is closed on the other side (Linux reports EIO), so what has been gathered
        // decides.
        if (n <= 0) return check(seen);
        seen.append(buffer, std::size_t(n));
    }
    return true;
}

bool PtyProgram::send(const std::string& bytes) const {
    std::size_t done = 0;
    while (master_ >= 0 && done < bytes.size()) {
        ssize_t n = write(master_, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        done += std::size_t(n);
    }
    return done == bytes.size();
}

void PtyProgram::close_master() {
    if (master_ >= 0) close(master_);
    master_ = -1;
}

int PtyProgram::wait_exit(std::chrono::milliseconds timeout) {
    if (pid_ <= 0) return -1;
    const auto end = Clock::now() + timeout;
    for (;;) {
        int status = 0;
        pid_t r = waitpid(pid_, &status, WNOHANG);
        if (r == pid_) {
            // The status is handed out once: a later call finds no pid and returns -1.
            pid_ = -1;
            return status;
        }
        if (r < 0 && errno != EINTR) {
            pid_ = -1; // not ours to wait for any more
            return -1;
        }
        if (Clock::now() >= end) return -1;
        pause_ms(20);
    }
}

void PtyProgram::kill_now() {
    if (pid_ <= 0) return;
    kill(pid_, SIGKILL);
    // Waiting leaves no zombie, and clearing the pid afterwards keeps a later kill from reaching a
    // process that reuses it.
    waitpid(pid_, nullptr, 0);
    pid_ = -1;
}
