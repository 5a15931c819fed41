/*
 * A background thread runs serve(), which accepts a caller, hands the socket to talk() until that
 * call ends, and then takes the next. Tests look in from their own thread: the getters copy the
 * records under mutex_, and the wait functions sleep on changed_, which is notified after the
 * records change. The pipe wake_ breaks the thread out of poll() when the destructor or read_on()
 * has set a flag, so the flag is set before the byte is written. talk() splits what arrives into
 * plain bytes and telnet commands with a small state machine.
 */
#include "support/test_bbs.h"
#include <arpa/inet.h>
#include <chrono>
#include <netinet/in.h>
#include <poll.h>
#include <stdexcept>
#include <sys/socket.h>
#include <unistd.h>

namespace {
constexpr uint8_t IAC = 255, DONT = 254, DO = 253, WONT = 252, WILL = 251, SB = 250, SE = 240;
constexpr uint8_t BINARY = 0, ECHO = 1, SGA = 3, TTYPE = 24, NAWS = 31;

// A send may take only part of the bytes, so the rest is offered again from done. MSG_NOSIGNAL
// turns a caller that has gone into an error return instead of a SIGPIPE; what is left is then
// dropped without a word to the callers of this function.
void send_all(int fd, const std::string& bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        ssize_t n = send(fd, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
        if (n <= 0) return;
        done += std::size_t(n);
    }
}

// The port on 127.0.0.1 that a socket is bound to.
int local_port(int fd) {
    sockaddr_in a{};
    socklen_t len = sizeof a;
    getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
    return ntohs(a.sin_port);
}
} // namespace

int listen_loopback(int& port, int backlog) {
    int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    int one = 1;
    setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // A failed socket() is caught here too, so each failure ends in the same throw, with the
    // descriptor closed first if there is one.
    if (fd < 0 || bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 ||
        listen(fd, backlog) != 0) {
        if (fd >= 0) close(fd);
        throw std::runtime_error("cannot listen on 127.0.0.1");
    }
    // The address was bound with port 0, so the system chose the number and it has to be read
    // back.
    port = local_port(fd);
    return fd;
}

// Nothing reserves the number after the close, so another process may bind it before the caller
// does; TestSshd tries again with a new one for that reason.
int closed_port() {
    int port = 0;
    int fd = listen_loopback(port);
    close(fd);
    return port;
}

bool takes_calls(int port) {
    int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(uint16_t(port));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bool ok = connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
    close(fd);
    return ok;
}

TestBbs::TestBbs(Options options) : options_(std::move(options)) {
    listener_ = listen_loopback(port_);
    start();
}

TestBbs::TestBbs(Options options, int listener) : options_(std::move(options)) {
    listener_ = listener;
    port_ = local_port(listener_);
    // The thread polls listener_ as soon as it runs, so this call comes after the members are set.
    start();
}

void TestBbs::start() {
    reading_ = !options_.read_held;
    if (pipe(wake_) != 0) throw std::runtime_error("pipe");
    thread_ = std::thread([this] { serve(); });
}

// stop_ is set before the byte goes out, so the thread finds it set when it wakes. The descriptors
// are closed only after the join, because until then the thread may still poll them.
TestBbs::~TestBbs() {
    stop_ = true;
    char c = 'x';
    (void)!write(wake_[1], &c, 1);
    thread_.join();
    close(listener_);
    close(wake_[0]);
    close(wake_[1]);
}

// While reading is held, talk() sleeps in a poll that does not ask for the caller's data. The byte
// ends that poll, and the next round builds its set again with POLLIN.
void TestBbs::read_on() {
    reading_ = true;
    char c = 'r';
    (void)!write(wake_[1], &c, 1);
}

// The read would block on an empty pipe, so it is done only when poll reported something. The
// byte's value is not looked at: stop_ alone decides, and one read may take several wake bytes.
bool TestBbs::woken(const pollfd& wake) {
    if (wake.revents) {
        char c[16];
        (void)!read(wake_[0], c, sizeof c);
    }
    return stop_;
}

