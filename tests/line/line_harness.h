#pragma once
// A line back end driven as the serial port drives it, with the far end played by a socket of
// the test's own on 127.0.0.1: what the program takes and what the host receives are kept, and
// every wait is for a sign (bytes, a carrier, the close), bounded only to fail a broken line.
#include "line/backends.h"
#include <arpa/inet.h>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <gtest/gtest.h>
#include <memory>
#include <netinet/in.h>
#include <poll.h>
#include <string>
#include <sys/socket.h>
#include <unistd.h>

// A listening socket on 127.0.0.1 at a port of the system's choosing.
struct LoopbackListener {
    int fd = -1;
    int port = 0;
    LoopbackListener() {
        fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t len = sizeof a;
        if (bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || listen(fd, 8) != 0 ||
            getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len) != 0)
            ADD_FAILURE() << "cannot listen on 127.0.0.1: " << std::strerror(errno);
        port = ntohs(a.sin_port);
    }
    ~LoopbackListener() {
        if (fd >= 0) close(fd);
    }
    LoopbackListener(const LoopbackListener&) = delete;
    LoopbackListener& operator=(const LoopbackListener&) = delete;
    int accept_one() const { return accept4(fd, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC); }
};

// A port of 127.0.0.1 that refuses every call: a socket bound to it that does not listen.
struct RefusingPort {
    int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    int port = 0;
    RefusingPort() {
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t len = sizeof a;
        if (bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 ||
            getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len) != 0)
            ADD_FAILURE() << "cannot bind on 127.0.0.1: " << std::strerror(errno);
        port = ntohs(a.sin_port);
    }
    ~RefusingPort() { close(fd); }
    RefusingPort(const RefusingPort&) = delete;
    RefusingPort& operator=(const RefusingPort&) = delete;
};

class LineDriver {
  public:
    static constexpr auto LIMIT = std::chrono::seconds(20); // only a broken line takes this long

    explicit LineDriver(std::unique_ptr<LineBackend> line) : line_(std::move(line)) {}
    ~LineDriver() {
        if (peer_ >= 0) close(peer_);
    }
    LineDriver(const LineDriver&) = delete;
    LineDriver& operator=(const LineDriver&) = delete;

    LineBackend& line() { return *line_; }
    bool open() const { return open_; }
    const std::string& why() const { return why_; }
    // What the program has taken from the line, what the host has received, the notices.
    std::string got, host_got, notices;

    // The program sends these bytes.
    void send(const std::string& bytes) { out_.push(bytes); }
    // The host sends these bytes (all of them, however long, as the line reads them).
    void host_send(const std::string& bytes) { host_out_ += bytes; }
    // The host closes its side for writing.
    void host_shut() { host_shut_ = true; }

    // One turn of the port: service the line, and let the host write and read.
    void turn(int peer_of = -1) {
        if (peer_ < 0 && peer_of >= 0) peer_ = peer_of;
        if (open_) {
            open_ = line_->service(in_, 65536, out_, why_);
            got.append(reinterpret_cast<const char*>(in_.front()), in_.size());
            in_.clear();
            notices += line_->take_notice();
        }
        if (peer_ < 0) return;
        while (!host_out_.empty()) {
            ssize_t n = ::send(peer_, host_out_.data(), host_out_.size(), MSG_NOSIGNAL);
            if (n <= 0) break;
            host_out_.erase(0, std::size_t(n));
        }
        if (host_out_.empty() && host_shut_ && !shut_done_) {
            shutdown(peer_, SHUT_WR);
            shut_done_ = true;
        }
        char buffer[65536];
        for (ssize_t n; (n = recv(peer_, buffer, sizeof buffer, MSG_DONTWAIT)) > 0;)
            host_got.append(buffer, std::size_t(n));
    }

    // The first call that reaches this listener is the host's socket.
    void host_on(const LoopbackListener& listener) { listener_ = &listener; }

    // Turn until done() holds; false when it did not within LIMIT.
    template <class Done> bool until(Done done) {
        auto deadline = std::chrono::steady_clock::now() + LIMIT;
        const LoopbackListener* accept_from = listener_;
        while (!done()) {
            if (std::chrono::steady_clock::now() > deadline) return false;
            int fresh = peer_ < 0 && accept_from ? accept_from->accept_one() : -1;
            turn(fresh);
            if (done()) return true;
            // Sleep until the line or the host has something, a little at a time.
            LineWait w = open_ ? line_->wait(true, !out_.empty()) : LineWait{};
            pollfd p[3];
            nfds_t n = 0;
            if (w.fd >= 0) p[n++] = {w.fd, w.events, 0};
            if (peer_ >= 0) p[n++] = {peer_, short(POLLIN | (host_out_.empty() ? 0 : POLLOUT)), 0};
            if (peer_ < 0 && accept_from) p[n++] = {accept_from->fd, POLLIN, 0};
            int ms = w.turn_ms >= 0 && w.turn_ms < 20 ? w.turn_ms : 20;
            poll(p, n, ms);
        }
        return true;
    }

  private:
    std::unique_ptr<LineBackend> line_;
    ByteQueue in_, out_;
    std::string why_, host_out_;
    bool open_ = true, host_shut_ = false, shut_done_ = false;
    int peer_ = -1;
    const LoopbackListener* listener_ = nullptr;
};
