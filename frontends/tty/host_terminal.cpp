#include "frontends/tty/host_terminal.h"
#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

namespace {
// CAN first: it ends any escape sequence that a signal cut short, so the rest is read afresh.
// Bracketed paste is on while the terminal is taken, so that pasted text is told from typed.
// xterm is asked to send Alt (Meta) keys as Esc and the key (mode 1036) rather than setting the
// top bit, which in UTF-8 cannot be told from a typed character; the mode it had is saved
// first and brought back. Terminals without the mode ignore both.
constexpr char ENTER_SEQUENCE[] = "\x1b[?1049h\x1b[?1036s\x1b[?1036h\x1b[H\x1b[2J\x1b[?2004h";
constexpr char LEAVE_SEQUENCE[] = "\x18\x1b[0m\x1b[?25h\x1b[?2004l\x1b[?1036r\x1b[?1049l";
// Save the title on the terminal's stack, and bring it back.
constexpr char TITLE_PUSH[] = "\x1b[22;2t";
constexpr char TITLE_POP[] = "\x1b[23;2t";

// Signals that ask the process to end: the program is told at its next turn and ends the way
// its own exit does, files closed (a second one, when the first was not taken, ends it at
// once). Fatal signals end it at once. Either gives the terminal back and then takes the
// action the signal had before (the default, or a handler installed before ours).
constexpr int ASKING_SIGNALS[] = {SIGTERM, SIGHUP,  SIGINT,  SIGQUIT, SIGPIPE,
                                  SIGALRM, SIGUSR1, SIGUSR2, SIGXCPU};
constexpr int FATAL_SIGNALS[] = {SIGSEGV, SIGBUS,  SIGFPE, SIGILL,
                                 SIGABRT, SIGTRAP, SIGSYS, SIGXFSZ};
constexpr int MAX_SIGNAL = 65;
// How long the sequences that take and give back the terminal wait for one that does not read.
constexpr int LEAVE_WAIT_MS = 1000;

struct termios saved_modes;
struct termios raw_modes;
// 0 given back, 1 raw mode on the main screen, 2 raw mode on the alternate screen.
enum : int { RELEASED = 0, RAW_MAIN = 1, TAKEN = 2 };
volatile sig_atomic_t taken = RELEASED;
volatile sig_atomic_t redraw = 0;
volatile sig_atomic_t asked_to_end = 0; // the signal that asked, 0 when none did
volatile sig_atomic_t title_pushed = 0;
bool handlers_installed = false;
int wake_pipe[2] = {-1, -1};
struct sigaction previous_action[MAX_SIGNAL];

// Written after a CAN (which ends a sequence cut short) before the leave sequence.
char leave_prefix[256];
volatile sig_atomic_t leave_prefix_size = 0;

// Flags of standard output before it was made non-blocking, -1 while it is not.
volatile sig_atomic_t saved_out_flags = -1;
// Pictures the terminal has not taken yet (only while it is taken).
std::string pending;

// Write all of data, waiting for the terminal at most wait_ms in all (-1: as long as it takes);
// what it has not taken by then is dropped. Safe in a signal handler.
void write_all(const char* data, std::size_t size, int wait_ms) {
    while (size > 0) {
        ssize_t n = write(STDOUT_FILENO, data, size);
        if (n < 0) {
            if (errno == EINTR) continue;
            if (errno == EAGAIN) {
                pollfd out{STDOUT_FILENO, POLLOUT, 0};
                int r = poll(&out, 1, wait_ms);
                if (r == 0) return; // a terminal that does not read: give up
                continue;
            }
            return; // the terminal is gone
        }
        data += n;
        size -= std::size_t(n);
    }
}

// Writes to the terminal do not wait while it is taken: a terminal that stops reading keeps
// the pictures back, never the program.
void set_nonblocking() {
    if (saved_out_flags >= 0) return;
    int flags = fcntl(STDOUT_FILENO, F_GETFL);
    if (flags < 0) return;
    saved_out_flags = flags;
    fcntl(STDOUT_FILENO, F_SETFL, flags | O_NONBLOCK);
}
void set_blocking_again() {
    if (saved_out_flags < 0) return;
    fcntl(STDOUT_FILENO, F_SETFL, int(saved_out_flags));
    saved_out_flags = -1;
}

// Both of these are safe in a signal handler: write and tcsetattr only.
void give_back() {
    int was = taken;
    if (was == RELEASED) return;
    taken = RELEASED;
    if (was == TAKEN && leave_prefix_size > 0) {
        write_all("\x18", 1, LEAVE_WAIT_MS);
        write_all(leave_prefix, std::size_t(leave_prefix_size), LEAVE_WAIT_MS);
    }
    if (was == TAKEN) write_all(LEAVE_SEQUENCE, sizeof LEAVE_SEQUENCE - 1, LEAVE_WAIT_MS);
    if (title_pushed) {
        title_pushed = 0;
        write_all(TITLE_POP, sizeof TITLE_POP - 1, LEAVE_WAIT_MS);
    }
    set_blocking_again();
    tcsetattr(STDIN_FILENO, TCSADRAIN, &saved_modes);
}
void take_again() {
    if (taken == TAKEN) return;
    tcsetattr(STDIN_FILENO, TCSADRAIN, &raw_modes);
    set_nonblocking();
    write_all(ENTER_SEQUENCE, sizeof ENTER_SEQUENCE - 1, LEAVE_WAIT_MS);
    taken = TAKEN;
}
void raw_on_main_screen() {
    if (taken == TAKEN) give_back();
    tcsetattr(STDIN_FILENO, TCSADRAIN, &raw_modes);
    taken = RAW_MAIN;
}

void wake() {
    int saved = errno;
    if (wake_pipe[1] >= 0) {
        char byte = 1;
        (void)!write(wake_pipe[1], &byte, 1);
    }
    errno = saved;
}

void on_ending_signal(int sig) {
    give_back();
    sigaction(sig, &previous_action[sig], nullptr);
    raise(sig); // delivered when this handler returns, with the disposition it had before
}

void on_asking_signal(int sig) {
    if (asked_to_end) {
        on_ending_signal(sig);
        return;
    }
    asked_to_end = sig;
    wake();
}

void on_resize(int) {
    redraw = 1;
    wake();
}

void on_stop(int) {
    int saved = errno;
    int was = taken;
    give_back();
    struct sigaction dfl {};
    dfl.sa_handler = SIG_DFL;
    sigemptyset(&dfl.sa_mask);
    struct sigaction ours;
    sigaction(SIGTSTP, &dfl, &ours);
    sigset_t unblock;
    sigemptyset(&unblock);
    sigaddset(&unblock, SIGTSTP);
    sigprocmask(SIG_UNBLOCK, &unblock, nullptr);
    raise(SIGTSTP); // stops here until continued
    sigprocmask(SIG_BLOCK, &unblock, nullptr);
    sigaction(SIGTSTP, &ours, nullptr);
    if (was == TAKEN) {
        take_again();
        redraw = 1;
        wake();
    } else if (was == RAW_MAIN) {
        raw_on_main_screen();
    }
    errno = saved;
}

void on_continue(int) {
    int saved = errno;
    // Stopped by a signal we could not see: the shell may have changed the modes meanwhile.
    if (taken != RELEASED) tcsetattr(STDIN_FILENO, TCSADRAIN, &raw_modes);
    if (taken == TAKEN) {
        write_all(ENTER_SEQUENCE, sizeof ENTER_SEQUENCE - 1, LEAVE_WAIT_MS);
        redraw = 1;
        wake();
    }
    errno = saved;
}

void install(int sig, void (*handler)(int)) {
    struct sigaction now {};
    sigaction(sig, nullptr, &now);
    if (now.sa_handler == SIG_IGN) return; // ignored by whoever started us (nohup): leave it
    struct sigaction act {};
    act.sa_handler = handler;
    sigemptyset(&act.sa_mask);
    act.sa_flags = SA_RESTART;
    sigaction(sig, &act, &previous_action[sig]);
}

void install_handlers() {
    if (handlers_installed) return;
    handlers_installed = true;
    for (int sig : ASKING_SIGNALS) install(sig, on_asking_signal);
    for (int sig : FATAL_SIGNALS) install(sig, on_ending_signal);
    install(SIGWINCH, on_resize);
    install(SIGTSTP, on_stop);
    install(SIGCONT, on_continue);
    std::atexit(give_back); // an exit() that skips the destructors
}
} // namespace

