/*
 * Runs shell commands in a private tmux server and reads back what its pane shows, so that tests
 * can drive a terminal program by keys and screen text. The constructor starts the server under a
 * socket name that every later tmux call passes with -L. Keys go out through send-keys, and text
 * comes back through capture-pane and display-message, decoded to one char32_t per character.
 * Since the program reacts in its own time, the wait functions repeat a check until it holds. The
 * destructor stops the server and then the program.
 */
#include "frontends/tty_session.h"
#include "fonts/utf8.h"
#include "frontends/sdl_xlib.h"
#include <csignal>
#include <fstream>
#include <sstream>
#include <thread>
#include <unistd.h>

using namespace std::chrono_literals;

// The lead byte gives the length and the first bits, and each following byte adds six: E2 99 A5
// goes 0x2, 0x99, 0x2665. A sequence cut off by the end of the string yields the bits it has.
std::u32string from_utf8(const std::string& s) {
    std::u32string out;
    for (std::size_t i = 0; i < s.size();) {
        unsigned char b = s[i];
        int n = b < 0x80 ? 1 : b < 0xE0 ? 2 : b < 0xF0 ? 3 : 4;
        char32_t c = n == 1 ? b : n == 2 ? b & 0x1F : n == 3 ? b & 0x0F : b & 0x07;
        for (int j = 1; j < n && i + j < s.size(); ++j) c = (c << 6) | (s[i + j] & 0x3F);
        out += c;
        i += std::size_t(n);
    }
    return out;
}

std::string utf8(const std::u32string& s) {
    std::string out;
    for (char32_t c : s) append_utf8(c, out);
    return out;
}

// A quote inside closes the string, adds an escaped quote and opens it again: it's becomes
// 'it'\''s'.
std::string shell_quote(const std::string& s) {
    std::string q = "'";
    for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}

Tmux::Tmux(const std::string& command, int width, int height) {
    static int sessions = 0;
    // The process id keeps test programs running side by side apart, the counter the sessions
    // within one.
    socket_ = "glyphex-tty-" + std::to_string(getpid()) + "-" + std::to_string(++sessions);
    if (tmux_path().empty()) {
        why_ = "tmux is not installed (tools/deps.sh test installs it)";
        return;
    }
    // With /dev/null as its configuration, the server ignores the user's own tmux settings and key
    // bindings.
    ChildResult r = tmux({"-f", "/dev/null", "new-session", "-d", "-x", std::to_string(width), "-y",
                          std::to_string(height), command});
    started_ = r.status == 0;
    if (!started_) why_ = "tmux did not start its server: " + r.err;
}

namespace {
// Running and not a zombie waiting to be reaped.
// A glyphex process that has not ended (a zombie has).
bool alive(pid_t pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    if (!std::getline(stat, line)) return false;
    std::size_t paren = line.rfind(')');
    // The state letter stands two places after the last ')', as S does in "123 (glyphex) S". The
    // name is compared too, because the id may belong to another program by now.
    return line.rfind(std::to_string(pid) + " (glyphex)", 0) == 0 && paren + 2 < line.size() &&
           line[paren + 2] != 'Z' && line[paren + 2] != 'X';
}
} // namespace

Tmux::~Tmux() {
    if (tmux_path().empty()) return;
    // A program that outlives the hangup of its pane is killed, so that no test leaves one
    // running behind it.
    // (The pane may be gone already: then the program it ran last.)
    pid_t program = started_ ? glyphex_pid() : 0;
    if (program <= 0) program = last_program_;
    // The process id has to be asked for before this, as the server answers that query.
    tmux({"kill-server"});
    if (program <= 0) return;
    auto end = std::chrono::steady_clock::now() + 10s;
    while (alive(program) && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(20ms);
    if (alive(program)) kill(program, SIGKILL);
}

ChildResult Tmux::tmux(std::vector<std::string> args) const {
    args.insert(args.begin(), {"/usr/bin/env", "LC_ALL=C.UTF-8", tmux_path(), "-L", socket_});
    return run_program(args, "");
}

const std::string& Tmux::tmux_path() {
    static const std::string path = find_in_path("tmux");
    return path;
}

void Tmux::keys(std::initializer_list<std::string> names) const {
    for (const std::string& k : names) send(k);
}

void Tmux::send(const std::string& k) const {
    if (k.rfind("hex:", 0) == 0) {
        // send-keys -H takes each byte as an argument of its own.
        std::vector<std::string> args = {"send-keys", "-H"};
        std::istringstream bytes(k.substr(4));
        for (std::string byte; bytes >> byte;) args.push_back(byte);
        tmux(args);
    } else
        tmux({"send-keys", k});
    // A lone Esc is told from the start of a sequence by a pause after it.
    std::this_thread::sleep_for(k.find("Escape") != std::string::npos ? 150ms : 60ms);
}

std::vector<std::u32string> Tmux::screen(bool colors) const {
    std::vector<std::string> args = {"capture-pane", "-p"};
    if (colors) args.push_back("-e");
    std::stringstream text(tmux(args).out);
    std::vector<std::u32string> rows;
    std::string line;
    while (std::getline(text, line)) rows.push_back(from_utf8(line));
    return rows;
}

// Each call captures the pane anew, so two calls may see different pictures. A row below the
// captured ones is empty.
std::u32string Tmux::row(int r) const {
    auto rows = screen();
    return r < int(rows.size()) ? rows[std::size_t(r)] : U"";
}

std::string Tmux::show(const std::string& format) const {
    std::string s = tmux({"display-message", "-p", format}).out;
    while (!s.empty() && s.back() == '\n') s.pop_back();
    return s;
}

bool Tmux::wait_for(const std::function<bool()>& check, std::chrono::milliseconds timeout) {
    auto end = std::chrono::steady_clock::now() + timeout;
    while (std::chrono::steady_clock::now() < end) {
        if (check()) return true;
        std::this_thread::sleep_for(30ms);
    }
    // One last look, for a change that came during the final sleep.
    return check();
}

bool Tmux::wait_text(const std::u32string& text, std::chrono::milliseconds timeout) {
    return wait_for(
        [&] {
            for (const std::u32string& r : screen())
                if (r.find(text) != std::u32string::npos) return true;
            return false;
        },
        timeout);
}

// Takes the first child of the pane's shell, whatever its name; alive() checks the name before
// anything is killed.
pid_t Tmux::glyphex_pid() const {
    std::string shell = show("#{pane_pid}");
    std::ifstream children("/proc/" + shell + "/task/" + shell + "/children");
    pid_t pid = 0;
    children >> pid;
    if (pid > 0) last_program_ = pid;
    return pid;
}

std::string glyphex_command(const TempDir& dir, const std::string& env, const std::string& args) {
    // env and args go in unquoted, so the shell splits them into words. The final sleep keeps the
    // pane open for reading the exit status.
    return "cd " + shell_quote(dir.path) + " && ulimit -c 0 && stty -a > before.txt; env " + env +
           " " + shell_quote(GLYPHEX_BINARY) + " --frontend tty " + args +
           "; echo \"EXIT=$?\"; stty -a > after.txt; sleep 60";
}

bool menu_shown(const Tmux& t) {
    auto rows = t.screen();
    return rows.size() > 24 && rows[14].find(U"Select->") != std::u32string::npos &&
           rows[24].find(U"GLYPHEX Menu") == 0;
}

std::u32string atari_row(const std::u32string& pane_row) {
    std::u32string out;
    // Gives 40 characters from 80 columns, with spaces where the captured row is shorter.
    for (std::size_t c = 0; c < 80; c += 2) out += c < pane_row.size() ? pane_row[c] : U' ';
    return out;
}
