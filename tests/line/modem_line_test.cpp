// The modem's command mode as a table: what is typed, and what the modem shows for it (its
// echo and its result codes), on both screens. Then calls over 127.0.0.1: CONNECT, the escape
// and ATO, ATH, a refused call's BUSY and a host's hang-up.
#include "line_harness.h"
#include <string>
#include <vector>

using namespace std::string_literals;

namespace {
struct Typed {
    std::string keys;  // what the program sends
    std::string shown; // what the modem gives back: its echo, then its results
};
struct Session {
    const char* name;
    bool atascii;
    std::vector<Typed> typed;
};

const std::string IDENT = "GLYPHEX modem (telnet dialling)";
// A result as the VT100 screen shows it in words, and the echo of a command with its CR.
std::string r(const std::string& word) {
    return "\r\n" + word + "\r\n";
}
Typed cmd(const std::string& command, const std::string& results) {
    return {command + "\r", command + "\r" + results};
}

const Session SESSIONS[] = {
    {"Basics",
     false,
     {cmd("AT", r("OK")),
      cmd("at", r("OK")),
      cmd("aT e1 ", r("OK")),
      cmd("A T", r("OK")),
      cmd("ATY", r("ERROR")),
      cmd("ATE1V1Q0L1M0X4&C1&D2", r("OK")),
      cmd("AT&", r("OK")),
      // A line that is not for the modem, and an empty one, get no answer.
      cmd("hello", ""),
      cmd("A", ""),
      cmd("", ""),
      // LF is echoed and ignored; BS and DEL take the last character back.
      {"AT\nZ\bQ\x7F\r", "AT\nZ\bQ\x7F\r" + r("OK")},
      cmd("ATI", r(IDENT) + r("OK")),
      cmd("ATI0", r(IDENT) + r("OK"))}},
    {"EchoOff",
     false,
     {cmd("ATE0", r("OK")),
      {"AT\r", r("OK")},
      {"ATE\r", r("OK")},
      {"ATE1\r", r("OK")},
      cmd("AT", r("OK"))}},
    {"Numeric",
     false,
     {cmd("ATV0", "0\r"), cmd("AT", "0\r"), cmd("ATY", "4\r"), cmd("ATO", "3\r"), cmd("ATV", "0\r"),
      cmd("ATV1", r("OK"))}},
    {"Quiet",
     false,
     {cmd("ATQ1", ""), cmd("ATY", ""), cmd("ATI", r(IDENT)), cmd("ATQ", r("OK")),
      cmd("ATQ0", r("OK"))}},
    {"ResetTakesTheDefaultsBack",
     false,
     {cmd("ATE0V0Q1S12=7S2=33", ""),
      {"ATZ\r", r("OK")},
      cmd("ATS12?S2?", r("050") + r("043") + r("OK")),
      cmd("ATE0V0Q1S12=7", ""),
      {"AT&F\r", r("OK")},
      cmd("ATS12?", r("050") + r("OK")),
      cmd("ATZ0", r("OK"))}},
    {"Registers",
     false,
     {cmd("ATS12=0", r("OK")), cmd("ATS12?", r("000") + r("OK")),
      cmd("ATS31=255S31?", r("255") + r("OK")), cmd("ATS0?", r("000") + r("OK")),
      cmd("ATS32=1", r("ERROR")), cmd("ATS12=256", r("ERROR")), cmd("ATS12", r("ERROR")),
      cmd("ATS", r("ERROR")), cmd("ATS12x", r("ERROR")), cmd("ATS12=", r("ERROR")),
      // What came before the error in the line was done.
      cmd("ATS12=9S99=1", r("ERROR")), cmd("ATS12?", r("009") + r("OK"))}},
    {"HangUpAndOnlineWithoutACall",
     false,
     {cmd("ATH", r("OK")), cmd("ATH0", r("OK")), cmd("ATH1", r("ERROR")),
      cmd("ATO", r("NO CARRIER")), cmd("ATO0", r("NO CARRIER"))}},
    {"DialWithoutAHost",
     false,
     {cmd("ATD", r("ERROR")), cmd("ATDT", r("ERROR")), cmd("ATDP  ", r("ERROR")),
      cmd("ATDT127.0.0.1:0", r("ERROR")), cmd("ATDT127.0.0.1:65536", r("ERROR")),
      cmd("ATDT127.0.0.1:x", r("ERROR"))}},
    // A command line holds 80 characters, blanks too; a longer one is refused whole.
    {"TheEightyCharacterLimit",
     false,
     {cmd("ATE0" + std::string(76, ' '), r("OK")),
      {"ATE1\r", r("OK")},
      cmd("ATE0" + std::string(77, ' '), r("ERROR")),
      cmd("AT" + std::string(78, 'Q'), r("OK")),
      cmd("AT" + std::string(79, 'Q'), r("ERROR")),
      cmd("ATI", r(IDENT) + r("OK")),
      // A line that went over stays refused, even with characters taken back.
      cmd("ATE0" + std::string(77, ' ') + "\b", r("ERROR")),
      cmd("AT", r("OK"))}},
    {"AtariScreen",
     true,
     {{"AT\x9B", "AT\x9B\x9BOK\x9B"},
      {"AT\r\x9B", "AT\r\x9B\x9BOK\x9B"},
      {"ATX~Q\x9B", "ATX~Q\x9B\x9BOK\x9B"},
      {"ATI\x9B", "ATI\x9B\x9B" + IDENT + "\x9B\x9BOK\x9B"},
      {"ATV0\x9B", "ATV0\x9B"
                   "0\x9B"},
      {"ATY\x9B", "ATY\x9B"
                  "4\x9B"},
      {"ATZ\x9B", "ATZ\x9B\x9BOK\x9B"}}},
};

struct Modem {
    std::unique_ptr<LineBackend> line = make_modem_line();
    ByteQueue in, out;
    std::string notices;
    explicit Modem(bool atascii) {
        line->set_terminal(atascii ? LineTerminal{"ATASCII", 40, 24, true} : LineTerminal{});
    }
    // Type the keys; the modem takes them all in one turn and answers at once.
    std::string type(const std::string& keys) {
        out.push(keys);
        std::string why;
        EXPECT_TRUE(line->service(in, 65536, out, why));
        EXPECT_TRUE(out.empty());
        std::string shown(reinterpret_cast<const char*>(in.front()), in.size());
        in.clear();
        notices += line->take_notice();
        return shown;
    }
};

void PrintTo(const Session& s, std::ostream* os) {
    *os << s.name;
}

class ModemSession : public ::testing::TestWithParam<Session> {};

TEST_P(ModemSession, ShowsWhatATerminalWouldSee) {
    const Session& s = GetParam();
    Modem m(s.atascii);
    for (const Typed& t : s.typed) {
        EXPECT_EQ(m.type(t.keys), t.shown) << "typed: " << t.keys;
        EXPECT_FALSE(m.line->carrier());
    }
    EXPECT_EQ(m.notices.find("dialling"), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(Line, ModemSession, ::testing::ValuesIn(SESSIONS),
                         [](const auto& info) { return std::string(info.param.name); });

// The modem dials 127.0.0.1 through a LineDriver whose program side is the modem's own.
struct Call {
    LoopbackListener host;
    LineDriver d{make_modem_line()};
    Call() {
        d.host_on(host);
        d.line().set_terminal(LineTerminal{});
    }
    // Type, then turn until the modem shows what is expected after it.
    bool shows(const std::string& keys, const std::string& expected) {
        d.got.clear();
        d.send(keys);
        return d.until([&] { return d.got.size() >= expected.size(); }) && d.got == expected;
    }
};

TEST(ModemLine, ACallConnectsEscapesGoesOnlineAgainAndHangsUp) {
    Call c;
    std::string dial = "ATS12=0DT127.0.0.1:" + std::to_string(c.host.port);
    ASSERT_TRUE(c.shows(dial + "\r", dial + "\r" + r("CONNECT"))) << c.d.got;
    EXPECT_TRUE(c.d.line().carrier());
    EXPECT_NE(c.d.notices.find("dialling 127.0.0.1:" + std::to_string(c.host.port)),
              std::string::npos);
    // Online, the bytes pass as they are, both ways (the telnet line's offers come first).
    c.d.send("AT\r\xFF");
    ASSERT_TRUE(c.d.until([&] { return c.d.host_got.find("AT\r") != std::string::npos; }));
    c.d.host_send("hello\x9B");
    ASSERT_TRUE(c.d.until([&] { return c.d.got.find("hello\x9B") != std::string::npos; }));
    // +++ (without a guard time) goes to the host too, and comes back to command mode.
    ASSERT_TRUE(c.shows("+++", r("OK")));
    EXPECT_TRUE(c.d.line().carrier());
    ASSERT_TRUE(c.shows("ATI\r", "ATI\r" + r(IDENT) + r("OK")));
    ASSERT_TRUE(c.shows("ATD127.0.0.1:1\r", "ATD127.0.0.1:1\r" + r("ERROR"))); // a call is up
    ASSERT_TRUE(c.shows("ATO\r", "ATO\r" + r("CONNECT")));
    ASSERT_TRUE(c.shows("+++", r("OK")));
    ASSERT_TRUE(c.shows("ATH\r", "ATH\r" + r("OK")));
    EXPECT_FALSE(c.d.line().carrier());
    EXPECT_NE(c.d.notices.find("hung up"), std::string::npos);
    ASSERT_TRUE(c.shows("ATO\r", "ATO\r" + r("NO CARRIER")));
    EXPECT_TRUE(c.d.open()); // a modem's line stays open without a call
}

TEST(ModemLine, AHostThatHangsUpLeavesNoCarrier) {
    Call c;
    std::string dial = "ATDT 127.0.0.1:" + std::to_string(c.host.port);
    ASSERT_TRUE(c.shows(dial + "\r", dial + "\r" + r("CONNECT")));
    c.d.got.clear();
    c.d.host_shut();
    ASSERT_TRUE(c.d.until([&] { return c.d.got.size() >= r("NO CARRIER").size(); }));
    EXPECT_EQ(c.d.got, r("NO CARRIER"));
    EXPECT_FALSE(c.d.line().carrier());
    EXPECT_NE(c.d.notices.find("has closed the line"), std::string::npos) << c.d.notices;
    ASSERT_TRUE(c.shows("AT\r", "AT\r" + r("OK")));
}

TEST(ModemLine, ARefusedCallIsBusy) {
    RefusingPort refusing;
    Call c;
    std::string dial = "ATDT127.0.0.1:" + std::to_string(refusing.port);
    EXPECT_TRUE(c.shows(dial + "\r", dial + "\r" + r("BUSY"))) << c.d.got;
    EXPECT_FALSE(c.d.line().carrier());
}
} // namespace
