// The VT100 screen's output port, destination by destination: where a typed key, the answer
// to a request from the host and the answer to a request the terminal fed itself go. The
// parser's share is read from the capture file, which records every byte fed to it.
#include "pc/dos.h"
#include "vt100/encode.h"
#include "vt100/port.h"
#include "vt100/vt_screen.h"
#include <gtest/gtest.h>

namespace {

const std::string ESC = "\x1b";

// What the line's writer was given.
std::string written;
void record(Glyphex&, uint8_t byte) {
    written += char(byte);
}

struct PortScreen : VtScreen {
    TempDir dir;
    PortScreen() {
        g.run.capture = dos_fopen(pc, dir.file("cap.dat").c_str(), "ab");
        g.run.capture_on = 1;
        written.clear();
    }
    std::string fed() {
        std::fflush(g.run.capture);
        return read_file(dir.file("cap.dat"));
    }
};

TEST(VtPort, EachDestinationTakesKeysAndAnswers) {
    const std::string up = ESC + "[A", request = ESC + "[5n", answer = ESC + "[0n";
    struct Case {
        const char* what;
        void (*choose)(Glyphex&);
        std::string to_line; // after: Up typed, the host's request, the request played
        std::string to_parser;
    };
    const Case cases[] = {
        {"screen", vt_port_to_screen, "", up + request + answer + request + answer},
        {"line", [](Glyphex& g) { vt_port_to_line(g, record, false); }, up + answer,
         request + request + answer},
        {"line with echo", [](Glyphex& g) { vt_port_to_line(g, record, true); }, up + answer,
         up + request + request + answer},
        // The host's request came after its line closed: the answer goes nowhere.
        {"line gone", vt_port_line_gone, "", up + request + request + answer},
    };
    for (const Case& c : cases) {
        PortScreen s;
        c.choose(s.g);
        encode_key(s.g, KEY_UP);
        s.feed(request);                                              // from the host
        for (char b : request) encode_key_to_screen(s.g, KeyCode(b)); // as a dump plays it
        EXPECT_EQ(written, c.to_line) << c.what;
        EXPECT_EQ(s.fed(), c.to_parser) << c.what;
    }
}

} // namespace
