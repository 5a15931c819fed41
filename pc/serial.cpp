// The serial port: two queues between the program and the host line, moved at the front
// end's turns.
#include "pc/serial.h"
#include "pc/pc.h"
#include <chrono>
#include <cstdio>
#include <cstring>
#include <poll.h>

namespace {
// While the host has nothing to say, a keyboard poll looks at the line only every this many
// times, so a dump that plays beside a quiet line costs no system call a byte; bytes to send
// go out at every this many polls too (a key typed by hand goes at once all the same: the
// front end's wait that follows services the line), or as soon as this many wait.
constexpr unsigned QUIET_POLLS_PER_LOOK = 32;
constexpr unsigned SEND_POLLS_PER_LOOK = 16;
constexpr std::size_t SEND_AT_ONCE = 4096;
// A receive queue below this is topped up at the next poll.
constexpr std::size_t RECEIVE_LOW = 16 * 1024;
// The host is reported as not reading once this much waits for it.
constexpr std::size_t SLOW_HOST_BYTES = 64 * 1024;

// News of the line goes off the emulated screen (the title, standard error), so that the
// screen and the screen file stay what the host sent.
void report(Pc& pc, const std::string& message) {
    pc_notice(pc, "line: " + message);
}

std::string bytes_text(uint64_t n) {
    return std::to_string(n) + (n == 1 ? " byte" : " bytes");
}

void set_phase(SerialPort& s, LinePhase phase) {
    LineStatus& st = s.status;
    if (st.phase == phase) return;
    auto now = std::chrono::steady_clock::now();
    if (phase == LinePhase::Connected) {
        st.connected_at = now;
        st.had_call = true;
    } else if (st.phase == LinePhase::Connected) {
        st.ended_at = now;
    }
    if (phase != LinePhase::Closed) {
        st.why.clear();
        st.hung_up = false;
    }
    if (phase == LinePhase::Opening) st.had_call = false;
    st.phase = phase;
}

// The line is taken away: what still waited for the host is counted as not sent. Returns how
// many bytes that was.
uint64_t drop_line(Pc& pc) {
    SerialPort& s = pc.serial;
    uint64_t lost = s.to_send.size() + s.line->give_up();
    s.not_sent += lost;
    s.line.reset();
    s.to_send.clear();
    ++pc.activity;
    return lost;
}

void closed(Pc& pc, const std::string& why, bool hung_up, uint64_t lost) {
    SerialPort& s = pc.serial;
    set_phase(s, LinePhase::Closed);
    s.status.why = why;
    s.status.hung_up = hung_up;
    std::string text = why;
    if (lost > 0) text += " (" + bytes_text(lost) + " for the host were not sent)";
    report(pc, text);
}

// The line is gone by itself (the far end, an error).
void lose_line(Pc& pc, const std::string& why) {
    uint64_t lost = drop_line(pc);
    closed(pc, why.empty() ? "the line has closed" : why, false, lost);
}

// A transfer that has finished: said off the screen, kept for the strip, let go of.
void transfer_finished(Pc& pc) {
    SerialPort& s = pc.serial;
    s.last_transfer = s.transfer->progress();
    ++s.transfers_finished;
    s.transfer.reset();
    s.transfer_in.clear();
    std::string text =
        "transfer " + std::string(s.last_transfer.failed ? "failed: " : "") + s.last_transfer.why;
    for (const std::string& f : s.last_transfer.saved) text += "; saved " + f;
    report(pc, text);
    ++pc.activity;
}

// While a transfer runs the line's bytes are its own: what the host sends goes to it, what it
// makes goes to the host. A line that closes meanwhile lets it end by itself.
void transfer_service(Pc& pc) {
    SerialPort& s = pc.serial;
    if (s.line) {
        std::size_t room = s.transfer_in.size() < SERIAL_RECEIVE_LIMIT
                               ? SERIAL_RECEIVE_LIMIT - s.transfer_in.size()
                               : 0;
        std::string why;
        bool open = s.line->service(s.transfer_in, room, s.to_send, why);
        s.not_sent += s.line->take_dropped();
        std::string notice = s.line->take_notice();
        if (!notice.empty()) report(pc, notice);
        if (!open) {
            s.transfer->from_host(s.transfer_in);
            s.transfer->end_of_host();
            // What still waited for the host was the protocol's, not the user's: the
            // transfer's own result says how it ended (a sender that leaves after its last
            // file does not wait for the receiver's closing frame).
            uint64_t kept = s.not_sent;
            drop_line(pc);
            s.not_sent = kept;
            closed(pc, why.empty() ? "the line has closed" : why, false, 0);
        }
    }
    if (!s.line) s.transfer->end_of_host(); // hung up, or closed: the engine ends by itself
    s.transfer->from_host(s.transfer_in);
    s.transfer->service(s.to_send);
    if (!s.line) s.to_send.clear();
    ++pc.activity;
    if (s.transfer->progress().finished) transfer_finished(pc);
}

// A ZMODEM sender's start among the bytes the host has just sent (from had on): what follows
// it is the transfer's, which starts by itself as a download.
void watch_for_zmodem(Pc& pc, std::size_t had) {
    SerialPort& s = pc.serial;
    std::size_t n = s.received.size() - had;
    std::size_t at = find_zmodem_start(s.received.front() + had, n, s.zmodem_matched);
    if (at == n) return;
    std::string error;
    TransferRequest request;
    request.folder = s.downloads;
    std::unique_ptr<LineTransfer> t = s.start_transfer(request, error);
    if (!t) {
        report(pc, "the host starts a ZMODEM transfer, which cannot be received: " + error);
        return;
    }
    s.transfer = std::move(t);
    s.transfer_started = std::chrono::steady_clock::now();
    s.received.move_tail(had + at, s.transfer_in);
    report(pc, "receiving by ZMODEM into " + (s.downloads.empty() ? "." : s.downloads));
}
} // namespace

