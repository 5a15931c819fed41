// The telnet back end's receive path over a real loopback socket. The input describes a stream
// (runs of data, commands, option negotiations, subnegotiations of up to 1 MB, some ended by a
// command rather than IAC SE); a peer socket of the target's own writes it into a telnet line
// connected to it, and what the line hands the program must be the data alone, byte for byte.
// The bytes inside a subnegotiation are a value that no run of data holds, so that one of them
// reaching the program is seen at once.
#include "fuzz_loopback.h"
#include "line/backends.h"
#include <arpa/inet.h>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <netinet/in.h>
#include <poll.h>
#include <sched.h>
#include <string>
#include <sys/socket.h>
#include <unistd.h>

namespace {
constexpr uint8_t IAC = 255, SB = 250, SE = 240, WILL = 251, CR = 13;
constexpr uint8_t MARK = 0xE5; // the bytes of a subnegotiation; never data
constexpr std::size_t MAX_SB = 1 << 20;
constexpr std::size_t MAX_STREAM = 4 << 20;
// The commands that stand alone after IAC: SE, NOP, DM, BRK, IP, AO, AYT, EC, EL, GA.
constexpr uint8_t COMMANDS[] = {240, 241, 242, 243, 244, 245, 246, 247, 248, 249};

// The input read as the stream it describes, and the data the program must get from it.
struct Stream {
    std::string bytes, data;
};

Stream describe(const uint8_t* in, std::size_t size) {
    Stream s;
    std::size_t i = 0;
    auto next = [&]() -> uint8_t { return i < size ? in[i++] : 0; };
    auto one_data = [&](uint8_t b) {
        if (b == MARK || b == CR) b ^= 1; // CR: without BINARY a NUL after it would be dropped
        s.data += char(b);
        s.bytes += char(b);
        if (b == IAC) s.bytes += char(IAC);
    };
    while (i < size && s.bytes.size() < MAX_STREAM) {
        switch (next() % 6) {
        case 0: { // data
            int n = 1 + next() % 64;
            for (int k = 0; k < n && i < size; ++k) one_data(next());
            break;
        }
        case 1: { // one byte, many times
            uint8_t b = next();
            std::size_t n = 1 + std::size_t(next()) * 64;
            for (std::size_t k = 0; k < n; ++k) one_data(b);
            break;
        }
        case 2: // a command
            s.bytes += char(IAC);
            s.bytes += char(COMMANDS[next() % sizeof COMMANDS]);
            break;
        case 3: // a negotiation of any option
            s.bytes += char(IAC);
            s.bytes += char(WILL + next() % 4);
            s.bytes += char(next());
            break;
        case 4: { // a subnegotiation: its option, its length (up to 1 MB), how it ends
            uint8_t option = next();
            uint8_t shape = next();
            std::size_t length = (std::size_t(next()) | std::size_t(next()) << 8);
            if (shape & 1) length *= 16;
            if (length > MAX_SB) length = MAX_SB;
            s.bytes += char(IAC);
            s.bytes += char(SB);
            s.bytes += char(option);
            // Now and then an IAC IAC, the escaped 255 of a subnegotiation.
            for (std::size_t k = 0; k < length; k += 97) {
                if (shape & 2) s.bytes += std::string(2, char(IAC));
                s.bytes.append(k + 97 <= length ? 96 : length - k, char(MARK));
            }
            s.bytes += char(IAC);
            switch ((shape >> 2) % 4) {
            case 0:
            case 1:
                s.bytes += char(SE);
                break;
            case 2: // ended by a command
                s.bytes += char(COMMANDS[1 + next() % (sizeof COMMANDS - 1)]);
                break;
            default: // ended by a negotiation
                s.bytes += char(WILL + next() % 4);
                s.bytes += char(next());
                break;
            }
            break;
        }
        default: // the terminal type asked for
            s.bytes += std::string("\xFF\xFA\x18\x01\xFF\xF0", 6);
            break;
        }
    }
    return s;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Stream s = describe(data, size);
    int port = 0;
    int listening = loopback_listener(port);
    auto line = make_telnet_line("127.0.0.1", std::to_string(port));
    line->set_terminal(LineTerminal{});
    ByteQueue in, out;
    std::string why, got;
    int peer = -1;
    std::size_t written = 0;
    bool shut = false;
    // Connect, then write the stream from the peer while the line reads it, until the peer's
    // end has reached the line and it reports the line closed.
    for (int turns = 0;; ++turns) {
        FUZZ_CHECK(turns < 10000000);
        bool open = line->service(in, 65536, out, why);
        got.append(reinterpret_cast<const char*>(in.front()), in.size());
        in.clear();
        (void)line->take_notice();
        if (!open) break;
        if (peer < 0) {
            peer = accept4(listening, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
        } else {
            if (written < s.bytes.size()) {
                ssize_t n = send(peer, s.bytes.data() + written, s.bytes.size() - written,
                                 MSG_NOSIGNAL | MSG_DONTWAIT);
                if (n > 0) written += std::size_t(n);
            } else if (!shut) {
                shutdown(peer, SHUT_WR);
                shut = true;
            }
            char answers[4096];
            while (recv(peer, answers, sizeof answers, MSG_DONTWAIT) > 0) {
            }
        }
        // The lookup of the address and the connection take a moment: a look again at once.
        LineWait w = line->wait(true, false);
        pollfd p{w.fd, w.events, 0};
        if (w.fd >= 0 && peer >= 0)
            poll(&p, 1, 1);
        else
            sched_yield();
    }
    FUZZ_CHECK(shut);
    FUZZ_CHECK(why.find("has closed the line") != std::string::npos);
    FUZZ_CHECK(got.find(char(MARK)) == std::string::npos);
    FUZZ_CHECK(got == s.data);
    line.reset();
    close(peer);
    return 0;
}
