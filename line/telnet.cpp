// telnet://HOST[:PORT]: TCP with telnet negotiation (libtelnet). BINARY both ways, SGA, the
// server's ECHO, the terminal type and the window size of the emulation in use. 0xFF is data:
// libtelnet doubles it on the way out and undoes the doubling on the way in. Without BINARY
// the NVT rule for CR holds: CR is sent as CR NUL, and a NUL after a received CR is dropped.
#include "line/backends.h"
#include "line/fd.h"
#include <cstring>
#include <libtelnet.h>
#include <poll.h>
#include <string>
#include <utility>
#include <vector>

namespace {
const telnet_telopt_t TELOPTS[] = {
    {TELNET_TELOPT_BINARY, TELNET_WILL, TELNET_DO}, {TELNET_TELOPT_SGA, TELNET_WILL, TELNET_DO},
    {TELNET_TELOPT_ECHO, TELNET_WONT, TELNET_DO},   {TELNET_TELOPT_TTYPE, TELNET_WILL, TELNET_DONT},
    {TELNET_TELOPT_NAWS, TELNET_WILL, TELNET_DONT}, {-1, 0, 0},
};
constexpr uint8_t CR = 13, NUL = 0;
constexpr uint8_t IAC = 255, SB = 250, SE = 240, WILL = 251, DONT = 254;
// The longest subnegotiation this side reads; a longer one is dropped whole, with a notice.
constexpr std::size_t SB_LIMIT = 4096;

// The bytes from the host on their way to libtelnet. Subnegotiations are taken out here:
// libtelnet's own buffer ends at 16 KiB, after which it reads the rest of one as data, and one
// of an option that was never agreed on (COMPRESS2) would turn its decompression on. Only a
// whole subnegotiation of the terminal type (the one this side answers), no longer than
// SB_LIMIT, goes on to it; all the rest passes as it came. The states follow libtelnet's, so
// that both always agree on where a command begins.
class SubnegotiationFilter {
  public:
    // The bytes of p to pass to libtelnet, appended to pass. True once when a subnegotiation
    // over SB_LIMIT has begun to be dropped.
    bool feed(const uint8_t* p, std::size_t n, std::vector<char>& pass) {
        bool overlong = false;
        for (std::size_t i = 0; i < n; ++i) {
            uint8_t b = p[i];
            switch (state_) {
            case Data: {
                // Runs of data go on whole.
                const void* at = std::memchr(p + i, IAC, n - i);
                std::size_t end = at ? std::size_t(static_cast<const uint8_t*>(at) - p) : n;
                pass.insert(pass.end(), p + i, p + end);
                i = end;
                if (at) state_ = Iac;
                break;
            }
            case Iac:
                command(b, pass);
                break;
            case Option:
                pass.push_back(char(b));
                state_ = Data;
                break;
            case SbOption:
                option_ = b;
                length_ = 0;
                content_.clear();
                state_ = SbData;
                break;
            case SbData: {
                // Runs of its bytes are taken whole.
                const void* at = std::memchr(p + i, IAC, n - i);
                std::size_t end = at ? std::size_t(static_cast<const uint8_t*>(at) - p) : n;
                overlong |= keep(p + i, end - i);
                i = end;
                if (at) state_ = SbIac;
                break;
            }
            case SbIac:
                if (b == IAC) {
                    overlong |= keep(p + i, 1);
                    state_ = SbData;
                } else {
                    // IAC SE ends it; any other command ends it too and is then read as one.
                    finish(pass);
                    if (b == SE)
                        state_ = Data;
                    else
                        command(b, pass);
                }
                break;
            }
        }
        return overlong;
    }
    uint8_t option() const { return option_; }

  private:
    enum State { Data, Iac, Option, SbOption, SbData, SbIac };