uint8_t serial_send(Pc& pc, uint8_t byte) {
    SerialPort& s = pc.serial;
    // While a transfer runs nothing else may go to the host between its bytes.
    if (!s.line || s.transfer) return SERIAL_TIMED_OUT;
    if (s.to_send.size() >= SERIAL_SEND_BOUND) {
        ++s.not_sent;
        if (!s.refused_reported) {
            s.refused_reported = true;
            report(pc, "the host does not read: bytes for it are refused (they are counted)");
        }
        return SERIAL_TIMED_OUT;
    }
    s.to_send.push(byte);
    return SERIAL_TRANSMIT_EMPTY;
}

bool serial_send_room(const Pc& pc) {
    return pc.serial.to_send.size() < SERIAL_SEND_LIMIT;
}

SerialStatus serial_status(const Pc& pc) {
    const SerialPort& s = pc.serial;
    SerialStatus st;
    if (!s.received.empty()) st.line |= SERIAL_DATA_READY;
    if (s.line && serial_send_room(pc)) st.line |= SERIAL_TRANSMIT_EMPTY;
    if (s.line) st.modem |= SERIAL_DATA_SET_READY | SERIAL_CLEAR_TO_SEND;
    if (s.line && s.line->carrier()) st.modem |= SERIAL_CARRIER_DETECT;
    return st;
}

void serial_attach(Pc& pc, std::unique_ptr<LineBackend> line, const std::string& address,
                   LineOpener reopen) {
    SerialPort& s = pc.serial;
    s.line = std::move(line);
    s.opened = s.line != nullptr;
    s.status = LineStatus{};
    if (!s.opened) return;
    s.status.address = address;
    s.reopen = std::move(reopen);
    set_phase(s, LinePhase::Opening);
}

bool serial_hang_up(Pc& pc) {
    if (!pc.serial.line) return false;
    uint64_t lost = drop_line(pc);
    closed(pc, "hung up", true, lost);
    return true;
}

bool serial_reconnect(Pc& pc) {
    SerialPort& s = pc.serial;
    if (!s.opened || s.status.address.empty() || !s.reopen) return false;
    uint64_t lost = s.line ? drop_line(pc) : 0;
    report(pc, "reconnecting to " + s.status.address +
                   (lost > 0 ? " (" + bytes_text(lost) + " for the host were not sent)" : ""));
    std::string why;
    std::unique_ptr<LineBackend> line = s.reopen(s.status.address, why);
    if (!line) {
        s.status.had_call = false;
        closed(pc, why, false, 0);
        return true;
    }
    s.line = std::move(line);
    s.idle_turns = s.send_turns = 0;
    s.refused_reported = s.slow_reported = s.held_reported = false;
    set_phase(s, LinePhase::Opening);
    // A loop already named its terminal: the new call hears of it at once.
    if (s.started) s.line->set_terminal(s.terminal);
    ++pc.activity;
    return true;
}

