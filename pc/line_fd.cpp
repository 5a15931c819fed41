// Descriptors that carry a line, and outgoing TCP connections that never wait.
#include "pc/line_fd.h"
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {
// A connection that has not come about in this time is given up.
constexpr auto CONNECT_TIMEOUT = std::chrono::seconds(30);
constexpr std::size_t READ_CHUNK = 16384;
} // namespace

FdStream::~FdStream() {
    reset(-1);
}

// Takes ownership of fd and closes the one held before; -1 leaves the stream empty. Passing the
// descriptor already held would close it and keep a dead number.
void FdStream::reset(int fd, bool socket) {
    if (fd_ >= 0) close(fd_);
    fd_ = fd;
    socket_ = socket;
}

// Reads until room is used up or the descriptor runs dry: with room 20000 it asks for 16384 bytes,
// then 3616. The descriptor must be non-blocking, or read could wait.
FdStream::Result FdStream::read(ByteQueue& in, std::size_t room) {
    uint8_t buffer[READ_CHUNK];
    while (room > 0) {
        std::size_t want = room < sizeof buffer ? room : sizeof buffer;
        ssize_t got = ::read(fd_, buffer, want);
        if (got > 0) {
            in.push(buffer, std::size_t(got));
            room -= std::size_t(got);
            // A short read means nothing more is waiting for now, which saves a call that would
            // give EAGAIN; an end of file shows at the next call.
            if (std::size_t(got) < want) return Open;
            continue;
        }
        if (got == 0) return Ended;
        if (errno == EINTR) continue;
        if (errno == EAGAIN || errno == EWOULDBLOCK) return Open;
        // Linux gives EIO on a pseudo-terminal's master once the other side is closed, so it
        // counts as an end.
        return errno == EIO ? Ended : Failed;
    }
    return Open;
}

