// The terminal's answers read out of its input however the reads cut it, and the keys typed
// among them handed on as they came.
#include <gtest/gtest.h>
#include <string>
#ifdef GLYPHEX_HAVE_TTY
#include "frontends/tty/terminal_query.h"

namespace {
TEST(TtyAnswers, AreReadAtEveryCutAndTheKeysAroundThemGoOn) {
    const std::string input = "x\x1b[6;20;10t\x1b_Gi=31;OK\x1b\\y\x1b[A\x1b[4;500;800t"
                              "\x1b"
                              "b\x1b[?62;4;22c\x1b[?2004hz";
    const std::string keys = "xy\x1b[A\x1b"
                             "b\x1b[?2004hz";
    for (std::size_t cut = 0; cut <= input.size(); ++cut) {
        AnswerReader reader;
        std::string rest;
        reader.feed(input.data(), cut, rest);
        reader.feed(input.data() + cut, input.size() - cut, rest);
        reader.finish(rest);
        const TerminalAnswers& a = reader.answers();
        EXPECT_EQ(rest, keys) << "cut at " << cut;
        EXPECT_TRUE(a.answered && a.sixel && a.kitty) << "cut at " << cut;
        EXPECT_EQ(a.cell_width, 10);
        EXPECT_EQ(a.cell_height, 20);
        EXPECT_EQ(a.area_width, 800);
        EXPECT_EQ(a.area_height, 500);
    }
}

TEST(TtyAnswers, OthersAreNoneOfThem) {
    struct Case {
        const char* input;
        bool sixel, kitty;
    } cases[] = {
        {"\x1b[?1;2c", false, false},   // tmux: no sixel
        {"\x1b[?4c", false, false},     // the 4 is the class, not an attribute
        {"\x1b[?64;44c", false, false}, // 44 is not 4
        {"\x1b_Gi=31;ENOENT:no\x1b\\\x1b[?62c", false, false}, // the kitty query refused
        {"\x1b_Gi=32;OK\x1b\\\x1b[?62c", false, false},        // another image's answer
    };
    for (const Case& c : cases) {
        AnswerReader reader;
        std::string rest;
        reader.feed(c.input, std::char_traits<char>::length(c.input), rest);
        reader.finish(rest);
        EXPECT_TRUE(reader.answers().answered) << c.input + 1;
        EXPECT_EQ(reader.answers().sixel, c.sixel) << c.input + 1;
        EXPECT_EQ(reader.answers().kitty, c.kitty) << c.input + 1;
        EXPECT_EQ(rest, "") << c.input + 1;
    }
}
} // namespace
#endif
