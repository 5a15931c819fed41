/*
 * Asks the terminal about its graphics and pixel sizes with escape sequences and picks the answers
 * out of standard input. Bytes collect in pending_, and take() removes one byte or sequence at a
 * time from its front, either noting an answer or handing the bytes on in their order. The wait
 * ends with the device attributes, the deadline or the end of the input; a cell size still missing
 * is then worked out from the window size.
 */
#include "frontends/tty/terminal_query.h"
#include "frontends/tty/host_terminal.h"
#include <cerrno>
#include <cstdint>
#include <ctime>
#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>
#include <vector>

namespace {
// Longer sequences are no answer to these queries: they are handed on as they are.
constexpr std::size_t MAX_CSI = 64;
constexpr std::size_t MAX_APC = 1024;

int64_t now_ms() {
    timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return int64_t(t.tv_sec) * 1000 + t.tv_nsec / 1000000;
}

// An empty field counts as 0, so "6;;9" gives 6, 0, 9. A digit is added only while the value is
// below 100000, which keeps it at 999999 or less and clear of overflow.
std::vector<int> numbers(const std::string& params) {
    std::vector<int> out(1, 0);
    for (char c : params) {
        if (c == ';')
            out.push_back(0);
        else if (c >= '0' && c <= '9' && out.back() < 100000)
            out.back() = out.back() * 10 + (c - '0');
    }
    return out;
}
} // namespace

std::string terminal_queries() {
    return "\x1b_Gi=" + std::to_string(KITTY_QUERY_ID) +
           ",s=1,v=1,a=q,t=d,f=24;AAAA\x1b\\"
           "\x1b[16t\x1b[14t\x1b[c";
}

// Needs at least one byte in pending_, which feed() checks before each call. On false nothing has
// been removed, so the next piece of input completes the sequence.
bool AnswerReader::take(std::string& rest) {
    const std::string& p = pending_;
    if (p[0] != '\x1b') {
        rest += p[0];
        pending_.erase(0, 1);
        return true;
    }
    if (p.size() < 2) return false;
    if (p[1] == '[') {
        std::size_t i = 2;
        while (i < p.size() && uint8_t(p[i]) >= 0x20 && uint8_t(p[i]) <= 0x3F) ++i;
        if (i == p.size()) {
            if (p.size() <= MAX_CSI) return false;
            rest += p;
            pending_.clear();
            return true;
        }
        char final = p[i];
        std::string params = p.substr(2, i - 2);
        bool answer = false;
        if (final == 'c' && !params.empty() && params[0] == '?') {
            answer = true;
            answers_.answered = true;
            std::vector<int> n = numbers(params.substr(1));
            // "?62;4" gives 62 and 4. The first number is the terminal's class and not a feature,
            // so the search starts at the second.
            for (std::size_t k = 1; k < n.size(); ++k)
                if (n[k] == 4) answers_.sixel = true;
        } else if (final == 't' && !params.empty() && params[0] >= '0' && params[0] <= '9') {
            std::vector<int> n = numbers(params);
            // The height comes before the width: "6;18;9" is a cell 18 pixels high and 9 wide.
            if (n.size() == 3 && n[0] == 6) {
                answer = true;
                answers_.cell_height = n[1];
                answers_.cell_width = n[2];
            } else if (n.size() == 3 && n[0] == 4) {
                answer = true;
                answers_.area_height = n[1];
                answers_.area_width = n[2];
            }
        }
        if (!answer) rest += p.substr(0, i + 1);
        pending_.erase(0, i + 1);
        return true;
    }
    if (p[1] == '_') {
        // An application program command up to ST (ESC \) or BEL: the kitty answer is
        // "G i=31;OK" (or an error for the same id).
        std::size_t end = p.find("\x1b\\", 2), bel = p.find('\x07', 2);
        // npos is the largest size_t, so the minimum is the terminator that comes first, and npos
        // only when neither has arrived.
        std::size_t stop = std::min(end, bel);
        if (stop == std::string::npos) {
            if (p.size() <= MAX_APC) return false;
            rest += p;
            pending_.clear();
            return true;
        }
        std::string body = p.substr(2, stop - 2);
        std::string id = "i=" + std::to_string(KITTY_QUERY_ID);
        if (body.size() > 1 && body[0] == 'G' && body.find(id) != std::string::npos &&
            body.find(";OK") != std::string::npos)
            answers_.kitty = true;
        // A finished string leaves the input whatever it says, an error answer included. ST is two
        // bytes long, BEL one.
        pending_.erase(0, stop + (stop == end ? 2 : 1));
        return true;
    }
    rest += p[0]; // an Esc of a key: handed on, the next byte read afresh
    pending_.erase(0, 1);
    return true;
}

void AnswerReader::feed(const char* data, std::size_t size, std::string& rest) {
    pending_.append(data, size);
    while (!pending_.empty() && take(rest)) {
    }
}

void AnswerReader::finish(std::string& rest) {
    rest += pending_;
    pending_.clear();
}

TerminalAnswers query_terminal(int wait_ms, std::string& typed) {
    AnswerReader reader;
    host_terminal_write(terminal_queries());
    int64_t deadline = now_ms() + wait_ms;
    for (;;) {
        int64_t left = deadline - now_ms();
        if (left <= 0 || reader.answers().answered) break;
        // Part of the queries may still wait for the terminal to take it, so each round flushes
        // and poll() also watches for room to write. A descriptor of -1 is one that poll()
        // ignores.
        bool kept_back = host_terminal_flush() > 0;
        pollfd fds[2] = {{STDIN_FILENO, POLLIN, 0}, {kept_back ? STDOUT_FILENO : -1, POLLOUT, 0}};
        int n = poll(fds, 2, int(left));
        if (n < 0 && errno != EINTR) break;
        if (n <= 0 || !(fds[0].revents & (POLLIN | POLLHUP | POLLERR))) continue;
        char buffer[1024];
        ssize_t got = read(STDIN_FILENO, buffer, sizeof buffer);
        if (got > 0)
            reader.feed(buffer, std::size_t(got), typed);
        else if (got == 0 || (errno != EINTR && errno != EAGAIN))
            break; // the input ended: the front end finds that out itself
    }
    // An Esc pressed just before the wait ran out may still be held as the start of a sequence;
    // without this the key would be lost.
    reader.finish(typed);
    TerminalAnswers answers = reader.answers();
    // A terminal that did not say its cell size may have put it in the window size.
    struct winsize ws {};
    if (answers.cell_width <= 0 && ioctl(STDOUT_FILENO, TIOCGWINSZ, &ws) == 0 && ws.ws_col > 0 &&
        ws.ws_row > 0 && ws.ws_xpixel > 0 && ws.ws_ypixel > 0) {
        answers.cell_width = ws.ws_xpixel / ws.ws_col;
        answers.cell_height = ws.ws_ypixel / ws.ws_row;
    }
    if (answers.cell_width <= 0 && answers.area_width > 0 &&
        ioctl(STDOUT_FILENO, TIOCGWINSZ, &ws) == 0 && ws.ws_col > 0 && ws.ws_row > 0) {
        // The last resort divides the reported text area by the window's cells: 1280 pixels over
        // 80 columns make 16, any fraction dropped.
        answers.cell_width = answers.area_width / ws.ws_col;
        answers.cell_height = answers.area_height / ws.ws_row;
    }
    return answers;
}
