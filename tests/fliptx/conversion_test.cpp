// The two conversions in both translation modes, through the dialogue and the command line.
#include <gtest/gtest.h>

#include <random>

#include "fliptx_process.h"

namespace {

using namespace fliptx_test;

struct Choice {
    const char* name;
    char direction_key; // '1' ATASCII to ASCII, '2' ASCII to ATASCII
    char mode_key;      // '1' CR-LF, '2' All
    const char* direction_option;
    const char* mode_option;
};

const Choice CHOICES[] = {
    {"to ASCII, CR-LF", '1', '1', "--to-ascii", "--crlf"},
    {"to ASCII, All", '1', '2', "--to-ascii", "--all"},
    {"to ATASCII, CR-LF", '2', '1', "--to-atascii", "--crlf"},
    {"to ATASCII, All", '2', '2', "--to-atascii", "--all"},
};

std::string expected(const Choice& c, const std::string& in) {
    const bool all = c.mode_key == '2';
    return c.direction_key == '1' ? expected_to_ascii(in, all) : expected_to_atascii(in, all);
}

// Converts `in` with the choice through the dialogue and returns the output file.
std::string convert_by_dialogue(const Choice& c, const std::string& in) {
    TempDir dir;
    write_file(dir.file("in"), in);
    const std::string answers =
        std::string{c.direction_key, c.mode_key} + dir.file("in") + "\n" + dir.file("out") + "\n";
    const RunResult r = run_fliptx({}, answers);
    EXPECT_EQ(r.status, 0) << r.out;
    return read_file(dir.file("out"));
}

std::string convert_by_command_line(const Choice& c, const std::string& in) {
    TempDir dir;
    write_file(dir.file("in"), in);
    const RunResult r =
        run_fliptx({c.direction_option, c.mode_option, dir.file("in"), dir.file("out")}, "");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "");
    return read_file(dir.file("out"));
}

TEST(FliptxConversion, EveryByteValueInEveryChoice) {
    const std::string in = all_256_bytes();
    for (const Choice& c : CHOICES) {
        EXPECT_EQ(convert_by_dialogue(c, in), expected(c, in)) << c.name;
        EXPECT_EQ(convert_by_command_line(c, in), expected(c, in)) << c.name;
    }
}

// Line ends packed densely and at every offset of the converter's eight-byte steps: runs of
// them, single ones, and random bytes between, in a length that is no multiple of eight.
TEST(FliptxConversion, DenseLineEndsAtEveryOffset) {
    std::mt19937 random(1200);
    const char ends[] = {'\x9B', '\x0D', '\x0A'};
    std::string in;
    while (in.size() < 100003) {
        if (random() % 4 == 0)
            in.append(random() % 3 + 1, ends[random() % 3]);
        else
            in += char(random());
    }
    for (const Choice& c : CHOICES)
        EXPECT_EQ(convert_by_command_line(c, in), expected(c, in)) << c.name;
}

TEST(FliptxConversion, EdgeCases) {
    struct Case {
        int choice; // index into CHOICES
        std::string in, out;
    };
    const Case cases[] = {
        {0, bytes({0x41, 0x9B, 0x42, 0x9B}), bytes({0x41, 0x0D, 0x0A, 0x42, 0x0D, 0x0A})},
        {0, bytes({0x7E, 0x7F, 0xC1}), bytes({0x7E, 0x7F, 0xC1})},
        {1, bytes({0x41, 0x9B}), bytes({0x41, 0x0D, 0x0A})},
        {1, bytes({0xC1, 0x7E, 0x7F, 0x1C, 0xFD, 0x87, 0xFF}),
         bytes({0x41, 0x08, 0x09, 0xF0, 0x7D, 0xFD, 0x09})},
        {2, bytes({0x41, 0x0D, 0x0A, 0x42}), bytes({0x41, 0x9B, 0x42})},
        {2, bytes({0x0A}), ""},
        {2, bytes({0x0D, 0x09}), bytes({0x9B, 0x09})},
        {3, bytes({0x41, 0x0D, 0x0A}), bytes({0x41, 0x9B})},
        {3, bytes({0x09, 0x08, 0x7E, 0x9B, 0xF2, 0xFF}),
         bytes({0x7F, 0x7E, 0x08, 0x0D, 0x1F, 0xFF})},
    };
    for (const Case& c : cases)
        EXPECT_EQ(convert_by_command_line(CHOICES[c.choice], c.in), c.out)
            << CHOICES[c.choice].name;
}

TEST(FliptxConversion, EmptyInputGivesEmptyOutput) {
    for (const Choice& c : CHOICES) {
        TempDir dir;
        write_file(dir.file("in"), "");
        write_file(dir.file("out"), "old contents");
        const std::string answers = std::string{c.direction_key, c.mode_key} + dir.file("in") +
                                    "\n" + dir.file("out") + "\n";
        EXPECT_EQ(run_fliptx({}, answers).status, 0) << c.name;
        EXPECT_TRUE(exists(dir.file("out"))) << c.name;
        EXPECT_EQ(read_file(dir.file("out")), "") << c.name;
    }
}

// Files larger than any buffer, with every byte value at random places, also through the
// standard streams.
TEST(FliptxConversion, LargeFilesConvertWhole) {
    std::mt19937 rng(20240601);
    std::string in(3 * 1024 * 1024 + 17, '\0');
    for (char& ch : in) ch = static_cast<char>(rng() & 0xFF);
    for (const Choice& c : CHOICES) {
        const std::string want = expected(c, in);
        EXPECT_TRUE(convert_by_command_line(c, in) == want) << c.name;
        const RunResult r = run_fliptx({c.direction_option, c.mode_option, "-", "-"}, in);
        EXPECT_EQ(r.status, 0) << c.name << r.err;
        EXPECT_TRUE(r.out == want) << c.name;
    }
}

TEST(FliptxConversion, PcTextSurvivesTheRoundTripWithCrLf) {
    const Choice& to_atascii = CHOICES[2];
    const Choice& to_ascii = CHOICES[0];
    const std::string text = "first line\r\n\r\nthird \xC1 line ~\x7F\t\r\n";
    EXPECT_EQ(convert_by_command_line(to_ascii, convert_by_command_line(to_atascii, text)), text);
    // A bare CR comes back with a LF; a bare LF is lost and joins its lines.
    EXPECT_EQ(convert_by_command_line(to_ascii, convert_by_command_line(to_atascii, "a\rb\nc")),
              "a\r\nbc");
}

} // namespace
