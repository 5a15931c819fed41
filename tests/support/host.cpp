/*
 * Host helpers that share no state, though running a child leaves SIGPIPE ignored for the whole
 * process. The child runner forks with three pipes, then one poll loop feeds the input and drains
 * both outputs together, so that neither side can block the other for good; the exit status is
 * collected once both outputs have ended. The file readers and writers report no error: an
 * unreadable file comes back as an empty string, which the processor time lookup turns into -1.
 */
#include "support/host.h"
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <poll.h>
#include <sstream>
#include <stdexcept>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

TempDir::TempDir() {
    char tmpl[] = "/tmp/glyphex-test-XXXXXX";
    // mkdtemp writes the chosen name over the X's, so the template has to be a writable array.
    if (!mkdtemp(tmpl)) throw std::runtime_error("mkdtemp failed");
    path = tmpl;
}

TempDir::~TempDir() {
    std::error_code ec;
    // The error_code overload keeps a failed removal from throwing out of a destructor.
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
    signal(SIGPIPE, SIG_IGN); // a child may end without reading all of its input
    int in[2], out[2], err[2];
    if (pipe(in) || pipe(out) || pipe(err)) throw std::runtime_error("pipe failed");
    pid_t pid = fork();
    if (pid == 0) {
        dup2(in[0], 0);
        dup2(out[1], 1);
        dup2(err[1], 2);
        // A child that kept in[1] open would hold its own input open and wait for an end that
        // cannot come.
        for (int fd : {in[0], in[1], out[0], out[1], err[0], err[1]}) close(fd);
        if (!cwd.empty() && chdir(cwd.c_str()) != 0) _exit(126);
        std::vector<char*> args;
        for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
        args.push_back(nullptr);
        // execv does not search the PATH, so argv[0] must be a path.
        execv(args[0], args.data());
        _exit(127);
    }
    // While this side held the write ends of out and err, their readers would see no end of file
    // and the loop below would not finish.
    close(in[0]);
    close(out[1]);
    close(err[1]);
    ChildResult result;
    std::size_t written = 0;
    int in_fd = in[1];
    // Without O_NONBLOCK a large write would wait for the child, which may itself wait for us
    // to read its output.
    fcntl(in_fd, F_SETFL, fcntl(in_fd, F_GETFL) | O_NONBLOCK);
    if (input.empty()) {
        close(in_fd);
        in_fd = -1;
    }
    int readers[2] = {out[0], err[0]};
    std::string* sinks[2] = {&result.out, &result.err};
    char buffer[65536];
    while (readers[0] >= 0 || readers[1] >= 0) {
        // poll skips entries with a negative descriptor, so a stream set to -1 can keep its place
        // here.
        pollfd fds[3] = {{readers[0], POLLIN, 0}, {readers[1], POLLIN, 0}, {in_fd, POLLOUT, 0}};
        if (::poll(fds, 3, -1) < 0) {
            if (errno == EINTR) continue;
            break;
        }
        for (int k = 0; k < 2; ++k) {
            if (readers[k] < 0 || !(fds[k].revents & (POLLIN | POLLHUP | POLLERR))) continue;
            ssize_t n = read(readers[k], buffer, sizeof buffer);
            if (n > 0) {
                sinks[k]->append(buffer, std::size_t(n));
            } else if (n == 0 || errno != EINTR) {
                close(readers[k]);
                readers[k] = -1;
            }
        }
        if (in_fd >= 0 && (fds[2].revents & (POLLOUT | POLLERR | POLLHUP))) {
            ssize_t n = write(in_fd, input.data() + written, input.size() - written);
            if (n > 0) written += std::size_t(n);
            // A full pipe (EAGAIN) keeps the rest for the next round; another error, such as EPIPE
            // from a child that stopped reading, drops it. Closing after the last byte gives the
            // child its end of input.
            if ((n < 0 && errno != EAGAIN && errno != EINTR) || written == input.size()) {
                close(in_fd);
                in_fd = -1;
            }
        }
    }
    if (in_fd >= 0) close(in_fd);
    int status = 0;
    waitpid(pid, &status, 0);
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return result;
}

long cpu_ticks(pid_t pid) {
    // The last parenthesis counts because the name may hold one too: in "7 (a) b) S 1" the text
    // from close + 2 starts at "S", field 3.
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

double seconds_since(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

void pause_ms(int ms) {
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

std::string find_in_path(const std::string& program) {
    const char* path = std::getenv("PATH");
    std::stringstream dirs(path ? path : "/usr/bin:/bin");
    std::string dir;
    while (std::getline(dirs, dir, ':')) {
        // An empty PATH entry means the current folder.
        std::string full = (dir.empty() ? "." : dir) + "/" + program;
        if (access(full.c_str(), X_OK) == 0) return full;
    }
    return "";
}

std::string bytes_of(std::initializer_list<int> codes) {
    std::string s;
    for (int c : codes) s += char(c);
    return s;
}

std::size_t count_of(const std::string& text, const std::string& part) {
    std::size_t n = 0;
    // Stepping by one counts overlapping matches: "aa" occurs twice in "aaa".
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++n;
    return n;
}

std::vector<std::string> text_rows(const std::string& text) {
    std::vector<std::string> rows;
    std::size_t start = 0;
    // A final newline adds no row, but blank lines inside count: "a \n\nb\n" gives "a", "" and
    // "b".
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        std::string row = text.substr(start, end - start);
        while (!row.empty() && row.back() == ' ') row.pop_back();
        rows.push_back(row);
        start = end + 1;
    }
    return rows;
}