std::string TestBbs::received() {
    std::lock_guard<std::mutex> lock(mutex_);
    return received_;
}
std::string TestBbs::commands() {
    std::lock_guard<std::mutex> lock(mutex_);
    return commands_;
}
int TestBbs::calls() {
    std::lock_guard<std::mutex> lock(mutex_);
    return calls_;
}
std::chrono::steady_clock::time_point TestBbs::sent_at() {
    std::lock_guard<std::mutex> lock(mutex_);
    return sent_at_;
}
int TestBbs::hang_ups() {
    std::lock_guard<std::mutex> lock(mutex_);
    return hang_ups_;
}

// The result is the condition's own value: true at once if enough has already arrived, false if
// the time runs out first.
bool TestBbs::wait_received(std::size_t n, int seconds) {
    std::unique_lock<std::mutex> lock(mutex_);
    return changed_.wait_for(lock, std::chrono::seconds(seconds),
                             [&] { return received_.size() >= n; });
}
bool TestBbs::wait_hang_ups(int n, int seconds) {
    std::unique_lock<std::mutex> lock(mutex_);
    return changed_.wait_for(lock, std::chrono::seconds(seconds), [&] { return hang_ups_ >= n; });
}

void TestBbs::serve() {
    // stop_ is looked at before each wait: the call's own wait may have taken the wake byte.
    while (!stop_) {
        pollfd fds[2] = {{listener_, POLLIN, 0}, {wake_[0], POLLIN, 0}};
        if (poll(fds, 2, -1) < 0) continue;
        // The wake pipe is checked before the listener, so a stop wins over a caller who is
        // waiting.
        if (woken(fds[1])) return;
        if (!fds[0].revents) continue;
        int fd = accept(listener_, nullptr, nullptr);
        if (fd < 0) continue;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            ++calls_;
        }
        changed_.notify_all();
        talk(fd);
        close(fd);
        {
            std::lock_guard<std::mutex> lock(mutex_);
            // Counted after close(), so a test that wait_hang_ups() lets go on knows that the
            // board's end is closed. A call ended by the stop counts too.
            ++hang_ups_;
        }
        changed_.notify_all();
    }
}

