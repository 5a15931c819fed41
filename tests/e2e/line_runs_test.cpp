// A line's bytes taken together while the polls are quiet (an await for a count of bytes, the
// line's queue well filled) against the same bytes taken one a step (with the capture on, which
// plays the line a byte a step): the same screen, the same history of rows scrolled off, the
// same answers to the host, in both emulation loops.
#include "e2e/atascii_e2e.h"
#include "support/test_bbs.h"
#include <cstdint>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {
struct Stream {
    const char* name;
    bool atascii;
};

// ATASCII: whole rows, pieces between EOLs and every code at random (no clear of the screen,
// so that the history fills); VT100: text lines with CR LF, cursor moves, attributes, bytes
// above 127 and now and then a request for the cursor's position, which the host is answered.
std::string stream_bytes(bool atascii) {
    uint32_t state = 1;
    auto next = [&state] {
        state = state * 1103515245u + 12345u;
        return (state >> 8) & 0xFFFF;
    };
    std::string s;
    while (s.size() < 300000) {
        unsigned kind = next() % 4;
        if (atascii) {
            unsigned length = kind == 0 ? 40 * (1 + next() % 20) : next() % 60;
            for (unsigned i = 0; i < length; ++i) {
                unsigned c = kind == 3 ? next() % 256 : 0x20 + next() % 0x5B;
                s += char(c == 0x7D ? 'x' : c);
            }
            s += '\x9B';
            continue;
        }
        if (kind == 0) s += "\x1b[" + std::to_string(1 + next() % 24) + ";1H\x1b[7m";
        if (next() % 50 == 0) s += "\x1b[6n";
        for (unsigned i = next() % 79; i > 0; --i) s += char(0x20 + next() % 0xDF);
        s += kind == 0 ? "\x1b[m\r\n" : "\r\n";
    }
    return s;
}

class LineRuns : public ::testing::TestWithParam<Stream> {};

TEST_P(LineRuns, BytesTakenTogetherLeaveWhatOneByteAStepLeaves) {
    const bool atascii = GetParam().atascii;
    const std::string bytes = stream_bytes(atascii);
    const std::string screen = atascii ? "snapshot vram screen\n" : "snapshot text screen\n";
    struct Run {
        std::string screen, history, answers;
    } runs[2];
    for (int capture = 0; capture < 2; ++capture) {
        TestBbs bbs({false, bytes, -1, false});
        E2eRun r;
        r.result = run_glyphex_script(
            r.dir,
            std::string(capture ? "key Alt-F6\n" : "") + "await " + std::to_string(bytes.size()) +
                " 600\n" + screen + "snapshot scrollback history\nkey F10\nkey Alt-F10\n",
            atascii ? std::vector<std::string>{"--line", raw_spec(bbs)}
                    : std::vector<std::string>{"--ascii", "--line", raw_spec(bbs)});
        ASSERT_EQ(r.result.status, 0) << r.result.err;
        // The rows above the status row, which shows the capture: the first 96 scan lines of
        // each bank of the frame buffer, the first 24 lines of the text.
        std::string shown = r.file("screen");
        shown = atascii ? shown.substr(0, 96 * 80) + shown.substr(0x2000, 96 * 80)
                        : shown.substr(0, shown.rfind('\n', shown.size() - 2));
        runs[capture] = {shown, r.file("history"), bbs.received()};
        if (capture) {
            EXPECT_GT(r.file("capture.dat").size(), bytes.size() / 2);
        }
    }
    EXPECT_TRUE(runs[0].screen == runs[1].screen) << "the screens differ";
    EXPECT_TRUE(runs[0].history == runs[1].history) << "the histories differ";
    EXPECT_GT(runs[0].history.size(), 1000u);
    EXPECT_EQ(runs[0].answers, runs[1].answers);
    if (!atascii) {
        EXPECT_NE(runs[0].answers.find("R"), std::string::npos);
    }
}

INSTANTIATE_TEST_SUITE_P(Loops, LineRuns,
                         ::testing::Values(Stream{"Atascii", true}, Stream{"Ascii", false}),
                         [](const ::testing::TestParamInfo<Stream>& info) {
                             return std::string(info.param.name);
                         });
} // namespace
