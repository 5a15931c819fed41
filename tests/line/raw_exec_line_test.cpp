// raw:// and exec: carry every byte as it is: all 256 values each way, over a host of the
// test's own on 127.0.0.1 and through cat on a pseudo-terminal; then their ends.
#include "line_harness.h"
#include <string>

namespace {
std::string every_byte() {
    std::string s;
    for (int b = 0; b < 256; ++b) s += char(b);
    return s;
}

TEST(RawLine, CarriesEveryByteBothWaysUntilTheHostCloses) {
    LoopbackListener host;
    LineDriver d(make_raw_line("127.0.0.1", std::to_string(host.port)));
    d.host_on(host);
    d.line().set_terminal(LineTerminal{});
    d.send(every_byte());
    ASSERT_TRUE(d.until([&] { return d.host_got.size() >= 256; })) << d.why();
    EXPECT_EQ(d.host_got, every_byte());
    EXPECT_TRUE(d.line().carrier());
    EXPECT_NE(d.notices.find("connected to 127.0.0.1:" + std::to_string(host.port)),
              std::string::npos);
    d.host_send(every_byte() + every_byte());
    ASSERT_TRUE(d.until([&] { return d.got.size() >= 512; }));
    EXPECT_EQ(d.got, every_byte() + every_byte());
    d.host_shut();
    ASSERT_TRUE(d.until([&] { return !d.open(); }));
    EXPECT_NE(d.why().find("has closed the line"), std::string::npos) << d.why();
}

TEST(RawLine, ARefusedConnectionClosesTheLine) {
    RefusingPort refusing;
    LineDriver d(make_raw_line("127.0.0.1", std::to_string(refusing.port)));
    ASSERT_TRUE(d.until([&] { return !d.open(); }));
    EXPECT_TRUE(d.line().refused());
    EXPECT_FALSE(d.line().carrier());
}

TEST(ExecLine, StartsWithTheTerminalAndCarriesEveryByte) {
    LineDriver d(make_exec_line("cat"));
    // No terminal named yet: the program has not started, and keys wait for it.
    d.send("x");
    d.turn();
    EXPECT_TRUE(d.open());
    EXPECT_FALSE(d.line().carrier());
    d.line().set_terminal(LineTerminal{});
    EXPECT_TRUE(d.line().carrier());
    d.send(every_byte());
    ASSERT_TRUE(d.until([&] { return d.got.size() >= 257; })) << d.why();
    EXPECT_EQ(d.got, "x" + every_byte());
    EXPECT_NE(d.notices.find("started 'cat'"), std::string::npos);
}

TEST(ExecLine, TheProgramSeesTheTypeAndSizeAndItsEndClosesTheLine) {
    LineDriver d(make_exec_line("printf '%s %s.' \"$TERM\" \"$(stty size)\"; exit 3"));
    d.line().set_terminal(LineTerminal{"ATASCII", 40, 24, true});
    ASSERT_TRUE(d.until([&] { return !d.open(); }));
    EXPECT_EQ(d.got, "atascii 24 40.");
    EXPECT_NE(d.why().find("the program"), std::string::npos) << d.why();
    EXPECT_NE(d.why().find("has ended"), std::string::npos) << d.why();
}
} // namespace
