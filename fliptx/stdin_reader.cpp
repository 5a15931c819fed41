#include "fliptx/stdin_reader.h"

#include <csignal>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <termios.h>
#include <unistd.h>

namespace {

// The terminal's settings while a key is read, for the signal handler to put back.
struct termios saved_termios;
volatile sig_atomic_t termios_saved = 0;

constexpr int RESTORED_SIGNALS[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};

void restore_and_reraise(int sig) {
    if (termios_saved) tcsetattr(STDIN_FILENO, TCSANOW, &saved_termios);
    signal(sig, SIG_DFL);
    raise(sig);
}

// Reads one byte from a terminal in non-canonical mode without the terminal's own echo.
int read_terminal_key() {
    struct termios raw;
    if (tcgetattr(STDIN_FILENO, &saved_termios) != 0) return getchar();

    struct sigaction action, previous[std::size(RESTORED_SIGNALS)];
    memset(&action, 0, sizeof action);
    action.sa_handler = restore_and_reraise;
    sigemptyset(&action.sa_mask);
    for (size_t i = 0; i < std::size(RESTORED_SIGNALS); ++i)
        sigaction(RESTORED_SIGNALS[i], &action, &previous[i]);
    termios_saved = 1;

    raw = saved_termios;
    raw.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO);
    raw.c_cc[VMIN] = 1;
    raw.c_cc[VTIME] = 0;
    tcsetattr(STDIN_FILENO, TCSANOW, &raw);
    const int c = getchar();
    tcsetattr(STDIN_FILENO, TCSANOW, &saved_termios);

    termios_saved = 0;
    for (size_t i = 0; i < std::size(RESTORED_SIGNALS); ++i)
        sigaction(RESTORED_SIGNALS[i], &previous[i], nullptr);
    return c;
}

} // namespace

int read_key() {
    fflush(stdout);
    const int c = isatty(STDIN_FILENO) ? read_terminal_key() : getchar();
    if (c == EOF) return -1;
    putchar(c);
    fflush(stdout);
    return c;
}

bool read_line(char* buf, size_t size, bool* too_long) {
    fflush(stdout);
    size_t length = 0; // characters of the line, however many fit
    int last = EOF;
    bool any = false;
    int c;
    while ((c = getchar()) != EOF) {
        any = true;
        if (c == '\n') break;
        if (length + 1 < size) buf[length] = static_cast<char>(c);
        ++length;
        last = c;
    }
    // A line from a DOS-style file ends in CR LF; the CR is no part of the name.
    if (last == '\r') --length;
    *too_long = size == 0 || length > size - 1;
    if (size > 0) buf[*too_long ? 0 : length] = '\0';
    return any;
}
