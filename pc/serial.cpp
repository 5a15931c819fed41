// The serial port: two queues between the program and the host line, moved at the front
// end's turns.
#include "pc/serial.h"
#include "pc/pc.h"
#include <chrono>
#include <cstdio>
#include <poll.h>

namespace {
// While the host has nothing to say, a keyboard poll looks at the line only every this many
// times, so a dump that plays beside a quiet line costs no system call a byte.
constexpr unsigned QUIET_POLLS_PER_LOOK = 32;
// A receive queue below this is topped up at the next poll.
constexpr std::size_t RECEIVE_LOW = 16 * 1024;
// The host is reported as not reading once this much waits for it.
constexpr std::size_t SLOW_HOST_BYTES = 64 * 1024;

// News of the line goes off the emulated screen (the title, standard error), so that the
// screen and the screen file stay what the host sent.
void report(Pc& pc, const std::string& message, bool) {
    pc_notice(pc, "line: " + message);
}
} // namespace

uint8_t serial_send(Pc& pc, uint8_t byte) {
    SerialPort& s = pc.serial;
    if (!s.line) return SERIAL_TIMED_OUT;
    if (s.to_send.size() >= SERIAL_SEND_LIMIT) {
        if (!s.refused_reported) {
            s.refused_reported = true;
            report(pc, "the host does not read: typed bytes are refused", true);
        }
        return SERIAL_TIMED_OUT;
    }
    s.to_send.push(byte);
    return SERIAL_TRANSMIT_EMPTY;
}

int serial_receive(Pc& pc) {
    SerialPort& s = pc.serial;
    if (s.received.empty()) return -1;
    ++s.delivered;
    uint8_t byte = s.received.pop();
    if (!s.watch.empty()) {
        s.watch_tail += char(byte);
        if (s.watch_tail.size() > s.watch.size()) s.watch_tail.erase(0, 1);
        if (s.watch_tail == s.watch) s.watch_seen = true;
    }
    return byte;
}

SerialStatus serial_status(const Pc& pc) {
    const SerialPort& s = pc.serial;
    SerialStatus st;
    if (!s.received.empty()) st.line |= SERIAL_DATA_READY;
    if (s.line && s.to_send.size() < SERIAL_SEND_LIMIT) st.line |= SERIAL_TRANSMIT_EMPTY;
    if (s.line) st.modem |= SERIAL_DATA_SET_READY | SERIAL_CLEAR_TO_SEND;
    if (s.line && s.line->carrier()) st.modem |= SERIAL_CARRIER_DETECT;
    return st;
}

void serial_attach(Pc& pc, std::unique_ptr<LineBackend> line) {
    SerialPort& s = pc.serial;
    s.line = std::move(line);
    s.opened = s.line != nullptr;
}

void serial_set_terminal(Pc& pc, const LineTerminal& terminal) {
    SerialPort& s = pc.serial;
    s.terminal = terminal;
    s.started = true;
    if (s.line) s.line->set_terminal(terminal);
}

void serial_service(Pc& pc) {
    SerialPort& s = pc.serial;
    if (!s.line || !s.started) return;
    std::size_t had_in = s.received.size(), had_out = s.to_send.size();
    std::size_t room =
        s.received.size() < SERIAL_RECEIVE_LIMIT ? SERIAL_RECEIVE_LIMIT - s.received.size() : 0;
    std::string why;
    bool open = s.line->service(s.received, room, s.to_send, why);
    std::string notice = s.line->take_notice();
    if (!notice.empty()) report(pc, notice, false);
    if (s.received.size() != had_in || s.to_send.size() != had_out) {
        ++pc.activity;
        s.idle_turns = 0;
        if (s.to_send.size() < had_out) s.refused_reported = false;
    }
    std::size_t waiting = s.to_send.size() + s.line->unsent();
    if (waiting >= SLOW_HOST_BYTES && !s.slow_reported) {
        s.slow_reported = true;
        report(pc, "the host is not reading what is sent to it", true);
    } else if (waiting == 0) {
        s.slow_reported = false;
    }
    if (!open) {
        s.line.reset();
        s.to_send.clear();
        ++pc.activity;
        report(pc, why.empty() ? "the line has closed" : why, true);
    }
}

void serial_poll_service(Pc& pc) {
    SerialPort& s = pc.serial;
    if (!s.to_send.empty()) {
        serial_service(pc);
        return;
    }
    if (s.received.size() < RECEIVE_LOW && s.idle_turns++ % QUIET_POLLS_PER_LOOK == 0)
        serial_service(pc);
}

LineWait serial_wait(const Pc& pc) {
    const SerialPort& s = pc.serial;
    if (!s.line || !s.started) return {};
    return s.line->wait(s.received.size() < SERIAL_RECEIVE_LIMIT, !s.to_send.empty());
}

void serial_drain(Pc& pc, int ms) {
    SerialPort& s = pc.serial;
    if (!s.line || !s.started) return;
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (s.line && (!s.to_send.empty() || s.line->unsent() > 0)) {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                        deadline - std::chrono::steady_clock::now())
                        .count();
        if (left <= 0) return;
        LineWait w = s.line->wait(false, !s.to_send.empty());
        int slice = int(left < 20 ? left : 20);
        if (w.fd >= 0) {
            pollfd p{w.fd, w.events, 0};
            poll(&p, 1, slice);
        } else {
            poll(nullptr, 0, slice);
        }
        serial_service(pc);
    }
}
