// Descriptors that carry a line, and outgoing TCP connections that never wait.
#include "line/fd.h"
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <linux/sockios.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <termios.h>
#include <unistd.h>
#include <vector>

namespace {
// A connection that has not come about in this time is given up.
constexpr auto CONNECT_TIMEOUT = std::chrono::seconds(30);
// Size of the stack buffer, and so the most that one read call can fetch; a larger room takes
// several calls.
constexpr std::size_t READ_CHUNK = 16384;
} // namespace

FdStream::~FdStream() {
    reset(-1);
}

void FdStream::reset(int fd, bool socket) {
    if (fd_ >= 0) close(fd_);
    fd_ = fd;
    socket_ = socket;
}

// Reads in chunks until room is used up, the descriptor has no more, or it ends. With room 20000
// the first call asks for 16384 bytes and the second for 3616. The descriptor must be
// non-blocking, since a full chunk is followed by another read that may find nothing.
FdStream::Result FdStream::read(ByteQueue& in, std::size_t room) {
    uint8_t buffer[READ_CHUNK];
    while (room > 0) {
        std::size_t want = room < sizeof buffer ? room : sizeof buffer;
        ssize_t got = ::read(fd_, buffer, want);
        if (got > 0) {
            in.push(buffer, std::size_t(got));
            room -= std::size_t(got);
            // A short read means the descriptor is drained for now, which saves a call that would
            // only give EAGAIN; an end of file shows up at the next read.
            if (std::size_t(got) < want) return Open;
            continue;
        }
        if (got == 0) return Ended;
        if (errno == EINTR) continue;
        if (errno == EAGAIN || errno == EWOULDBLOCK) return Open;
        return errno == EIO ? Ended : Failed;
    }
    return Open;
}

