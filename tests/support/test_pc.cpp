#include "support/test_pc.h"
#include "pc/dos.h"
#include "pc/keyboard_bios.h"
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <poll.h>
#include <sstream>
#include <stdexcept>
#include <sys/wait.h>
#include <unistd.h>

bool KeyQueueFrontend::feed(Pc& pc) {
    if (!keyboard_empty(pc)) return true;
    if (keys.empty()) return false;
    keyboard_push(pc, keys.front().ch, keys.front().scan);
    keys.pop_front();
    return true;
}

void KeyQueueFrontend::poll(Pc& pc, bool) {
    ++polls;
    if (feed(pc)) {
        empty_polls_in_a_row = 0;
        return;
    }
    if (++empty_polls_in_a_row > max_empty_polls) throw PowerOff{0};
}

void KeyQueueFrontend::wait_key(Pc& pc) {
    if (!feed(pc)) throw PowerOff{0};
}

int KeyQueueFrontend::run_child(Pc& pc, const std::vector<std::string>& argv) {
    children.push_back(argv);
    return run_child_on_console(pc, argv);
}

TestMachine::TestMachine() : g(pc) {
    pc.frontend = &fe;
}

void TestMachine::keys(std::initializer_list<const char*> names) {
    for (const char* n : names) {
        auto key = pc_key_from_name(n);
        if (!key) throw std::invalid_argument(std::string("unknown key name ") + n);
        fe.keys.push_back(*key);
    }
}

void TestMachine::type(const std::string& text) {
    for (char c : text) {
        auto key = c == '\n' ? pc_key_from_name("Enter") : pc_char_key(c);
        if (!key) throw std::invalid_argument("cannot type " + text);
        fe.keys.push_back(*key);
    }
}

std::string TestMachine::row_text(int row) const {
    std::string s;
    int cols = mode_columns(pc.video.mode);
    for (int c = 0; c < cols; ++c) s += char(pc.video.memory[(row * cols + c) * 2]);
    return s;
}

uint8_t TestMachine::char_at(int row, int col) const {
    return pc.video.memory[(row * mode_columns(pc.video.mode) + col) * 2];
}

uint8_t TestMachine::attr_at(int row, int col) const {
    return pc.video.memory[(row * mode_columns(pc.video.mode) + col) * 2 + 1];
}

TempDir::TempDir() {
    char tmpl[] = "/tmp/glyphex-test-XXXXXX";
    if (!mkdtemp(tmpl)) throw std::runtime_error("mkdtemp failed");
    path = tmpl;
}

TempDir::~TempDir() {
    std::error_code ec;
    std::filesystem::remove_all(path, ec);
}

std::string read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

void write_file(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary);
    out << bytes;
}

ChildResult run_program(const std::vector<std::string>& argv, const std::string& input,
                        const std::string& cwd) {
    int in[2], out[2], err[2];
    if (pipe(in) || pipe(out) || pipe(err)) throw std::runtime_error("pipe failed");
    pid_t pid = fork();
    if (pid == 0) {
        dup2(in[0], 0);
        dup2(out[1], 1);
        dup2(err[1], 2);
        for (int fd : {in[0], in[1], out[0], out[1], err[0], err[1]}) close(fd);
        if (!cwd.empty() && chdir(cwd.c_str()) != 0) _exit(126);
        std::vector<char*> args;
        for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
        args.push_back(nullptr);
        execv(args[0], args.data());
        _exit(127);
    }
    close(in[0]);
    close(out[1]);
    close(err[1]);
    ChildResult result;
    std::size_t written = 0;
    int in_fd = in[1];
    if (input.empty()) {
        close(in_fd);
        in_fd = -1;
    }
    fcntl(out[0], F_SETFL, O_NONBLOCK);
    fcntl(err[0], F_SETFL, O_NONBLOCK);
    bool out_open = true, err_open = true;
    while (out_open || err_open) {
        struct pollfd fds[3];
        int n = 0;
        if (out_open) fds[n++] = {out[0], POLLIN, 0};
        if (err_open) fds[n++] = {err[0], POLLIN, 0};
        if (in_fd >= 0) fds[n++] = {in_fd, POLLOUT, 0};
        ::poll(fds, nfds_t(n), 1000);
        char buffer[65536];
        for (int i = 0; i < n; ++i) {
            if (!fds[i].revents) continue;
            if (fds[i].fd == in_fd) {
                ssize_t w = write(in_fd, input.data() + written, input.size() - written);
                if (w > 0) written += std::size_t(w);
                if (w < 0 || written == input.size()) {
                    close(in_fd);
                    in_fd = -1;
                }
                continue;
            }
            ssize_t r = read(fds[i].fd, buffer, sizeof buffer);
            if (r > 0) {
                (fds[i].fd == out[0] ? result.out : result.err).append(buffer, std::size_t(r));
            } else if (r == 0 || errno != EAGAIN) {
                (fds[i].fd == out[0] ? out_open : err_open) = false;
            }
        }
    }
    if (in_fd >= 0) close(in_fd);
    close(out[0]);
    close(err[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
}

ChildResult run_glyphex_script(const TempDir& dir, const std::string& script,
                               const std::vector<std::string>& more) {
    write_file(dir.file("script.txt"), script);
    std::vector<std::string> argv = {GLYPHEX_BINARY, "--headless", "--script", "script.txt"};
    argv.insert(argv.end(), more.begin(), more.end());
    return run_program(argv, "", dir.path);
}

long cpu_ticks(pid_t pid) {
    std::string text = read_file("/proc/" + std::to_string(pid) + "/stat");
    // The fields after the command name, which is in parentheses: state is field 3, utime 14.
    std::size_t close = text.rfind(')');
    if (close == std::string::npos) return -1;
    std::istringstream fields(text.substr(close + 2));
    std::string f;
    long utime = 0, stime = 0;
    for (int i = 3; i <= 15 && fields >> f; ++i) {
        if (i == 14) utime = std::atol(f.c_str());
        if (i == 15) stime = std::atol(f.c_str());
    }
    return utime + stime;
}
