/*
 * Serves one call on a background thread. Without a stop, the caller's socket itself becomes the
 * command's input and output; with one, a socket pair sits between them and the thread relays and
 * counts the bytes. The wait status returns to the test through an atomic, which stays -1 until
 * the command has ended and been waited for.
 */
#include "support/program_board.h"
#include "support/test_bbs.h"
#include <algorithm>
#include <csignal>
#include <poll.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

ProgramBoard::ProgramBoard(const std::string& command, const std::string& folder,
                           std::size_t stop_after) {
    listener_ = listen_loopback(port_, 1);
    thread_ = std::thread([this, command, folder, stop_after] {
        int fd = accept(listener_, nullptr, nullptr);
        // Also the way out when the board is destroyed before a call came; the status then stays
        // -1.
        if (fd < 0) return;
        // With a stop, the program talks to the board, which passes its bytes on.
        int pair[2] = {-1, -1};
        if (stop_after > 0) socketpair(AF_UNIX, SOCK_STREAM, 0, pair);
        int program_end = stop_after > 0 ? pair[1] : fd;
        pid_t pid = fork();
        if (pid == 0) {
            dup2(program_end, 0);
            dup2(program_end, 1);
            if (chdir(folder.c_str()) != 0) _exit(126);
            execl("/bin/sh", "sh", "-c", command.c_str(), static_cast<char*>(nullptr));
            _exit(127);
        }
        if (stop_after > 0) {
            // With this copy closed, the program's exit shows as an end of file on pair[0].
            close(pair[1]);
            pass_until(fd, pair[0], stop_after);
            close(pair[0]);
            // The child has not been waited for yet, so its pid is still its own even if it has
            // already ended.
            kill(pid, SIGKILL);
        }
        close(fd);
        int status = -1;
        waitpid(pid, &status, 0);
        status_ = status;
    });
}

ProgramBoard::~ProgramBoard() {
    // The shutdown wakes a thread still blocked in accept. The join also waits for a command that
    // is still running.
    shutdown(listener_, SHUT_RDWR);
    close(listener_);
    thread_.join();
}

int ProgramBoard::wait_status(std::chrono::seconds limit) const {
    auto until = std::chrono::steady_clock::now() + limit;
    while (status_ == -1 && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    return status_;
}

std::string ProgramBoard::upload_then_slow_download(const std::string& file) {
    // The pace: 512 bytes at most, then a rest, until sz's output ends.
    return "/usr/bin/rz --zmodem 2>/dev/null; "
           "while c=$(dd bs=1 count=1 status=none) && [ -n \"$c\" ] && [ \"$c\" != g ]; do :; "
           "done; "
           "{ /usr/bin/sz --zmodem " +
           file +
           " 2>/dev/null; echo $? > sz.status; } | "
           "while dd bs=512 count=1 status=none of=chunk && [ -s chunk ]; do "
           "cat chunk 2>/dev/null || break; sleep 0.02; done";
}

// Bytes both ways between the caller and the program until limit bytes have gone to the
// caller (or either side ends).
void ProgramBoard::pass_until(int caller, int program, std::size_t limit) {
    std::size_t sent = 0;
    char buffer[16384];
    while (sent < limit) {
        pollfd p[2] = {{caller, POLLIN, 0}, {program, POLLIN, 0}};
        // Ten seconds without a byte from either side end the call too.
        if (poll(p, 2, 10000) <= 0) return;
        if (p[0].revents) {
            ssize_t n = read(caller, buffer, sizeof buffer);
            if (n <= 0 || write(program, buffer, std::size_t(n)) != n) return;
        }
        if (p[1].revents) {
            // The read is capped so that exactly limit bytes go out: with a limit of 1000 and 600
            // sent, it takes at most 400.
            ssize_t n = read(program, buffer, std::min(sizeof buffer, limit - sent));
            if (n <= 0 || write(caller, buffer, std::size_t(n)) != n) return;
            sent += std::size_t(n);
        }
    }
}