bool host_terminal_take(std::string& why_not) {
    if (!isatty(STDIN_FILENO) || !isatty(STDOUT_FILENO)) {
        why_not = "standard input and output are not a terminal";
        return false;
    }
    if (tcgetattr(STDIN_FILENO, &saved_modes) != 0) {
        why_not = std::string("cannot read the terminal's modes: ") + std::strerror(errno);
        return false;
    }
    if (wake_pipe[0] < 0 && pipe2(wake_pipe, O_CLOEXEC | O_NONBLOCK) != 0) {
        why_not = std::string("cannot make a pipe: ") + std::strerror(errno);
        return false;
    }
    raw_modes = saved_modes;
    // Every key reaches the program as bytes: no echo, no line editing, no signals from
    // Ctrl-C, Ctrl-Z or Ctrl-\, no flow control from Ctrl-S and Ctrl-Q, no CR/NL changes.
    raw_modes.c_iflag &=
        ~tcflag_t(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON | IXOFF);
    raw_modes.c_oflag &= ~tcflag_t(OPOST);
    raw_modes.c_lflag &= ~tcflag_t(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
    raw_modes.c_cflag &= ~tcflag_t(CSIZE | PARENB);
    raw_modes.c_cflag |= CS8;
    raw_modes.c_cc[VMIN] = 1;
    raw_modes.c_cc[VTIME] = 0;
    install_handlers();
    take_again();
    return true;
}

void host_terminal_release() {
    pending.clear(); // the leave sequence begins with CAN, which ends a sequence cut short
    give_back();
}

void host_terminal_retake() {
    take_again();
    redraw = 1;
}

void host_terminal_raw_on_main_screen() {
    raw_on_main_screen();
}

bool host_terminal_taken() {
    return taken == TAKEN;
}

TerminalSize host_terminal_size() {
    struct winsize ws {};
    if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &ws) != 0 || ws.ws_col == 0 || ws.ws_row == 0)
        return {80, 25}; // a terminal that does not say: assume it fits
    return {ws.ws_col, ws.ws_row};
}

