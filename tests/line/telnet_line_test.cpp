// The telnet back end as transcripts: a host of the test's own on 127.0.0.1 sends bytes and
// negotiations, and the table says what the program takes, what the line answers and how the
// program's bytes go out. Each exchange ends in a '~' from both sides, so that "nothing more"
// is seen without waiting for a time: every answer to the host's bytes is sent before the
// program's '~' that follows them.
#include "line_harness.h"
#include <string>
#include <vector>

using namespace std::string_literals;

namespace {
const std::string IAC = "\xFF", DONT = "\xFE", DO = "\xFD", WONT = "\xFC", WILL = "\xFB",
                  SB = "\xFA", SE = "\xF0", NOP = "\xF1", GA = "\xF9", AYT = "\xF6";
const std::string BINARY = "\x00"s, ECHO = "\x01", SGA = "\x03", TTYPE = "\x18", NAWS = "\x1F",
                  UNKNOWN = "\xC8"; // option 200, which the line does not know
const std::string TTYPE_SEND = IAC + SB + TTYPE + "\x01" + IAC + SE;
std::string ttype_is(const std::string& name) {
    return IAC + SB + TTYPE + "\x00"s + name + IAC + SE;
}
std::string naws(int columns, int rows) {
    return IAC + SB + NAWS + char(columns >> 8) + char(columns & 255) + char(rows >> 8) +
           char(rows & 255) + IAC + SE;
}
// What the line offers as soon as it is connected.
const std::string OFFERS = IAC + WILL + BINARY + IAC + DO + BINARY + IAC + DO + SGA + IAC + WILL +
                           TTYPE + IAC + WILL + NAWS;

struct Exchange {
    std::string host_sends;   // the host's bytes ('~' follows them)
    std::string program_gets; // what the program takes of them
    std::string program_sends;
    std::string host_gets; // the line's answers to host_sends, then program_sends as it went out
    int columns = 0, rows = 0; // not 0: the emulation changes to this size first
};
struct Transcript {
    const char* id;
    const char* name;
    LineTerminal terminal;
    std::vector<Exchange> steps;
    std::string notice = {}; // a part of the notices the line gives
};

const LineTerminal VT100{"VT100", 80, 24, false};
const LineTerminal ATASCII{"ATASCII", 40, 24, true};
const std::string AGREE = IAC + DO + BINARY + IAC + WILL + BINARY + IAC + WILL + SGA;

const Transcript TRANSCRIPTS[] = {
    {"AgreedHost",
     "a host that agrees to every offer, then asks the type and the size",
     VT100,
     {{AGREE + IAC + DO + TTYPE + IAC + DO + NAWS + TTYPE_SEND, "", "",
       naws(80, 24) + ttype_is("VT100")},
      // In BINARY a CR stays alone and a NUL after one is data; 0xFF is doubled both ways.
      {"a\r\0b"s + IAC + IAC + "\r\n", "a\r\0b\xFF\r\n"s, "x\ry\xFF\r\n",
       "x\ry" + IAC + IAC + "\r\n"},
      // The emulation changes: the new window size goes at once, the same size not again.
      {"", "", "", naws(40, 24), 40, 24},
      {"", "", "k", "k", 40, 24}}},
    {"AtariScreen",
     "the Atari screen names its type and size; ATASCII bytes pass as they are",
     ATASCII,
     {{AGREE + IAC + DO + NAWS + IAC + DO + TTYPE + TTYPE_SEND, "", "",
       naws(40, 24) + ttype_is("ATASCII")},
      {"\x9B\x7E\x7F\x80" + IAC + IAC + "\x9B", "\x9B\x7E\x7F\x80\xFF\x9B", "\x9B\xFF\xFE\x1B",
       "\x9B" + IAC + IAC + "\xFE\x1B"},
      // The type is asked again: the same answer.
      {TTYPE_SEND, "", "", ttype_is("ATASCII")}}},
    {"WithoutBinary",
     "without BINARY the NVT rule for CR holds both ways",
     VT100,
     {{IAC + DONT + BINARY + IAC + WONT + BINARY, "", "", ""},
      {"a\r\0b\r\nc\r"s, "a\rb\r\nc\r", "x\ry\r\nz", "x\r\0y\r\0\nz"s},
      // A NUL after anything else stays.
      {"\0d\0"s, "\0d\0"s, "\xFF", IAC + IAC}}},
    {"EchoAndSga",
     "the host's echo and SGA are taken, this side's echo is refused",
     VT100,
     {{IAC + WILL + ECHO, "", "", IAC + DO + ECHO},
      {IAC + WILL + SGA + IAC + DO + SGA, "", "", IAC + WILL + SGA},
      {IAC + DO + ECHO, "", "", IAC + WONT + ECHO},
      {IAC + WONT + ECHO, "", "", IAC + DONT + ECHO},
      {"ok", "ok", "", ""}}},
    {"Refusals",
     "unknown options are refused, and what the host may not do is refused",
     VT100,
     {{IAC + WILL + UNKNOWN, "", "", IAC + DONT + UNKNOWN},
      {IAC + DO + UNKNOWN, "", "", IAC + WONT + UNKNOWN},
      {IAC + WILL + TTYPE + IAC + WILL + NAWS, "", "", IAC + DONT + TTYPE + IAC + DONT + NAWS},
      // A refusal of what was never agreed on needs no answer.
      {IAC + DONT + UNKNOWN + IAC + WONT + UNKNOWN, "", "", ""},
      // A window size the host did not ask for is not sent.
      {"", "", "", "", 132, 50}}},
    {"CommandsAndSubnegotiations",
     "commands and subnegotiations never reach the program",
     VT100,
     {{"a" + IAC + NOP + "b" + IAC + GA + "c" + IAC + AYT + "d", "abcd", "", ""},
      {IAC + SB + UNKNOWN + "xyz" + IAC + IAC + "w" + IAC + SE + "e", "e", "", ""},
      // One ended by a command rather than IAC SE: the command is read as one.
      {IAC + SB + UNKNOWN + "xyz" + IAC + NOP + "f", "f", "", ""},
      {IAC + SB + NAWS + "\x00\x50\x00\x18"s + IAC + SE + "g", "g", "", ""}}},
    {"OverlongSubnegotiation",
     "a subnegotiation longer than 4096 bytes is dropped whole, with a notice",
     VT100,
     {{IAC + SB + UNKNOWN + std::string(5000, 'x') + IAC + SE + "ok", "ok", "", ""},
      // A request of the terminal type as long is not answered either.
      {IAC + SB + TTYPE + "\x01" + std::string(5000, 'y') + IAC + SE + "ok", "ok", "", ""},
      // One of exactly 4096 bytes is not overlong: dropped as any unknown option's is.
      {IAC + SB + UNKNOWN + std::string(4096, 'z') + IAC + SE + "fine", "fine", "", ""}},
     "longer than 4096 bytes: it is dropped, not shown"},
};

void PrintTo(const Transcript& t, std::ostream* os) {
    *os << t.name;
}

class TelnetTranscript : public ::testing::TestWithParam<Transcript> {};

TEST_P(TelnetTranscript, GoesAsWritten) {
    const Transcript& t = GetParam();
    LoopbackListener host;
    LineDriver d(make_telnet_line("127.0.0.1", std::to_string(host.port)));
    d.host_on(host);
    d.line().set_terminal(t.terminal);
    ASSERT_TRUE(d.until([&] { return d.host_got.size() >= OFFERS.size(); }))
        << "no offers; why: " << d.why();
    EXPECT_EQ(d.host_got, OFFERS);
    EXPECT_TRUE(d.line().carrier());
    EXPECT_NE(d.notices.find("connected to 127.0.0.1:" + std::to_string(host.port) + " (telnet)"),
              std::string::npos);
    for (std::size_t i = 0; i < t.steps.size(); ++i) {
        const Exchange& e = t.steps[i];
        SCOPED_TRACE("exchange " + std::to_string(i + 1));
        d.got.clear();
        d.host_got.clear();
        d.host_send(e.host_sends + "~");
        ASSERT_TRUE(d.until([&] { return d.got.find('~') != std::string::npos; }))
            << "why: " << d.why();
        EXPECT_EQ(d.got, e.program_gets + "~");
        if (e.columns > 0)
            d.line().set_terminal({t.terminal.type, e.columns, e.rows, t.terminal.atascii});
        d.send(e.program_sends + "~");
        ASSERT_TRUE(d.until([&] { return d.host_got.find('~') != std::string::npos; }))
            << "why: " << d.why();
        EXPECT_EQ(d.host_got, e.host_gets + "~");
    }
    EXPECT_NE(d.notices.find(t.notice), std::string::npos) << d.notices;
    d.host_shut();
    ASSERT_TRUE(d.until([&] { return !d.open(); }));
    EXPECT_NE(d.why().find("has closed the line"), std::string::npos) << d.why();
}

INSTANTIATE_TEST_SUITE_P(Line, TelnetTranscript, ::testing::ValuesIn(TRANSCRIPTS),
                         [](const auto& info) { return std::string(info.param.id); });

// A host that refuses the connection: the line closes, saying so, and knows it was refused.
TEST(TelnetLine, ARefusedConnectionClosesTheLine) {
    RefusingPort refusing;
    LineDriver d(make_telnet_line("127.0.0.1", std::to_string(refusing.port)));
    d.line().set_terminal(VT100);
    ASSERT_TRUE(d.until([&] { return !d.open(); }));
    EXPECT_TRUE(d.line().refused());
    EXPECT_FALSE(d.line().carrier());
    EXPECT_FALSE(d.why().empty());
}
} // namespace