    // The byte after an IAC outside a subnegotiation.
    void command(uint8_t b, std::vector<char>& pass) {
        if (b == SB) {
            state_ = SbOption;
            return;
        }
        pass.push_back(char(IAC));
        pass.push_back(char(b));
        state_ = b >= WILL && b <= DONT ? Option : Data;
    }
    // n more bytes of the subnegotiation; true when they take it over SB_LIMIT.
    bool keep(const uint8_t* bytes, std::size_t n) {
        bool was_within = length_ <= SB_LIMIT;
        length_ += n;
        if (length_ > SB_LIMIT) return was_within;
        if (option_ == TELNET_TELOPT_TTYPE)
            content_.append(reinterpret_cast<const char*>(bytes), n);
        return false;
    }
    void finish(std::vector<char>& pass) {
        if (option_ != TELNET_TELOPT_TTYPE || length_ > SB_LIMIT) return;
        const char start[] = {char(IAC), char(SB), char(option_)};
        pass.insert(pass.end(), start, start + 3);
        for (char c : content_) {
            pass.push_back(c);
            if (uint8_t(c) == IAC) pass.push_back(c);
        }
        pass.push_back(char(IAC));
        pass.push_back(char(SE));
    }

    State state_ = Data;
    uint8_t option_ = 0;
    std::size_t length_ = 0;
    std::string content_;
};

class TelnetLine : public LineBackend {
  public:
    TelnetLine(const std::string& host, const std::string& port) : connect_(host, port) {
        telnet_ = telnet_init(TELOPTS, &TelnetLine::event, 0, this);
    }
    ~TelnetLine() override {
        if (telnet_) telnet_free(telnet_);
    }

    bool service(ByteQueue& in, std::size_t room, ByteQueue& out, std::string& why) override {
        if (!telnet_) {
            why = "cannot start telnet (out of memory)";
            return false;
        }
        if (!connected_) {
            TcpConnect::Progress p = connect_.step_into(stream_, refused_, why);
            if (p != TcpConnect::Made) return p == TcpConnect::Waiting;
            connected_ = true;
            add_notice("connected to " + connect_.where() + " (telnet)");
            telnet_negotiate(telnet_, TELNET_WILL, TELNET_TELOPT_BINARY);
            telnet_negotiate(telnet_, TELNET_DO, TELNET_TELOPT_BINARY);
            telnet_negotiate(telnet_, TELNET_DO, TELNET_TELOPT_SGA);
            telnet_negotiate(telnet_, TELNET_WILL, TELNET_TELOPT_TTYPE);
            telnet_negotiate(telnet_, TELNET_WILL, TELNET_TELOPT_NAWS);
        }
        // What the program sends, escaped, after what the socket has not taken yet.
        while (!out.empty() && socket_out_.size() < 65536) {
            std::size_t n = out.size() < 4096 ? out.size() : 4096;
            if (binary_out_) {
                telnet_send(telnet_, reinterpret_cast<const char*>(out.front()), n);
            } else {
                for (std::size_t i = 0; i < n; ++i) {
                    char c = char(out.front()[i]);
                    telnet_send(telnet_, &c, 1);
                    if (uint8_t(c) == CR) telnet_send(telnet_, "\0", 1);
                }
            }
            out.drop(n);
        }
        in_ = &in;
        FdStream::Result r = stream_.write(socket_out_);
        if (r == FdStream::Open) {
            raw_.clear();
            r = stream_.read(raw_, room);
            pass_.clear();
            if (filter_.feed(raw_.front(), raw_.size(), pass_) && !overlong_reported_) {
                overlong_reported_ = true;
                add_notice(connect_.where() + " sent a telnet subnegotiation (option " +
                           std::to_string(filter_.option()) + ") longer than " +
                           std::to_string(SB_LIMIT) + " bytes: it is dropped, not shown");
            }
            if (!pass_.empty()) telnet_recv(telnet_, pass_.data(), pass_.size());
            raw_.clear();
            if (r == FdStream::Open) r = stream_.write(socket_out_); // the answers to options
        }
        in_ = nullptr;
        if (!error_.empty()) {
            why = "telnet error from " + connect_.where() + ": " + error_;
            return false;
        }
        if (r == FdStream::Open) return true;
        why = connect_.ended_why(r);
        return false;
    }

