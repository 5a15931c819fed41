// raw://HOST:PORT: a plain TCP connection, the bytes as they are.
#include "line/backends.h"
#include "line/fd.h"
#include <cstring>
#include <poll.h>
#include <utility>

namespace {
// Carries bytes unchanged over one TCP connection. Until connected_ is set, each service call only
// moves connect_ on; once the socket has gone to stream_, that same call goes on to write and then
// read. connect_ is kept afterwards because it still supplies the host's name for notices and for
// the reason a line ended.
class RawLine : public LineBackend {
  public:
    RawLine(const std::string& host, const std::string& port) : connect_(host, port) {}

    bool service(ByteQueue& in, std::size_t room, ByteQueue& out, std::string& why) override {
        if (!connected_) {
            TcpConnect::Progress p = connect_.step_into(stream_, refused_, why);
            // Still waiting counts as success, so the line stays open; only a failed connection
            // returns false, with why and refused_ already set.
            if (p != TcpConnect::Made) return p == TcpConnect::Waiting;
            connected_ = true;
            notice_ = "connected to " + connect_.where();
        }
        FdStream::Result w = stream_.write(out);
        FdStream::Result r = w == FdStream::Open ? stream_.read(in, room) : w;
        if (r == FdStream::Open) return true;
        why = connect_.ended_why(r);
        return false;
    }

    LineWait wait(bool want_input, bool out_pending) const override {
        if (!connected_) return connect_.wait();
        // POLLOUT is asked for only with output pending, since an idle socket is nearly always
        // writable and would wake the caller continually.
        return {stream_.fd(), short((want_input ? POLLIN : 0) | (out_pending ? POLLOUT : 0)), -1};
    }
    bool carrier() const override { return connected_; }
    bool refused() const override { return refused_; }
    std::string take_notice() override { return std::exchange(notice_, {}); }
    std::size_t unsent_in_system() const override { return stream_.queued(); }
    std::size_t give_up() override { return stream_.abandon(); }

  private:
    TcpConnect connect_;
    FdStream stream_;
    bool connected_ = false, refused_ = false;
    std::string notice_;
};
} // namespace

std::unique_ptr<LineBackend> make_raw_line(const std::string& host, const std::string& port) {
    return std::make_unique<RawLine>(host, port);
}
