// modem: a Hayes-style modem on the line. In command mode it reads AT commands from what the
// program sends and answers with result codes; ATDT HOST[:PORT] dials a telnet host, and once
// connected the bytes pass through until the line drops, ATH hangs up after +++ (with the
// guard time of register S12 before and after it), or ATZ resets. On the Atari screen its
// lines end in 0x9B and 0x9B ends a command; on the VT100 screen CR LF and CR.
#include "line/backends.h"
#include "line/fd.h"
#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <poll.h>
#include <utility>

namespace {
using Clock = std::chrono::steady_clock;

constexpr uint8_t ATASCII_EOL = 0x9B, ATASCII_BACKSPACE = 0x7E;
constexpr uint8_t CR = 13, LF = 10, BS = 8, DEL = 127;
constexpr std::size_t COMMAND_LIMIT = 80; // characters of a command line, blanks too
constexpr int REGISTERS = 32;
constexpr int S_ESCAPE = 2, S_GUARD = 12; // escape character; guard time in 50ths of a second
constexpr int DEFAULT_TELNET_PORT = 23;
constexpr const char* IDENTITY = "GLYPHEX modem (telnet dialling)";

enum Result { OK, CONNECT, RING, NO_CARRIER, ERROR, NO_DIALTONE, BUSY, NO_ANSWER };
struct ResultText {
    int code;
    const char* text;
};
constexpr ResultText RESULTS[] = {
    {0, "OK"},    {1, "CONNECT"},     {2, "RING"}, {3, "NO CARRIER"},
    {4, "ERROR"}, {6, "NO DIALTONE"}, {7, "BUSY"}, {8, "NO ANSWER"},
};

class ModemLine : public LineBackend {
  public:
    ModemLine() { reset(); }

    bool service(ByteQueue& in, std::size_t room, ByteQueue& out, std::string&) override {
        in_ = &in;
        while (!out.empty()) {
            if (state_ == Online) {
                forward(out);
                break;
            }
            take(out.pop());
        }
        if (state_ == Dialing) dial_step();
        if (state_ == Online) {
            std::string why;
            bool due = escape_due(); // before reading: what comes after the escape waits
            if (!link_->service(in, due ? 0 : room, link_out_, why)) {
                hang_up_dropped(why);
            } else if (due) {
                plus_count_ = 0;
                state_ = OnlineCommand;
                result(OK);
            }
        }
        in_ = nullptr;
        return true;
    }

    LineWait wait(bool want_input, bool out_pending) const override {
        LineWait w;
        if (link_ && (state_ == Online || state_ == Dialing))
            w = link_->wait(want_input, out_pending || !link_out_.empty());
        if (state_ == Online && plus_count_ == 3) w.turn_ms = guard_left_ms();
        return w;
    }
    bool carrier() const override {
        return link_ && (state_ == Online || state_ == OnlineCommand) && link_->carrier();
    }
    void set_terminal(const LineTerminal& t) override {
        terminal_ = t;
        if (link_) link_->set_terminal(t);
    }
    std::size_t unsent() const override { return link_out_.size() + (link_ ? link_->unsent() : 0); }
    std::size_t unsent_in_system() const override { return link_ ? link_->unsent_in_system() : 0; }
    std::size_t give_up() override {
        std::size_t n = link_out_.size() + (link_ ? link_->give_up() : 0);
        link_out_.clear();
        return n;
    }
    std::size_t take_dropped() override { return std::exchange(dropped_, 0); }
    std::string take_notice() override {
        std::string n = std::exchange(notice_, {});
        if (link_) {
            std::string inner = link_->take_notice();
            if (!inner.empty()) n = n.empty() ? inner : n + "; " + inner;
        }
        return n;
    }

  private:
    enum State { Command, Dialing, Online, OnlineCommand };

    void reset() {
        for (int& r : s_) r = 0;
        s_[S_ESCAPE] = '+';
        s_[S_GUARD] = 50;
        echo_ = true;
        verbose_ = true;
        quiet_ = false;
    }

    std::string line_end() const { return terminal_.atascii ? "\x9B" : "\r\n"; }
    void say(const std::string& text) {
        if (in_) in_->push(line_end() + text + line_end());
    }
    void result(Result r) {
        if (quiet_ || !in_) return;
        const ResultText& t = RESULTS[int(r)];
        if (verbose_)
            say(t.text);
        else
            in_->push(std::to_string(t.code) + (terminal_.atascii ? "\x9B" : "\r"));
    }

    // A byte typed in command mode.
    void take(uint8_t byte) {
        if (state_ == Dialing) { // any key ends the dialling
            link_.reset();
            state_ = Command;
            result(NO_CARRIER);
            return;
        }
        if (echo_ && in_) in_->push(byte);
        bool atascii = terminal_.atascii;
        if ((atascii && byte == ATASCII_EOL) || (!atascii && byte == CR)) {
            std::string line = std::exchange(command_, {});
            execute(line, std::exchange(overflowed_, false));
            return;
        }
        if (!atascii && byte == LF) return;
        if ((atascii && byte == ATASCII_BACKSPACE) || (!atascii && (byte == BS || byte == DEL))) {
            if (!command_.empty()) command_.pop_back();
            return;
        }
        if (byte >= 32 && byte < 127) {
            // A command longer than the buffer is not cut to fit: the whole line is refused.
            if (command_.size() < COMMAND_LIMIT)
                command_ += char(byte);
            else
                overflowed_ = true;
        }
    }