void TestBbs::talk(int fd) {
    // Under telnet the screen follows the caller's answer about its terminal type (its name,
    // or a refusal), as a board that picks its screen by the terminal does; so a caller that
    // has the screen has also had its negotiation heard. With send_on_key it follows the
    // caller's first byte instead.
    std::string screen;
    auto send_screen = [&] {
        // The hook runs without mutex_, so it may call the getters, which lock it. The time is
        // taken after the hook and before the first byte.
        if (options_.before_screen) options_.before_screen();
        {
            std::lock_guard<std::mutex> lock(mutex_);
            sent_at_ = std::chrono::steady_clock::now();
        }
        send_all(fd, screen);
        // An empty screen also marks it as sent, so later answers or keys do not send it again.
        screen.clear();
    };
    if (options_.telnet) {
        const uint8_t offers[] = {IAC, WILL, ECHO,   IAC, WILL, SGA,   IAC, WILL, BINARY,
                                  IAC, DO,   BINARY, IAC, DO,   TTYPE, IAC, DO,   NAWS};
        send_all(fd, std::string(reinterpret_cast<const char*>(offers), sizeof offers));
        screen = options_.raw_before;
        for (char c : options_.screen) {
            screen += c;
            // Screen bytes 41 FF 42 go out as 41 FF FF 42, while raw_before was copied undoubled
            // so that its commands still work.
            if (uint8_t(c) == IAC) screen += char(IAC);
        }
    } else {
        screen = options_.raw_before + options_.screen;
        if (!options_.send_on_key) send_screen();
    }
    // The state and the partial command live outside the receive loop, so a command split between
    // two recv calls is carried on.
    enum { DATA, AFTER_IAC, OPTION, SUB, SUB_IAC } state = DATA;
    std::string command;
    bool asked_type = false;
    for (;;) {
        // With no events asked for, poll still reports POLLERR and POLLHUP, so a broken line ends
        // the sleep even while reading is held.
        pollfd fds[2] = {{fd, short(reading_ ? POLLIN : 0), 0}, {wake_[0], POLLIN, 0}};
        if (poll(fds, 2, -1) < 0) continue;
        if (woken(fds[1])) return;
        if (!fds[0].revents) continue;
        char buffer[4096];
        ssize_t n = recv(fd, buffer, sizeof buffer, 0);
        if (n <= 0) return;
        std::string echo, got, heard;
        bool drop = false;
        for (ssize_t i = 0; i < n; ++i) {
            uint8_t b = uint8_t(buffer[i]);
            if (!options_.telnet) {
                got += char(b);
                continue;
            }
            switch (state) {
            case DATA:
                if (b == IAC) {
                    state = AFTER_IAC;
                    command = char(IAC);
                } else {
                    got += char(b);
                }
                break;
            case AFTER_IAC:
                command += char(b);
                if (b == IAC) {
                    got += char(IAC);
                    state = DATA;
                } else if (b == SB) {
                    state = SUB;
                } else if (b >= WILL && b <= DONT) {
                    state = OPTION;
                } else {
                    heard += command;
                    state = DATA;
                }
                break;
            case OPTION:
                command += char(b);
                heard += command;
                // command holds IAC, verb, option, so index 1 is the verb. The type is asked for
                // once per call, however often the caller offers it.
                if (uint8_t(command[1]) == WILL && b == TTYPE && !asked_type) {
                    asked_type = true;
                    const uint8_t ask[] = {IAC, SB, TTYPE, 1, IAC, SE};
                    send_all(fd, std::string(reinterpret_cast<const char*>(ask), sizeof ask));
                } else if (uint8_t(command[1]) == WONT && b == TTYPE && !screen.empty() &&
                           !options_.send_on_key) {
                    send_screen();
                }
                state = DATA;
                break;
            case SUB:
                command += char(b);
                if (b == IAC) state = SUB_IAC;
                break;
            // Only IAC SE ends the block. A doubled 255 inside it goes to SUB_IAC and back to SUB,
            // with both bytes kept in command.
            case SUB_IAC:
                command += char(b);
                if (b == SE) {
                    heard += command;
                    state = DATA;
                    if (uint8_t(command[2]) == TTYPE && !screen.empty() && !options_.send_on_key)
                        send_screen();
                } else {
                    state = SUB;
                }
                break;
            }
        }
        // With '#' as the drop byte, "ab#c" is recorded whole but echoed as "ab", and then the
        // line is dropped.
        for (char c : got) {
            if (options_.drop_byte >= 0 && uint8_t(c) == options_.drop_byte) {
                drop = true;
                break;
            }
            echo += c;
            if (options_.telnet && uint8_t(c) == IAC) echo += char(IAC);
        }
        {
            std::lock_guard<std::mutex> lock(mutex_);
            received_ += got;
            commands_ += heard;
        }
        changed_.notify_all();
        // The bytes are recorded before anything is sent, so a caller who sees the screen or echo
        // can already find them in received(). Only plain bytes count as a key; telnet commands do
        // not.
        if (options_.send_on_key && !got.empty() && !screen.empty()) send_screen();
        if (options_.echo && !echo.empty()) send_all(fd, echo);
        if (drop) return;
    }
}

std::string raw_spec(const TestBbs& bbs) {
    return "raw://127.0.0.1:" + std::to_string(bbs.port());
}

std::string telnet_spec(const TestBbs& bbs) {
    return "telnet://127.0.0.1:" + std::to_string(bbs.port());
}