FdStream::Result FdStream::write(ByteQueue& out) {
    while (!out.empty()) {
        // MSG_NOSIGNAL turns a closed peer into an EPIPE error instead of a SIGPIPE that could end
        // the process; write takes no such flag, hence the two calls.
        ssize_t put = socket_ ? ::send(fd_, out.front(), out.size(), MSG_NOSIGNAL)
                              : ::write(fd_, out.front(), out.size());
        if (put > 0) {
            out.drop(std::size_t(put));
            continue;
        }
        if (put < 0 && errno == EINTR) continue;
        if (put < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return Open;
        return put < 0 && errno == EIO ? Ended : Failed;
    }
    return Open;
}

bool make_nonblocking(int fd) {
    int flags = fcntl(fd, F_GETFL);
    // Close-on-exec keeps child programs from inheriting the line and holding it open.
    return flags >= 0 && fcntl(fd, F_SETFL, flags | O_NONBLOCK) == 0 &&
           fcntl(fd, F_SETFD, FD_CLOEXEC) == 0;
}

// Brackets keep an IPv6 address's own colons apart from the port's. A default_port of 0 makes the
// port mandatory; with 23, "[::1]" gives ::1 and 23, and "box:" gives box and 23. On false, host
// may already have been changed, but port has not.
bool split_host_port(const std::string& text, int default_port, std::string& host,
                     std::string& port) {
    std::string rest;
    if (!text.empty() && text[0] == '[') {
        std::size_t close = text.find(']');
        if (close == std::string::npos) return false;
        host = text.substr(1, close - 1);
        rest = text.substr(close + 1);
        if (!rest.empty() && rest[0] != ':') return false;
        if (!rest.empty())
            rest = rest.substr(1);
        else if (default_port == 0)
            return false;
    } else {
        std::size_t colon = text.rfind(':');
        host = text.substr(0, colon);
        if (colon == std::string::npos) {
            if (default_port == 0) return false;
        } else {
            rest = text.substr(colon + 1);
        }
    }
    if (rest.empty()) rest = std::to_string(default_port);
    // At most five digits keeps stoi from overflowing; "00080" passes and comes out as "80".
    if (host.empty() || rest.size() > 5 ||
        rest.find_first_not_of("0123456789") != std::string::npos)
        return false;
    int n = std::stoi(rest);
    if (n < 1 || n > 65535) return false;
    port = std::to_string(n);
    return true;
}

TcpConnect::TcpConnect(std::string host, std::string port)
    : host_(std::move(host)), port_(std::move(port)),
      deadline_(std::chrono::steady_clock::now() + CONNECT_TIMEOUT) {
    hints_.ai_family = AF_UNSPEC;
    hints_.ai_socktype = SOCK_STREAM;
    // The request points into host_, port_ and hints_, so these must stay put and unchanged while
    // the lookup runs.
    request_.ar_name = host_.c_str();
    request_.ar_service = port_.c_str();
    request_.ar_request = &hints_;
    // The lookup runs beside the program; a name that is an address needs none.
    lookup_started_ = getaddrinfo_a(GAI_NOWAIT, requests_, 1, nullptr) == 0;
    if (!lookup_started_) {
        state_ = Unreachable;
        why_ = "cannot look up " + host_;
    }
}

TcpConnect::~TcpConnect() {
    if (lookup_started_ && gai_error(&request_) == EAI_INPROGRESS) {
        // The lookup cannot be left running with our buffers: cancel it or see it end.
        if (gai_cancel(&request_) != EAI_CANCELED) gai_suspend(requests_, 1, nullptr);
    }
    if (request_.ar_result) freeaddrinfo(request_.ar_result);
    if (socket_ >= 0) close(socket_);
}

// Starts a connection to the next address that takes one, leaving it in socket_. next_ moves on
// before the attempt, so a failed address is not tried again.
bool TcpConnect::try_next() {
    while (next_) {
        addrinfo* a = next_;
        next_ = next_->ai_next;
        int s = socket(a->ai_family, a->ai_socktype, a->ai_protocol);
        if (s < 0) continue;
        make_nonblocking(s);
        if (connect(s, a->ai_addr, a->ai_addrlen) == 0 || errno == EINPROGRESS) {
            socket_ = s;
            return true;
        }
        if (errno == ECONNREFUSED) ++refused_;
        close(s);
    }
    return false;
}

// Advances without waiting and is called again until it gives Connected, Refused or Unreachable,
// which later calls just return. One deadline, set at construction, covers the lookup and all the
// addresses together.
TcpConnect::State TcpConnect::step() {
    if (state_ == Resolving) {
        int e = gai_error(&request_);
        if (e == EAI_INPROGRESS) {
            if (std::chrono::steady_clock::now() < deadline_) return state_;
            why_ = "no answer from the name service for " + host_;
            return state_ = Unreachable;
        }
        if (e != 0) {
            why_ = "unknown host " + host_ + " (" + gai_strerror(e) + ")";
            return state_ = Unreachable;
        }
        next_ = request_.ar_result;
        state_ = Connecting;
        if (!try_next()) {
            why_ = (refused_ ? "connection refused by " : "cannot connect to ") + where();
            return state_ = refused_ ? Refused : Unreachable;
        }
    }
    while (state_ == Connecting) {
        pollfd p{socket_, POLLOUT, 0};
        if (poll(&p, 1, 0) == 0) {
            if (std::chrono::steady_clock::now() < deadline_) return state_;
            why_ = "no answer from " + where();
            return state_ = Unreachable;
        }
        int err = 0;
        socklen_t len = sizeof err;
        // Readiness only says that the attempt is over; SO_ERROR tells whether it succeeded.
        getsockopt(socket_, SOL_SOCKET, SO_ERROR, &err, &len);
        if (err == 0) {
            int one = 1;
            setsockopt(socket_, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
            return state_ = Connected;
        }
        if (err == ECONNREFUSED) ++refused_;
        close(socket_);
        socket_ = -1;
        if (!try_next()) {
            why_ = (refused_ ? "connection refused by " : "cannot connect to ") + where() + " (" +
                   std::strerror(err) + ")";
            // One refusal among several failed addresses is enough to report Refused.
            return state_ = refused_ ? Refused : Unreachable;
        }
    }
    return state_;
}

// Not to be called again after Made: the socket has moved to stream, and another call would close
// it there and leave -1.
TcpConnect::Progress TcpConnect::step_into(FdStream& stream, bool& refused, std::string& why) {
    State st = step();
    if (st == Refused || st == Unreachable) {
        refused = st == Refused;
        why = why_;
        return Failed;
    }
    if (st != Connected) return Waiting;
    stream.reset(take_socket(), true);
    return Made;
}

// For a dropped line it reads errno, so call it right after the failed read or write.
std::string TcpConnect::ended_why(FdStream::Result r) const {
    if (r == FdStream::Ended) return "the host " + where() + " has closed the line";
    return "the line to " + where() + " has dropped (" + std::strerror(errno) + ")";
}

int TcpConnect::take_socket() {
    int s = socket_;
    // Ownership passes to the caller; the destructor then finds -1 and closes nothing.
    socket_ = -1;
    return s;
}

LineWait TcpConnect::wait() const {
    // A lookup has no descriptor to wait on, so it asks for a turn within 10 ms; a connection asks
    // for one within a second, so that the deadline is noticed.
    if (state_ == Resolving) return {-1, 0, 10};
    if (state_ == Connecting) return {socket_, POLLOUT, 1000};
    return {};
}
