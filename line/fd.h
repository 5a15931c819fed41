#pragma once
// A non-blocking descriptor that carries a line's bytes (a socket, a serial device, the master
// side of a pseudo-terminal), and the outgoing TCP connection that most lines start with.
#include "pc/line.h"
#include <chrono>
#include <memory>
#include <netdb.h>
#include <string>

class FdStream {
  public:
    enum Result { Open, Ended, Failed };
    FdStream() = default;
    ~FdStream();
    FdStream(const FdStream&) = delete;
    FdStream& operator=(const FdStream&) = delete;
    // Take over fd (closing the one held); a socket is written without SIGPIPE.
    void reset(int fd, bool socket = false);
    int fd() const { return fd_; }
    // Read what is there, at most room bytes, onto in. Ended: end of file (or EIO, the far side
    // of a pseudo-terminal gone); Failed: an error, in errno.
    Result read(ByteQueue& in, std::size_t room);
    // Write what the descriptor takes from out.
    Result write(ByteQueue& out);
    // Bytes written that the far end has not yet received: a socket's unsent and unacknowledged
    // bytes, a device's output queue (0 where the system does not say, as on a pseudo-terminal).
    std::size_t queued() const;
    // Drop what the system still holds to send: a socket is reset when it is closed, a device's
    // output queue is flushed. Returns queued() from before.
    std::size_t abandon();

  private:
    int fd_ = -1;
    bool socket_ = false;
};

// Set O_NONBLOCK and FD_CLOEXEC.
bool make_nonblocking(int fd);

// HOST:PORT or HOST (then the default port) into its parts; [v6]:PORT too. False when the port
// is not a number from 1 to 65535 or the host is empty.
bool split_host_port(const std::string& text, int default_port, std::string& host,
                     std::string& port);

// A TCP connection on its way: the name is looked up and each address tried without ever
// waiting; step() moves it on. Neither a lookup nor its end ever holds the program up: a
// connection given up while its name is still being looked up leaves the lookup to finish on
// its own.
class TcpConnect {
  public:
    enum State { Resolving, Connecting, Connected, Refused, Unreachable };
    TcpConnect(std::string host, std::string port);
    ~TcpConnect();
    TcpConnect(const TcpConnect&) = delete;
    TcpConnect& operator=(const TcpConnect&) = delete;
    // Move on; Connected hands the socket over through take_socket().
    State step();
    int take_socket();
    // A step for a back end that reads and writes the socket through stream: Failed (why
    // says how, refused whether the host refused), Waiting, or Made once the socket has just
    // gone to stream (as a socket: the stream's writes never raise SIGPIPE).
    enum Progress { Failed, Waiting, Made };
    Progress step_into(FdStream& stream, bool& refused, std::string& why);
    std::string why() const { return why_; }
    std::string where() const { return host_ + ":" + port_; }
    // Why a connected line ended, from the stream's result (Failed: errno says how).
    std::string ended_why(FdStream::Result r) const;
    LineWait wait() const;

    // The name service's request with what it points into, apart from the connection, so
    // that it can outlive it.
    struct Lookup;

  private:
    bool try_next();
    std::string host_, port_;
    State state_ = Resolving;
    std::unique_ptr<Lookup> lookup_;
    addrinfo* next_ = nullptr;
    int socket_ = -1;
    int refused_ = 0;
    std::string why_;
    std::chrono::steady_clock::time_point deadline_;
};
