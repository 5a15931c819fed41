#pragma once
// A small bulletin board of the tests' own on 127.0.0.1 (a port the system picks): it takes
// one caller at a time, sends its screen, echoes what it receives, speaks telnet when asked
// (its own plain reading of the protocol, not libtelnet's) and drops the line when it
// receives the drop byte. It runs on a thread of its own and records what it heard.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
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
    };
    explicit TestBbs(Options options);
    ~TestBbs();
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
    void serve();
    void talk(int fd);
    Options options_;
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

// A port on 127.0.0.1 that nothing listens on (bound, then closed again).
int closed_port();