void serial_set_terminal(Pc& pc, const LineTerminal& terminal) {
    SerialPort& s = pc.serial;
    s.terminal = terminal;
    s.started = true;
    if (s.line) s.line->set_terminal(terminal);
}

void serial_service(Pc& pc) {
    SerialPort& s = pc.serial;
    if (s.transfer) {
        transfer_service(pc);
        return;
    }
    if (!s.line || !s.started) return;
    std::size_t had_in = s.received.size(), had_out = s.to_send.size();
    std::size_t room =
        s.received.size() < SERIAL_RECEIVE_LIMIT ? SERIAL_RECEIVE_LIMIT - s.received.size() : 0;
    std::string why;
    bool open = s.line->service(s.received, room, s.to_send, why);
    s.not_sent += s.line->take_dropped();
    std::string notice = s.line->take_notice();
    if (!notice.empty()) report(pc, notice);
    if (s.start_transfer && s.received.size() > had_in) watch_for_zmodem(pc, had_in);
    if (s.received.size() != had_in || s.to_send.size() != had_out) {
        ++pc.activity;
        s.idle_turns = 0;
    }
    // One notice while the host is behind, not one each time it takes a little.
    if (s.to_send.empty()) {
        s.refused_reported = false;
        s.held_reported = false;
    }
    std::size_t waiting = s.to_send.size() + s.line->unsent();
    if (waiting >= SLOW_HOST_BYTES && !s.slow_reported) {
        s.slow_reported = true;
        report(pc, "the host is not reading what is sent to it");
    } else if (waiting == 0) {
        s.slow_reported = false;
    }
    if (!open) {
        lose_line(pc, why);
        return;
    }
    // The carrier comes (a connection made, a modem's call) and goes (a modem that hangs up);
    // each change is said once, by the back end's own notice where it gave one.
    bool carrier = s.line->carrier();
    if (carrier != (s.status.phase == LinePhase::Connected)) {
        set_phase(s, carrier ? LinePhase::Connected : LinePhase::Opening);
        if (notice.empty())
            report(pc, carrier ? "connected (" + s.status.address + ")" : "no carrier");
    }
}

void serial_poll_service(Pc& pc) {
    SerialPort& s = pc.serial;
    if (!s.to_send.empty()) {
        if (++s.send_turns >= SEND_POLLS_PER_LOOK || s.to_send.size() >= SEND_AT_ONCE) {
            s.send_turns = 0;
            serial_service(pc);
        }
        return;
    }
    if (s.received.size() < RECEIVE_LOW && s.idle_turns++ % QUIET_POLLS_PER_LOOK == 0)
        serial_service(pc);
}

uint64_t serial_quiet_polls(const Pc& pc) {
    const SerialPort& s = pc.serial;
    if (!s.line || s.transfer || !s.to_send.empty() || s.received.size() <= RECEIVE_LOW) return 0;
    return s.received.size() - RECEIVE_LOW;
}

LineWait serial_wait(const Pc& pc) {
    const SerialPort& s = pc.serial;
    if (s.transfer) {
        // The line and the engine both: the line's descriptor, with a turn each millisecond
        // for what the engine makes (a transfer is never idle for long).
        LineWait w =
            s.line ? s.line->wait(s.transfer_in.size() < SERIAL_RECEIVE_LIMIT, !s.to_send.empty())
                   : s.transfer->wait();
        if (w.turn_ms < 0 || w.turn_ms > 1) w.turn_ms = 1;
        return w;
    }
    if (!s.line || !s.started) return {};
    return s.line->wait(s.received.size() < SERIAL_RECEIVE_LIMIT, !s.to_send.empty());
}

void serial_wait_and_service(Pc& pc, int ms) {
    LineWait w = serial_wait(pc);
    if (w.turn_ms >= 0 && w.turn_ms < ms) ms = w.turn_ms;
    pollfd p{w.fd, w.events, 0};
    poll(w.fd >= 0 ? &p : nullptr, w.fd >= 0 ? 1 : 0, ms);
    serial_service(pc);
}

