#pragma once
// An SSH server that logs in by password, for the tests of the SSH line's password prompt:
// OpenSSH's sshd checks passwords against the system's accounts, which a test must not touch,
// so this one is made with libssh's server side. It listens on 127.0.0.1, takes one password
// for any user, and runs the same small board as TestSshd: "WELCOME TERM ROWS COLUMNS", then
// an echo of what it gets.
#include "support/host.h"
#include <atomic>
#include <mutex>
#include <string>
#include <thread>

class TestSshServer {
  public:
    explicit TestSshServer(std::string password);
    ~TestSshServer();
    TestSshServer(const TestSshServer&) = delete;
    TestSshServer& operator=(const TestSshServer&) = delete;

    bool started() const { return port_ > 0; }
    const std::string& failure() const { return failure_; }
    std::string spec() const; // ssh://test@127.0.0.1:PORT
    std::string known_hosts_line() const;
    // Passwords tried, and logins that succeeded, so far.
    int tries() const { return tries_; }
    int logins() const { return logins_; }

    struct Session;

  private:
    void serve();
    TempDir dir_;
    std::string password_;
    void* bind_ = nullptr;
    int port_ = 0;
    std::string failure_;
    std::atomic<bool> stop_{false};
    std::atomic<int> tries_{0}, logins_{0};
    std::thread thread_;
};
