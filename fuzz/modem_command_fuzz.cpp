// The modem's command mode, on either screen. The input makes command lines: some within the
// modem's 80 characters, some over them; a line over them must get ERROR and dial nothing (no
// "dialling" notice, no call at the target's own port), a dial within them must dial that
// port as written. Every dial names 127.0.0.1 as the decimal 2130706433, whose every prefix is
// a number too: a modem that cut a line short would still dial only an address of this
// machine, and no name is ever looked up.
#include "fuzz_loopback.h"
#include "line/backends.h"
#include <arpa/inet.h>
#include <cstdio>
#include <cstdlib>
#include <netinet/in.h>
#include <poll.h>
#include <string>
#include <sys/socket.h>
#include <unistd.h>

namespace {
constexpr std::size_t LIMIT = 80;
constexpr const char* HOST = "2130706433";
// The characters of the commands that neither dial nor go online for good.
constexpr char COMMAND_CHARS[] = "EVQHZIOSLMX&FTP0123456789=? eviqhz";

// Calls that reached the listener since the last look.
int calls(int fd) {
    int n = 0;
    for (int s; (s = accept(fd, nullptr, nullptr)) >= 0; ++n) close(s);
    return n;
}

struct Modem {
    std::unique_ptr<LineBackend> line = make_modem_line();
    std::string end; // what ends a command line
    ByteQueue in, out;
    std::string shown, notices;

    // Type the bytes and let the modem take them.
    void type(const std::string& bytes) {
        out.push(bytes);
        std::string why;
        FUZZ_CHECK(line->service(in, 65536, out, why));
        FUZZ_CHECK(out.empty());
        while (!in.empty()) shown += char(in.pop());
        notices += line->take_notice();
    }
};
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    int port = 0;
    int listening = loopback_listener(port);
    calls(listening);
    Modem m;
    bool atascii = data[0] & 1;
    LineTerminal t;
    t.atascii = atascii;
    m.line->set_terminal(t);
    m.end = atascii ? "\x9B" : "\r";
    const std::string line_end = atascii ? "\x9B" : "\r\n";
    const std::string address = std::string(HOST) + ":" + std::to_string(port);
    std::size_t i = 1;
    auto next = [&]() -> uint8_t { return i < size ? data[i++] : 0; };
    while (i < size) {
        uint8_t op = next();
        std::size_t blanks = next();
        if (op & 2) blanks += 200;
        if ((op & 5) == 1 && 4 + blanks + address.size() <= LIMIT) {
            // A dial within the buffer names the port as written and connects to it (the
            // lookup of a number ends at once); +++ (no guard time) and ATH end the call.
            m.type("ATS12=0" + m.end);
            m.notices.clear();
            m.type("ATDT" + std::string(blanks, ' ') + address + m.end);
            FUZZ_CHECK(m.notices.find("dialling " + address) != std::string::npos);
            for (int turns = 0; !m.line->carrier(); ++turns) {
                FUZZ_CHECK(turns < 100000);
                LineWait w = m.line->wait(true, false);
                pollfd p{w.fd, w.events, 0};
                poll(w.fd >= 0 ? &p : nullptr, w.fd >= 0 ? 1 : 0, 1);
                m.type("");
            }
            FUZZ_CHECK(calls(listening) == 1);
            m.type("+++");
            m.type("ATH" + m.end);
            FUZZ_CHECK(!m.line->carrier());
            continue;
        }
        // Commands that do not dial, then a dial after the blanks or the blanks alone.
        std::string command = "AT";
        int n = next() % 48;
        for (int k = 0; k < n; ++k) command += COMMAND_CHARS[next() % (sizeof COMMAND_CHARS - 1)];
        command += (op & 1 ? "DT" : "") + std::string(blanks, ' ') + (op & 1 ? address : "");
        if (command.size() > LIMIT) {
            // Over the buffer: the known echo, verbose and not quiet first, then ERROR alone.
            m.type("ATE1V1Q0" + m.end);
            m.shown.clear();
            m.notices.clear();
            m.type(command + m.end);
            FUZZ_CHECK(m.shown == command + m.end + line_end + "ERROR" + line_end);
            FUZZ_CHECK(m.notices.find("dialling") == std::string::npos);
            FUZZ_CHECK(calls(listening) == 0);
        } else if (op & 1) {
            m.type(command.substr(0, command.size() - address.size()) + m.end); // no address
        } else {
            m.notices.clear();
            m.type(command + m.end);
            FUZZ_CHECK(m.notices.find("dialling") == std::string::npos);
        }
        FUZZ_CHECK(!m.line->carrier());
    }
    return 0;
}
