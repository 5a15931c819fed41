// Running the real fliptx binary in tests: piped standard streams, a temporary folder, and
// the conversion rules written out once for the expectations.
#pragma once

#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <poll.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "atascii/tables.h"

namespace fliptx_test {

struct RunResult {
    int status = -1; // exit status, or 128 + signal number
    std::string out;
    std::string err;
};

// Runs fliptx with `args`, `input` on its standard input, in the folder `cwd` when given.
inline RunResult run_fliptx(const std::vector<std::string>& args, const std::string& input,
                            const std::string& cwd = "") {
    signal(SIGPIPE, SIG_IGN); // fliptx may end without reading all of its input
    int to_child[2], from_out[2], from_err[2];
    RunResult r;
    if (pipe(to_child) != 0 || pipe(from_out) != 0 || pipe(from_err) != 0) return r;
    const pid_t pid = fork();
    if (pid == 0) {
        dup2(to_child[0], 0);
        dup2(from_out[1], 1);
        dup2(from_err[1], 2);
        for (int fd :
             {to_child[0], to_child[1], from_out[0], from_out[1], from_err[0], from_err[1]})
            close(fd);
        if (!cwd.empty() && chdir(cwd.c_str()) != 0) _exit(126);
        std::vector<char*> argv;
        argv.push_back(const_cast<char*>(FLIPTX_BINARY));
        for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        execv(FLIPTX_BINARY, argv.data());
        _exit(127);
    }
    close(to_child[0]);
    close(from_out[1]);
    close(from_err[1]);

    size_t written = 0;
    int in_fd = to_child[1];
    // Without O_NONBLOCK a large write would wait for the child, which may itself wait for us
    // to read its output.
    fcntl(in_fd, F_SETFL, fcntl(in_fd, F_GETFL) | O_NONBLOCK);
    if (input.empty()) {
        close(in_fd);
        in_fd = -1;
    }
    int* readers[2] = {&from_out[0], &from_err[0]};
    std::string* sinks[2] = {&r.out, &r.err};
    char buf[65536];
    while (from_out[0] >= 0 || from_err[0] >= 0) {
        pollfd fds[3] = {{from_out[0], POLLIN, 0}, {from_err[0], POLLIN, 0}, {in_fd, POLLOUT, 0}};
        if (poll(fds, 3, -1) < 0) {
            if (errno == EINTR) continue;
            break;
        }
        for (int k = 0; k < 2; ++k) {
            if (*readers[k] < 0 || !(fds[k].revents & (POLLIN | POLLHUP | POLLERR))) continue;
            const ssize_t n = read(*readers[k], buf, sizeof buf);
            if (n > 0) {
                sinks[k]->append(buf, static_cast<size_t>(n));
            } else {
                close(*readers[k]);
                *readers[k] = -1;
            }
        }
        if (in_fd >= 0 && (fds[2].revents & (POLLOUT | POLLERR | POLLHUP))) {
            const ssize_t n = write(in_fd, input.data() + written, input.size() - written);
            if (n > 0) written += static_cast<size_t>(n);
            if ((n < 0 && errno != EAGAIN && errno != EINTR) || written == input.size()) {
                close(in_fd);
                in_fd = -1;
            }
        }
    }
    if (in_fd >= 0) close(in_fd);
    for (int* fd : readers)
        if (*fd >= 0) close(*fd);
    int ws = 0;
    waitpid(pid, &ws, 0);
    r.status = WIFEXITED(ws) ? WEXITSTATUS(ws) : 128 + WTERMSIG(ws);
    return r;
}

// A fresh folder under the system's temporary folder, removed with everything in it.
class TempDir {
  public:
    TempDir() {
        std::string pattern = (std::filesystem::temp_directory_path() / "fliptx.XXXXXX").string();
        if (mkdtemp(pattern.data()) != nullptr) path_ = pattern;
    }
    ~TempDir() {
        std::error_code ec;
        if (!path_.empty()) std::filesystem::remove_all(path_, ec);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::string& path() const { return path_; }
    std::string file(const std::string& name) const { return path_ + "/" + name; }

  private:
    std::string path_;
};

inline void write_file(const std::string& path, const std::string& data) {
    std::ofstream(path, std::ios::binary)
        .write(data.data(), static_cast<std::streamsize>(data.size()));
}

inline std::string read_file(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
}

inline bool exists(const std::string& path) {
    return std::filesystem::exists(path);
}

inline std::string bytes(std::initializer_list<unsigned> values) {
    std::string s;
    for (unsigned v : values) s.push_back(static_cast<char>(v));
    return s;
}

inline std::string all_256_bytes() {
    std::string s;
    for (unsigned b = 0; b < 256; ++b) s.push_back(static_cast<char>(b));
    return s;
}

// The conversion rules, byte by byte, as the expectation of every conversion test.
inline std::string expected_to_ascii(const std::string& in, bool all) {
    std::string out;
    for (unsigned char b : in) {
        if (b == 0x9B) {
            out += "\r\n";
        } else {
            out.push_back(static_cast<char>(all ? to_ascii(b & 0x7Fu) : b));
        }
    }
    return out;
}

inline std::string expected_to_atascii(const std::string& in, bool all) {
    std::string out;
    for (unsigned char b : in) {
        if (b == 0x0A) continue;
        if (b == 0x0D)
            out.push_back(static_cast<char>(0x9B));
        else
            out.push_back(static_cast<char>(all ? to_atascii(b) : b));
    }
    return out;
}

} // namespace fliptx_test