// Each pass drops only what the system accepted, so after a partial write the remainder stays at
// the front of out for the next call.
FdStream::Result FdStream::write(ByteQueue& out) {
    while (!out.empty()) {
        // MSG_NOSIGNAL turns a write to a closed peer into EPIPE instead of a signal that would
        // end the process; send works on sockets only, hence the plain write for devices.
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

std::size_t FdStream::queued() const {
    int n = 0;
    if (fd_ < 0 || ioctl(fd_, socket_ ? SIOCOUTQ : TIOCOUTQ, &n) != 0 || n < 0) return 0;
    return std::size_t(n);
}

std::size_t FdStream::abandon() {
    std::size_t n = queued();
    if (n == 0) return 0;
    if (socket_) {
        // Lingering on with a time of zero makes the later close discard the unsent bytes and
        // reset the connection. Nothing is dropped until that close.
        linger reset{1, 0};
        setsockopt(fd_, SOL_SOCKET, SO_LINGER, &reset, sizeof reset);
    } else {
        tcflush(fd_, TCOFLUSH);
    }
    return n;
}

bool make_nonblocking(int fd) {
    int flags = fcntl(fd, F_GETFL);
    return flags >= 0 && fcntl(fd, F_SETFL, flags | O_NONBLOCK) == 0 &&
           fcntl(fd, F_SETFD, FD_CLOEXEC) == 0;
}

// A default_port of 0 means that the port must be given. "[::1]:2323" gives "::1" and "2323";
// "example:" with default 23 gives port "23".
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
    // Also reached by a bare trailing colon; with a default of 0 this yields "0", which the range
    // check below turns down.
    if (rest.empty()) rest = std::to_string(default_port);
    // At most five digits get through, so stoi can neither throw nor overflow.
    if (host.empty() || rest.size() > 5 ||
        rest.find_first_not_of("0123456789") != std::string::npos)
        return false;
    int n = std::stoi(rest);
    if (n < 1 || n > 65535) return false;
    // Writing the number back removes leading zeros: "00080" becomes "80".
    port = std::to_string(n);
    return true;
}

// The request points at the strings and hints beside it, so the object must stay at one address
// while the lookup runs; it is held by pointer and only the pointer moves.
struct TcpConnect::Lookup {
    std::string host, port;
    addrinfo hints{};
    gaicb request{};
    gaicb* list[1] = {&request};
    bool started = false;
    bool running() { return started && gai_error(&request) == EAI_INPROGRESS; }
    ~Lookup() {
        if (request.ar_result) freeaddrinfo(request.ar_result);
    }
};

namespace {
// Lookups whose connection was given up while the name service still worked on them: the
// library writes the answer into them when it comes, so they are kept until it has, and let
// go of at a later connection's start or end. Never waited for, and never freed at the exit
// (the list lives to the very end).
std::vector<std::unique_ptr<TcpConnect::Lookup>>& abandoned_lookups() {
    static auto* list = new std::vector<std::unique_ptr<TcpConnect::Lookup>>;
    return *list;
}

void let_go_of_finished_lookups() {
    auto& list = abandoned_lookups();
    for (std::size_t i = 0; i < list.size();) {
        if (list[i]->running()) {
            ++i;
        } else {
            // The last entry fills the gap and i stays put, so the entry moved in is examined on
            // the next pass.
            list[i] = std::move(list.back());
            list.pop_back();
        }
    }
}
} // namespace

// The deadline is set once, here, and covers the lookup and all the address attempts together.
TcpConnect::TcpConnect(std::string host, std::string port)
    : host_(std::move(host)), port_(std::move(port)), lookup_(std::make_unique<Lookup>()),
      deadline_(std::chrono::steady_clock::now() + CONNECT_TIMEOUT) {
    let_go_of_finished_lookups();
    Lookup& l = *lookup_;
    // The request gets its own copies because host_ and port_ go away with the connection while
    // the lookup may still be reading them.
    l.host = host_;
    l.port = port_;
    l.hints.ai_family = AF_UNSPEC;
    l.hints.ai_socktype = SOCK_STREAM;
    l.request.ar_name = l.host.c_str();
    l.request.ar_service = l.port.c_str();
    l.request.ar_request = &l.hints;
    // The lookup runs beside the program; a name that is an address needs none.
    l.started = getaddrinfo_a(GAI_NOWAIT, l.list, 1, nullptr) == 0;
    if (!l.started) {
        state_ = Unreachable;
        why_ = "cannot look up " + host_;
    }
}

TcpConnect::~TcpConnect() {
    if (socket_ >= 0) close(socket_);
    // A lookup that cannot be cancelled is left to end on its own; waiting for it could take
    // as long as the name service does not answer.
    if (lookup_->running() && gai_cancel(&lookup_->request) == EAI_NOTCANCELED)
        abandoned_lookups().push_back(std::move(lookup_));
    let_go_of_finished_lookups();
}

// Starts a connection to the next address that accepts an attempt, leaving it in socket_. next_
// moves on before the attempt, so no address is tried twice; false means the list is used up.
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

// Runs from Resolving into Connecting within one call when the answer is there. The three final
// states fall through both parts and are returned unchanged, so calling again is harmless.
TcpConnect::State TcpConnect::step() {
    if (state_ == Resolving) {
        int e = gai_error(&lookup_->request);
        if (e == EAI_INPROGRESS) {
            if (std::chrono::steady_clock::now() < deadline_) return state_;
            why_ = "no answer from the name service for " + host_;
            return state_ = Unreachable;
        }
        if (e != 0) {
            why_ = "unknown host " + host_ + " (" + gai_strerror(e) + ")";
            return state_ = Unreachable;
        }
        // next_ points into the result list that lookup_ owns, so lookup_ has to be kept while
        // addresses are being tried.
        next_ = lookup_->request.ar_result;
        state_ = Connecting;
        if (!try_next()) {
            why_ = (refused_ ? "connection refused by " : "cannot connect to ") + where();
            return state_ = refused_ ? Refused : Unreachable;
        }
    }
    while (state_ == Connecting) {
        pollfd p{socket_, POLLOUT, 0};
        // A zero timeout only asks. Any other outcome, an error included, means the attempt is
        // over, and SO_ERROR tells how it went.
        if (poll(&p, 1, 0) == 0) {
            if (std::chrono::steady_clock::now() < deadline_) return state_;
            why_ = "no answer from " + where();
            return state_ = Unreachable;
        }
        int err = 0;
        socklen_t len = sizeof err;
        getsockopt(socket_, SOL_SOCKET, SO_ERROR, &err, &len);
        if (err == 0) {
            int one = 1;
            // Sends small writes such as single keystrokes at once instead of holding them back to
            // be joined.
            setsockopt(socket_, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
            return state_ = Connected;
        }
        if (err == ECONNREFUSED) ++refused_;
        close(socket_);
        socket_ = -1;
        if (!try_next()) {
            why_ = (refused_ ? "connection refused by " : "cannot connect to ") + where() + " (" +
                   std::strerror(err) + ")";
            // One refusal among the addresses is enough for Refused, even if others failed
            // differently.
            return state_ = refused_ ? Refused : Unreachable;
        }
    }
    return state_;
}

// Once this has returned Made the caller must stop calling it: the state stays Connected, and
// another call would put -1 in place of the stream's socket.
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

std::string TcpConnect::ended_why(FdStream::Result r) const {
    if (r == FdStream::Ended) return "the host " + where() + " has closed the line";
    return "the line to " + where() + " has dropped (" + std::strerror(errno) + ")";
}

// Ownership passes to the caller; with -1 left behind, the destructor does not close the
// descriptor.
int TcpConnect::take_socket() {
    int s = socket_;
    socket_ = -1;
    return s;
}

LineWait TcpConnect::wait() const {
    // A lookup has no descriptor to poll, so a short turn brings the caller back to ask again.
    // While connecting, the socket itself wakes the caller, and the longer turn is there for the
    // deadline.
    if (state_ == Resolving) return {-1, 0, 10};
    if (state_ == Connecting) return {socket_, POLLOUT, 1000};
    return {};
}