    LineWait wait(bool want_input, bool out_pending) const override {
        if (!connected_) return connect_.wait();
        bool writing = out_pending || !socket_out_.empty();
        return {stream_.fd(), short((want_input ? POLLIN : 0) | (writing ? POLLOUT : 0)), -1};
    }
    bool carrier() const override { return connected_; }
    bool refused() const override { return refused_; }
    std::string take_notice() override { return std::exchange(notice_, {}); }
    std::size_t unsent() const override { return socket_out_.size(); }
    std::size_t unsent_in_system() const override { return stream_.queued(); }
    std::size_t give_up() override {
        std::size_t n = socket_out_.size() + stream_.abandon();
        socket_out_.clear();
        return n;
    }

    void set_terminal(const LineTerminal& t) override {
        bool resized = t.columns != terminal_.columns || t.rows != terminal_.rows;
        terminal_ = t;
        if (naws_ && resized) send_window_size();
    }

  private:
    void add_notice(const std::string& text) { notice_ += (notice_.empty() ? "" : "; ") + text; }

    void send_window_size() {
        unsigned char size[4] = {uint8_t(terminal_.columns >> 8), uint8_t(terminal_.columns),
                                 uint8_t(terminal_.rows >> 8), uint8_t(terminal_.rows)};
        telnet_begin_sb(telnet_, TELNET_TELOPT_NAWS);
        telnet_send(telnet_, reinterpret_cast<const char*>(size), sizeof size);
        telnet_finish_sb(telnet_);
    }

    void data(const uint8_t* p, std::size_t n) {
        for (std::size_t i = 0; i < n; ++i) {
            bool after_cr = last_was_cr_;
            last_was_cr_ = p[i] == CR;
            if (!binary_in_ && after_cr && p[i] == NUL) continue;
            if (in_) in_->push(p[i]);
        }
    }

    static void event(telnet_t*, telnet_event_t* ev, void* user) {
        auto* self = static_cast<TelnetLine*>(user);
        switch (ev->type) {
        case TELNET_EV_DATA:
            self->data(reinterpret_cast<const uint8_t*>(ev->data.buffer), ev->data.size);
            break;
        case TELNET_EV_SEND:
            self->socket_out_.push(ev->data.buffer, ev->data.size);
            break;
        case TELNET_EV_WILL:
            if (ev->neg.telopt == TELNET_TELOPT_BINARY) self->binary_in_ = true;
            break;
        case TELNET_EV_WONT:
            if (ev->neg.telopt == TELNET_TELOPT_BINARY) self->binary_in_ = false;
            break;
        case TELNET_EV_DO:
            if (ev->neg.telopt == TELNET_TELOPT_BINARY) self->binary_out_ = true;
            if (ev->neg.telopt == TELNET_TELOPT_NAWS) {
                self->naws_ = true;
                self->send_window_size();
            }
            break;
        case TELNET_EV_DONT:
            if (ev->neg.telopt == TELNET_TELOPT_BINARY) self->binary_out_ = false;
            if (ev->neg.telopt == TELNET_TELOPT_NAWS) self->naws_ = false;
            break;
        case TELNET_EV_TTYPE:
            if (ev->ttype.cmd == TELNET_TTYPE_SEND)
                telnet_ttype_is(self->telnet_, self->terminal_.type.c_str());
            break;
        case TELNET_EV_ERROR:
            self->error_ = ev->error.msg ? ev->error.msg : "protocol error";
            break;
        default:
            break;
        }
    }

    TcpConnect connect_;
    FdStream stream_;
    telnet_t* telnet_ = nullptr;
    bool connected_ = false, refused_ = false;
    bool binary_in_ = false, binary_out_ = false, naws_ = false, last_was_cr_ = false;
    LineTerminal terminal_;
    ByteQueue socket_out_, raw_;
    SubnegotiationFilter filter_;
    std::vector<char> pass_;
    bool overlong_reported_ = false;
    ByteQueue* in_ = nullptr;
    std::string notice_, error_;
};
} // namespace

std::unique_ptr<LineBackend> make_telnet_line(const std::string& host, const std::string& port) {
    return std::make_unique<TelnetLine>(host, port);
}