int host_terminal_signal_asking_to_end() {
    return asked_to_end;
}

int host_terminal_wake_fd() {
    return wake_pipe[0];
}

bool host_terminal_take_redraw() {
    char buffer[64];
    while (read(wake_pipe[0], buffer, sizeof buffer) > 0) {
    }
    bool r = redraw;
    redraw = 0;
    return r;
}

int host_terminal_backlog() {
    int queued = 0;
    if (ioctl(STDOUT_FILENO, TIOCOUTQ, &queued) != 0) queued = 0;
    return int(pending.size()) + queued;
}

std::size_t host_terminal_flush() {
    while (!pending.empty()) {
        ssize_t n = write(STDOUT_FILENO, pending.data(), pending.size());
        if (n < 0) {
            if (errno == EINTR) continue;
            if (errno != EAGAIN) pending.clear(); // the terminal is gone
            break;
        }
        pending.erase(0, std::size_t(n));
    }
    return pending.size();
}

void host_terminal_set_title(const std::string& text) {
    std::string out;
    if (!title_pushed) {
        out += TITLE_PUSH;
        title_pushed = 1;
    }
    out += "\x1b]2;";
    for (char c : text)
        if (static_cast<unsigned char>(c) >= 0x20 && c != 0x7F) out += c;
    out += "\x07";
    host_terminal_write(out);
}

void host_terminal_set_leave_prefix(const std::string& bytes) {
    leave_prefix_size = 0;
    std::size_t n = std::min(bytes.size(), sizeof leave_prefix);
    std::memcpy(leave_prefix, bytes.data(), n);
    leave_prefix_size = sig_atomic_t(n);
}

void host_terminal_write(const std::string& text) {
    if (taken != TAKEN) {
        write_all(text.data(), text.size(), -1);
        return;
    }
    pending += text;
    host_terminal_flush();
}
