// FLIPTX between ATASCII and UTF-8, run as the real binary through its standard streams.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "fliptx/fliptx_process.h"
#include "support/test_pc.h"

using fliptx_test::run_fliptx;

namespace {
std::string every_code() {
    std::string s;
    for (int c = 0; c < 128; ++c) s += char(c);
    return s + "\x9B";
}

TEST(FliptxUtf8, EveryCharacterIsItsUnicodeAndEndOfLineIsLfOrCrLf) {
    std::vector<std::string> map = atascii_unicode_map();
    std::string expected;
    for (int c = 0; c < 128; ++c) expected += map[std::size_t(c)];
    fliptx_test::RunResult lf =
        run_fliptx({"--to-utf8", "--glyphs", "exact", "-", "-"}, every_code());
    ASSERT_EQ(lf.status, 0) << lf.err;
    EXPECT_EQ(lf.out, expected + "\n");
    fliptx_test::RunResult crlf =
        run_fliptx({"--to-utf8", "--eol=crlf", "--glyphs=exact", "-", "-"}, every_code());
    EXPECT_EQ(crlf.out, expected + "\r\n");
    // By default (--glyphs common) the two quarter blocks that few fonts have are the one
    // eighth blocks; nothing else changes.
    std::string common = expected;
    for (auto [exact, stock] :
         {std::pair<const char*, const char*>{"\xF0\x9F\xAE\x87", "\xE2\x96\x95"},
          {"\xF0\x9F\xAE\x82", "\xE2\x96\x94"}}) {
        std::size_t at = common.find(exact);
        ASSERT_NE(at, std::string::npos);
        common.replace(at, 4, stock);
    }
    for (std::vector<std::string> glyphs : {std::vector<std::string>{}, {"--glyphs", "common"}}) {
        std::vector<std::string> args = {"--to-utf8"};
        args.insert(args.end(), glyphs.begin(), glyphs.end());
        args.insert(args.end(), {"-", "-"});
        EXPECT_EQ(run_fliptx(args, every_code()).out, common + "\n");
    }
    // Inverse characters: the characters of their inverse shapes where Unicode has them (the
    // inverse blank a full block, the lower half the upper half, the right quarter the left
    // three quarters), their normal forms counted on standard error where it has none; or SGR
    // 7 runs closed before each end of line.
    fliptx_test::RunResult plain =
        run_fliptx({"--to-utf8", "-", "-"}, "A\xC1\xC2\x9B\xC3\xA0\x95\x82");
    EXPECT_EQ(plain.status, 0);
    EXPECT_EQ(plain.out, "AAB\nC\xE2\x96\x88\xE2\x96\x80\xE2\x96\x8A");
    EXPECT_NE(plain.err.find("3 inverse characters of - were written in the normal form"),
              std::string::npos)
        << plain.err;
    fliptx_test::RunResult shapes = run_fliptx({"--to-utf8", "-", "-"}, "A \xA0");
    EXPECT_EQ(shapes.err, "");
    fliptx_test::RunResult ansi =
        run_fliptx({"--to-utf8", "--inverse=ansi", "-", "-"}, "A\xC1\xC2\x9B\xC3");
    EXPECT_EQ(ansi.out, "A\x1b[7mAB\x1b[27m\n\x1b[7mC\x1b[27m");
    EXPECT_EQ(ansi.err, "");
}

TEST(FliptxUtf8, AnInverseRunAndItsCountGoOnAcrossTheReadsOfALongFile) {
    // Longer than any block the file is read in: one SGR 7 run, one count, every line end.
    constexpr std::size_t N = 300000;
    std::string in = "A";
    for (std::size_t i = 0; i < N; ++i) in += i % 1000 == 999 ? "\x9B" : "\xC1";
    in += "\xA0";
    std::string run, plain;
    for (std::size_t i = 0; i < N; ++i) {
        run += i % 1000 == 999 ? "\x1b[27m\r\n\x1b[7m" : "A";
        plain += i % 1000 == 999 ? "\r\n" : "A";
    }
    fliptx_test::RunResult ansi =
        run_fliptx({"--to-utf8", "--inverse=ansi", "--eol=crlf", "-", "-"}, in);
    ASSERT_EQ(ansi.status, 0) << ansi.err;
    EXPECT_TRUE(ansi.out == "A\x1b[7m" + run + " \x1b[27m") << ansi.out.substr(0, 64);
    fliptx_test::RunResult normal = run_fliptx({"--to-utf8", "--eol=crlf", "-", "-"}, in);
    ASSERT_EQ(normal.status, 0) << normal.err;
    EXPECT_TRUE(normal.out == "A" + plain + "\xE2\x96\x88") << normal.out.substr(0, 64);
    EXPECT_NE(normal.err.find(std::to_string(N - N / 1000) + " inverse characters"),
              std::string::npos)
        << normal.err;
}

TEST(FliptxUtf8, RoundTripGivesBackEveryNonInverseCode) {
    for (std::vector<std::string> options :
         {std::vector<std::string>{}, {"--eol=crlf"}, {"--inverse=ansi"}}) {
        std::vector<std::string> to = {"--to-utf8"}, from = {"--from-utf8"};
        to.insert(to.end(), options.begin(), options.end());
        from.insert(from.end(), options.begin(), options.end());
        to.insert(to.end(), {"-", "-"});
        from.insert(from.end(), {"-", "-"});
        fliptx_test::RunResult utf8 = run_fliptx(to, every_code());
        ASSERT_EQ(utf8.status, 0) << utf8.err;
        fliptx_test::RunResult back = run_fliptx(from, utf8.out);
        ASSERT_EQ(back.status, 0) << back.err;
        EXPECT_EQ(back.out, every_code()) << (options.empty() ? "" : options[0]);
    }
    // With SGR 7 the inverse codes come back too (0x9B is the end of line).
    std::string inverse;
    for (int c = 0x80; c < 0x100; ++c)
        if (c != 0x9B) inverse += char(c);
    fliptx_test::RunResult utf8 = run_fliptx({"--to-utf8", "--inverse=ansi", "-", "-"}, inverse);
    fliptx_test::RunResult back = run_fliptx({"--from-utf8", "--inverse=ansi", "-", "-"}, utf8.out);
    EXPECT_EQ(back.status, 0) << back.err;
    EXPECT_EQ(back.out, inverse);
    // Plain, an inverse shape's character comes back as the inverse code (inside SGR 7 as the
    // normal one: the inverse of an inverse), with --glyphs exact every one of them; an
    // inverse character written in its normal form comes back normal.
    std::string shapes = "\xA0\x82\x88\x89\x8A\x8B\x8C\x8D\x8E\x8F\x92\x95\x96\x99";
    utf8 = run_fliptx({"--to-utf8", "--glyphs", "exact", "-", "-"}, shapes + "\xC1");
    back = run_fliptx({"--from-utf8", "-", "-"}, utf8.out);
    EXPECT_EQ(back.status, 0) << back.err;
    EXPECT_EQ(back.out, shapes + "A");
    // In the common forms two come back as the halves that stand for them (the inverse lower
    // quarter as the inverse lower half, the inverse left quarter as the inverse left half).
    utf8 = run_fliptx({"--to-utf8", "-", "-"}, shapes);
    back = run_fliptx({"--from-utf8", "-", "-"}, utf8.out);
    EXPECT_EQ(back.status, 0) << back.err;
    std::string common = shapes;
    common[common.find('\x8E')] = '\x95';
    common[common.find('\x96')] = '\x99';
    EXPECT_EQ(back.out, common);
    back = run_fliptx({"--from-utf8", "--inverse=ansi", "-", "-"}, "\x1b[7m\xE2\x96\x88"
                                                                   "A");
    EXPECT_EQ(back.out, " \xC1");
}

TEST(FliptxUtf8, TextWithoutAtariCodesIsLeftOutAndCounted) {
    struct Case {
        std::string utf8;
        std::string atascii;
        const char* message; // empty: nothing left out
    } cases[] = {
        {"a|b\r\nc\n",
         "a|b\x9B"
         "c\x9B",
         ""},
        {"x`y\xC3\xA9z", "xyz",
         "2 characters of - had no ATASCII code and were left out (the "
         "first, U+0060, at line 1, column 2)"},
        {"ok\n\xFF!", "ok\x9B!",
         "1 character of - had no ATASCII code and was left out (the "
         "first, U+FFFD, at line 2, column 1)"},
        {"a\rb", "ab", "U+000D"},
        {"\xE2\x94", "", "U+FFFD"}, // cut short at the end
        // Each ill-formed part is one character left out: an overlong, a surrogate and a code
        // point past U+10FFFF byte by byte, a sequence cut short by what follows it whole.
        {"x\xC0\xAFy", "xy",
         "2 characters of - had no ATASCII code and were left out (the first, U+FFFD, at line 1, "
         "column 2)"},
        {"\xE0\x80\xAF\xF0\x80\x80\xAF/", "/", "7 characters"},
        {"\xED\xA0\x80\xF4\x90\x80\x80", "", "7 characters"},
        {"a\xF0\x9F\x98"
         "b\xE2\x94",
         "ab",
         "2 characters of - had no ATASCII code and were left out (the first, U+FFFD, at line 1, "
         "column 2)"},
    };
    for (const Case& c : cases) {
        fliptx_test::RunResult r = run_fliptx({"--from-utf8", "-", "-"}, c.utf8);
        EXPECT_EQ(r.out, c.atascii) << c.utf8;
        if (*c.message) {
            EXPECT_EQ(r.status, 1) << c.utf8;
            EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
        } else {
            EXPECT_EQ(r.status, 0) << r.err;
        }
    }
    // Without --inverse=ansi an escape sequence is no text of the Atari.
    fliptx_test::RunResult esc = run_fliptx({"--from-utf8", "-", "-"}, "\x1b[7mA");
    EXPECT_EQ(esc.status, 1);
    EXPECT_EQ(esc.out, "[7mA");
    // With it, SGR 7 and 27 (or 0) set and clear inverse; other SGR pass unseen, other
    // sequences are counted.
    fliptx_test::RunResult sgr = run_fliptx({"--from-utf8", "--inverse=ansi", "-", "-"},
                                            "\x1b[1;7mA\x1b[0mB\x1b[31mC\x1b[2JD");
    EXPECT_EQ(sgr.out, "\xC1"
                       "BCD");
    EXPECT_EQ(sgr.status, 1);
    EXPECT_NE(sgr.err.find("1 character"), std::string::npos) << sgr.err;
}

TEST(FliptxUtf8, OptionsThatDoNotGoTogetherAreRefused) {
    for (std::vector<std::string> args :
         {std::vector<std::string>{"--to-utf8", "--crlf", "a", "b"},
          {"--to-ascii", "--eol=crlf", "a", "b"},
          {"--to-utf8", "--from-utf8", "a", "b"},
          {"--from-utf8", "--inverse=ansi", "--inverse=plain", "a", "b"},
          {"--to-utf8", "--glyphs", "exact", "--glyphs=common", "a", "b"},
          {"--to-utf8", "--glyphs", "some", "a", "b"},
          {"--to-utf8", "a", "b", "--glyphs"},
          {"--from-utf8", "--glyphs", "exact", "a", "b"},
          {"--to-ascii", "--glyphs", "exact", "a", "b"}}) {
        fliptx_test::RunResult r = run_fliptx(args, "");
        EXPECT_EQ(r.status, 2) << args[1];
        EXPECT_NE(r.err.find("usage"), std::string::npos);
    }
}
} // namespace
