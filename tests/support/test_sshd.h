#pragma once
// A private OpenSSH server (Debian's sshd) for the SSH line's tests: its own configuration,
// host key, authorised client key and port on 127.0.0.1, started by the test and stopped with
// it. The login runs a small board: it prints "WELCOME", the terminal type and the pty's size,
// then the screen it was given, then answers each line: "size" with "SIZE ROWS COLUMNS",
// anything else with the line itself.
#include "support/host.h"
#include <string>
#include <sys/types.h>

class TestSshd {
  public:
    explicit TestSshd(const std::string& screen = "");
    ~TestSshd();
    TestSshd(const TestSshd&) = delete;
    TestSshd& operator=(const TestSshd&) = delete;

    bool started() const { return pid_ > 0; }
    const std::string& failure() const { return failure_; } // why it did not start
    int port() const { return port_; }
    std::string spec() const; // ssh://USER@127.0.0.1:PORT
    // The client's private key (its public half is authorised) and a known hosts line for the
    // server's key ("[127.0.0.1]:PORT TYPE BASE64").
    std::string client_key() const { return dir_.file("client_key"); }
    std::string known_hosts_line() const;
    // A known hosts line for another key under this server's name, as after a key change.
    std::string other_known_hosts_line() const;
    std::string log() const { return read_file(dir_.file("sshd.log")); }

  private:
    TempDir dir_;
    pid_t pid_ = -1;
    int port_ = 0;
    std::string failure_;
};