    // The bytes of the online state go to the far end; three escape characters with the
    // guard time around them return to command mode (they are sent too, as a modem does).
    void forward(ByteQueue& out) {
        auto now = Clock::now();
        while (!out.empty()) {
            uint8_t b = out.pop();
            if (b == uint8_t(s_[S_ESCAPE]) && plus_count_ < 3 &&
                (plus_count_ > 0 || now - last_sent_ >= guard())) {
                ++plus_count_;
            } else {
                plus_count_ = 0;
            }
            last_sent_ = now;
            link_out_.push(b);
        }
    }
    Clock::duration guard() const { return std::chrono::milliseconds(s_[S_GUARD] * 20); }
    bool escape_due() const { return plus_count_ == 3 && Clock::now() - last_sent_ >= guard(); }
    int guard_left_ms() const {
        auto left = guard() - (Clock::now() - last_sent_);
        auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(left).count();
        return ms < 0 ? 0 : int(ms) + 1;
    }

    void dial_step() {
        std::string why;
        if (!link_->service(*in_, 0, link_out_, why)) {
            bool refused = link_->refused();
            link_.reset();
            state_ = Command;
            notice_ = why;
            result(refused ? BUSY : NO_CARRIER);
            return;
        }
        if (link_->carrier()) {
            state_ = Online;
            plus_count_ = 0;
            last_sent_ = Clock::now();
            result(CONNECT);
        }
    }

    // The call ends: what was still on its way to the host is counted as dropped.
    void end_call() {
        if (link_) dropped_ += link_out_.size() + link_->give_up();
        link_.reset();
        link_out_.clear();
    }

    void hang_up_dropped(const std::string& why) {
        end_call();
        state_ = Command;
        notice_ = why;
        result(NO_CARRIER);
    }

    void hang_up() {
        if (link_) notice_ = "hung up";
        end_call();
        state_ = Command;
    }

    // One command line: AT and a run of commands; overflowed: more was typed than the
    // buffer holds, and the line gets ERROR without any of it being run.
    void execute(const std::string& raw, bool overflowed) {
        std::string line;
        for (char c : raw)
            if (c != ' ') line += c;
        if (line.empty()) return;
        if (line.size() < 2 || std::toupper(uint8_t(line[0])) != 'A' ||
            std::toupper(uint8_t(line[1])) != 'T')
            return; // not for the modem
        if (overflowed) return result(ERROR);
        std::size_t i = 2;
        auto digit = [&](int fallback) {
            if (i < line.size() && std::isdigit(uint8_t(line[i]))) return line[i++] - '0';
            return fallback;
        };
        auto number = [&]() {
            int n = 0;
            bool any = false;
            while (i < line.size() && std::isdigit(uint8_t(line[i])) && n < 1000) {
                n = n * 10 + (line[i++] - '0');
                any = true;
            }
            return any ? n : -1;
        };
        while (i < line.size()) {
            char c = char(std::toupper(uint8_t(line[i++])));
            switch (c) {
            case 'D': {
                if (i < line.size() && std::strchr("TPtp", line[i])) ++i;
                dial(line.substr(i));
                return;
            }
            case 'E':
                echo_ = digit(0) == 1;
                break;
            case 'V':
                verbose_ = digit(0) == 1;
                break;
            case 'Q':
                quiet_ = digit(0) == 1;
                break;
            case 'H':
                if (digit(0) != 0) return result(ERROR);
                hang_up();
                break;
            case 'Z':
                digit(0);
                hang_up();
                reset();
                break;
            case 'I':
                digit(0);
                say(IDENTITY);
                break;
            case 'O':
                digit(0);
                if (!link_ || state_ != OnlineCommand) return result(NO_CARRIER);
                state_ = Online;
                last_sent_ = Clock::now();
                plus_count_ = 0;
                return result(CONNECT);
            case 'S': {
                int r = number();
                if (r < 0 || r >= REGISTERS || i >= line.size()) return result(ERROR);
                if (line[i] == '?') {
                    ++i;
                    char value[8];
                    std::snprintf(value, sizeof value, "%03d", s_[r]);
                    say(value);
                } else if (line[i] == '=') {
                    ++i;
                    int v = number();
                    if (v < 0 || v > 255) return result(ERROR);
                    s_[r] = v;
                } else {
                    return result(ERROR);
                }
                break;
            }
            case 'L':
            case 'M':
            case 'X':
                digit(0); // speaker and result sets: nothing to do on a line without a speaker
                break;
            case '&':
                if (i < line.size() && std::toupper(uint8_t(line[i])) == 'F') {
                    ++i;
                    digit(0);
                    reset();
                } else if (i < line.size()) {
                    ++i;
                    digit(0);
                }
                break;
            default:
                return result(ERROR);
            }
        }
        result(OK);
    }

    void dial(const std::string& address) {
        std::string host, port;
        if (link_ || address.empty() || !split_host_port(address, DEFAULT_TELNET_PORT, host, port))
            return result(ERROR);
        link_ = make_telnet_line(host, port);
        link_->set_terminal(terminal_);
        link_out_.clear();
        state_ = Dialing;
        notice_ = "dialling " + host + ":" + port;
        dial_step();
    }

    State state_ = Command;
    std::unique_ptr<LineBackend> link_;
    ByteQueue link_out_;
    ByteQueue* in_ = nullptr;
    std::string command_, notice_;
    LineTerminal terminal_;
    int s_[REGISTERS] = {};
    bool echo_ = true, verbose_ = true, quiet_ = false, overflowed_ = false;
    int plus_count_ = 0;
    Clock::time_point last_sent_{};
    std::size_t dropped_ = 0;
};
} // namespace

std::unique_ptr<LineBackend> make_modem_line() {
    return std::make_unique<ModemLine>();
}