uint64_t serial_drain(Pc& pc, int ms) {
    SerialPort& s = pc.serial;
    if (!s.line || !s.started) return serial_give_up(pc);
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (s.line &&
           (!s.to_send.empty() || s.line->unsent() > 0 || s.line->unsent_in_system() > 0)) {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                        deadline - std::chrono::steady_clock::now())
                        .count();
        if (left <= 0) break;
        // The system's queue empties without a poll event: a look every few milliseconds.
        LineWait w = s.line->wait(false, !s.to_send.empty());
        int slice = int(left < 5 ? left : 5);
        if (w.fd >= 0 && !s.to_send.empty()) {
            pollfd p{w.fd, w.events, 0};
            poll(&p, 1, slice);
        } else {
            poll(nullptr, 0, slice);
        }
        serial_service(pc);
    }
    return serial_give_up(pc);
}

uint64_t serial_give_up(Pc& pc) {
    SerialPort& s = pc.serial;
    if (s.line) {
        s.not_sent += s.to_send.size() + s.line->give_up();
        s.to_send.clear();
    }
    return s.not_sent;
}

void serial_set_transfers(Pc& pc, TransferStarter starter, const std::string& downloads) {
    pc.serial.start_transfer = std::move(starter);
    pc.serial.downloads = downloads;
}

bool serial_start_transfer(Pc& pc, TransferRequest request, std::string& error) {
    SerialPort& s = pc.serial;
    if (!s.start_transfer) {
        error = "file transfers are not available";
        return false;
    }
    if (!s.line || !s.started) {
        error = "no line is open";
        return false;
    }
    if (s.transfer) {
        error = "a transfer is running";
        return false;
    }
    if (!request.upload) request.folder = s.downloads;
    std::unique_ptr<LineTransfer> t = s.start_transfer(request, error);
    if (!t) return false;
    s.transfer = std::move(t);
    s.zmodem_matched = 0;
    s.transfer_started = std::chrono::steady_clock::now();
    report(pc, std::string(request.upload ? "sending" : "receiving") + " by " +
                   transfer_protocol_name(request.protocol));
    ++pc.activity;
    return true;
}

bool serial_cancel_transfer(Pc& pc) {
    if (!pc.serial.transfer) return false;
    pc.serial.transfer->cancel();
    ++pc.activity;
    return true;
}

bool serial_transfer_running(const Pc& pc) {
    return pc.serial.transfer != nullptr;
}

TransferProgress serial_transfer_progress(const Pc& pc) {
    return pc.serial.transfer ? pc.serial.transfer->progress() : pc.serial.last_transfer;
}

std::size_t find_zmodem_start(const uint8_t* p, std::size_t n, int& matched) {
    static const uint8_t START[] = {'*', '*', 0x18, 'B', '0', '0'};
    constexpr int LENGTH = int(sizeof START);
    for (std::size_t i = 0; i < n; ++i) {
        if (matched == 0) {
            // Nothing matched so far: only a '*' can begin a start, so skip to the next one.
            const void* star = std::memchr(p + i, '*', n - i);
            if (!star) return n;
            i = std::size_t(static_cast<const uint8_t*>(star) - p);
        }
        if (p[i] == START[matched]) {
            if (++matched == LENGTH) {
                matched = 0;
                return i + 1 >= std::size_t(LENGTH) ? i + 1 - LENGTH : 0;
            }
        } else if (p[i] == '*') {
            matched = matched == 2 ? 2 : 1; // "**" may still begin one
        } else {
            matched = 0;
        }
    }
    return n;
}

bool transfer_protocol_named(const std::string& name, TransferProtocol& protocol) {
    for (TransferProtocol p : {TransferProtocol::Xmodem, TransferProtocol::Xmodem1k,
                               TransferProtocol::Ymodem, TransferProtocol::Zmodem}) {
        if (name == transfer_protocol_name(p)) {
            protocol = p;
            return true;
        }
    }
    return false;
}

const char* transfer_protocol_name(TransferProtocol protocol) {
    switch (protocol) {
    case TransferProtocol::Xmodem:
        return "xmodem";
    case TransferProtocol::Xmodem1k:
        return "xmodem-1k";
    case TransferProtocol::Ymodem:
        return "ymodem";
    case TransferProtocol::Zmodem:
    default:
        return "zmodem";
    }
}
