#pragma once
// A small bulletin board of the tests' own on 127.0.0.1 (a port the system picks, or a
// listening socket it is given): it takes one caller at a time, sends its screen, echoes what
// it receives, speaks telnet when asked (its own plain reading of the protocol, not
// libtelnet's) and drops the line when it receives the drop byte. It can also hold off
// reading (a host that does not read) until told to. It runs on a thread of its own and
// records what it heard.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <poll.h>
#include <string>
#include <thread>

class TestBbs {
  public:
    struct Options {
        bool telnet = false;
        std::string screen;  // sent on each call (0xFF doubled under telnet)
        int drop_byte = '#'; // receiving it hangs up; -1 never
        bool echo = true;
        bool send_on_key = false; // the screen waits for the caller's first byte instead
        std::string raw_before{}; // sent as it is (telnet commands too) just before the screen
        bool read_held = false;   // nothing is read from a caller until read_on()
        std::function<void()> before_screen{}; // called (on the board's thread) before it
    };
    explicit TestBbs(Options options);
    // On a listening socket of the caller's (taken over and closed at the end).
    TestBbs(Options options, int listener);
    ~TestBbs();
    // A board that holds off reading starts to read.
    void read_on();
    int port() const { return port_; }
    // What callers sent (telnet commands taken out), the telnet option commands and
    // subnegotiations they sent (IAC sequences as they were), and calls taken and ended.
    std::string received();
    std::string commands();
    int calls();
    int hang_ups();
    // When the screen began to go out (steady clock).
    std::chrono::steady_clock::time_point sent_at();
    // Wait (at most seconds) until received() holds n bytes, or hang_ups() reaches n.
    bool wait_received(std::size_t n, int seconds = 20);
    bool wait_hang_ups(int n, int seconds = 20);

  private:
    void start();
    void serve();
    void talk(int fd);
    // After a poll: the wake pipe is emptied; true when the board is to stop.
    bool woken(const pollfd& wake);
    Options options_;
    std::atomic<bool> stop_{false}, reading_{true};
    int listener_ = -1;
    int port_ = 0;
    int wake_[2] = {-1, -1};
    std::thread thread_;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::string received_, commands_;
    int calls_ = 0, hang_ups_ = 0;
    std::chrono::steady_clock::time_point sent_at_{};
};

// A socket that listens on 127.0.0.1, on a port the system picks (put in port); throws when
// there is none.
int listen_loopback(int& port, int backlog = 4);
// A port on 127.0.0.1 that nothing listens on (bound, then closed again).
int closed_port();
// Something listens on port of 127.0.0.1 (a call is made, and dropped at once).
bool takes_calls(int port);
// The line SPECs that call a board on 127.0.0.1.
std::string raw_spec(const TestBbs& bbs);
std::string telnet_spec(const TestBbs& bbs);
