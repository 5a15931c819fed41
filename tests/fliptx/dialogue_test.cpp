// The dialogue of fliptx with its standard input piped: its exact texts, its failures, and
// the mends that keep files from being lost.
#include <gtest/gtest.h>

#include <filesystem>
#include <unistd.h>

#include "fliptx_process.h"

namespace {

using namespace fliptx_test;

// Each test pipes all the answers to a fliptx process at once, then checks what it printed, its
// exit status and what became of the files. The expected output is joined from shared pieces in
// the order they are printed: the opening for the two keys, the file questions, the heading and
// the closing line. Messages about names or opening files come before the heading, and messages
// about reading or writing come after it.
const std::string BANNER = "\n\nFLIPTX   ATASCII/ASCII text conversion utility Version 1.0\n"
                           "\nConvert <1>. ATASCII to ASCII. <2> ASCII to ATASCII.\n"
                           "Select ->";
const std::string QUESTION = " \n\n translation <1=CR-LF,2=All> ";
// Both questions stand on one line because the answers come through a pipe: no terminal echoes the
// Enter that would end the first.
const std::string NAMES = "Name of input file? Name of output file? ";

// The dialogue's texts up to the file questions, after the keys `direction` and `mode`.
std::string opening(char direction, char mode) {
    // The program itself echoes each key, so the keys are part of the expected output even without
    // a terminal.
    std::string s = BANNER + direction + QUESTION + mode;
    // Any other mode adds no line here: the keys "13" give the question, "3" and then just the
    // closing blank lines.
    if (mode == '2') s += " \n Full translation \n\n";
    if (mode == '1') s += " \n CR-LF translation \n\n";
    return s + " \n\n";
}

// No newline may follow the keys, since each key is a single character and a newline would be
// taken as one. Keys "12" with the names "a" and "b" become "12a\nb\n".
std::string answers(const std::string& keys, const std::string& in, const std::string& out) {
    return keys + in + "\n" + out + "\n";
}

TEST(FliptxDialogue, GoodRunsPrintTheWholeDialogue) {
    struct Case {
        std::string keys;
        std::string heading;
        std::string in, out;
    };
    // 0xC1 is "A" (0x41) with the top bit set: full translation clears the bit, while CR-LF
    // translation passes the byte through. 0x9B becomes CR LF in both modes. The other way, CR
    // becomes 0x9B and LF is dropped, and only full translation turns "~" (0x7E) into 0x08.
    const Case cases[] = {
        {"12", "\n\nATASCII to ASCII\n\n", bytes({0xC1, 0x9B}), "A\r\n"},
        {"11", "\n\nATASCII to ASCII\n\n", bytes({0xC1, 0x9B}), "\xC1\r\n"},
        {"22", "\n\nASCII to ATASCII\n\n", "~\r\n", bytes({0x08, 0x9B})},
        {"21", "\n\nASCII to ATASCII\n\n", "~\r\n", bytes({0x7E, 0x9B})},
        // Any other translation key means full translation, without a message.
        {"13", "\n\nATASCII to ASCII\n\n", bytes({0xC1, 0x9B}), "A\r\n"},
        {"2x", "\n\nASCII to ATASCII\n\n", "~\r\n", bytes({0x08, 0x9B})},
    };
    for (const Case& c : cases) {
        TempDir dir;
        write_file(dir.file("in"), c.in);
        const RunResult r = run_fliptx({}, answers(c.keys, dir.file("in"), dir.file("out")));
        EXPECT_EQ(r.out, opening(c.keys[0], c.keys[1]) + NAMES + c.heading + "Closing files\n")
            << c.keys;
        EXPECT_EQ(r.err, "");
        EXPECT_EQ(r.status, 0) << c.keys;
        EXPECT_EQ(read_file(dir.file("out")), c.out) << c.keys;
    }
}

TEST(FliptxDialogue, IllegalChoiceAsksTheTranslationThenEndsWithoutFiles) {
    // In "\n2" the newline itself is the direction key and "2" the mode, so the full translation
    // line is still expected.
    for (const std::string keys : {"31", "32", "0x", "\n2"}) {
        TempDir dir;
        write_file(dir.file("in"), "text\r\n");
        const RunResult r = run_fliptx({}, answers(keys, dir.file("in"), dir.file("out")));
        // NAMES is missing here because the program ends before it asks for files, leaving the
        // piped names unread.
        EXPECT_EQ(r.out, opening(keys[0], keys[1]) + "\nIllegal choice\n\n");
        EXPECT_EQ(r.status, 1);
        EXPECT_FALSE(exists(dir.file("out"))) << keys;
    }
}

TEST(FliptxDialogue, EndOfInputBeforeTheKeysIsAnIllegalChoice) {
    const RunResult r = run_fliptx({}, "");
    // opening() does not fit here: it always puts in two echoed keys, and at the end of input
    // there is none to echo.
    EXPECT_EQ(r.out, BANNER + QUESTION + " \n\n" + "\nIllegal choice\n\n");
    EXPECT_EQ(r.status, 1);
}

TEST(FliptxDialogue, InputThatCannotBeOpenedLeavesTheOutputFileAlone) {
    TempDir dir;
    write_file(dir.file("out"), "precious");
    std::filesystem::create_directory(dir.file("folder"));
    // The empty string is an empty answer, just Enter. The folder is a case of its own because
    // Linux lets a folder be opened for reading and fails only when it is read.
    for (const std::string& input : {dir.file("missing"), dir.file("folder"), std::string()}) {
        const RunResult r = run_fliptx({}, answers("12", input, dir.file("out")));
        // NAMES is split because the message falls between the two questions. The output name is
        // still asked for, and the heading and closing line still appear.
        EXPECT_EQ(r.out, opening('1', '2') + "Name of input file? could not open input file\n" +
                             "Name of output file? output file left untouched\n" +
                             "\n\nATASCII to ASCII\n\n" + "Closing files\n")
            << input;
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(read_file(dir.file("out")), "precious") << input;
    }
}

TEST(FliptxDialogue, OutputThatCannotBeOpenedIsReported) {
    TempDir dir;
    write_file(dir.file("in"), "x");
    const RunResult r = run_fliptx({}, answers("21", dir.file("in"), dir.file("no/such/out")));
    EXPECT_EQ(r.out, opening('2', '1') + NAMES + "could not open output file\n" +
                         "\n\nASCII to ATASCII\n\n" + "Closing files\n");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(read_file(dir.file("in")), "x");
}

// An output name that reaches the input file, by its own name, another spelling, a hard link
// or a symbolic link, would truncate the input before it is read.
TEST(FliptxDialogue, OutputNamingTheInputFileIsRefused) {
    TempDir dir;
    const std::string text = "line one\r\nline two\r\n";
    write_file(dir.file("in"), text);
    // A failed link must end the test at once, or the name "hard" would stand for a new file and
    // not for the input.
    ASSERT_EQ(link(dir.file("in").c_str(), dir.file("hard").c_str()), 0);
    ASSERT_EQ(symlink(dir.file("in").c_str(), dir.file("soft").c_str()), 0);
    // Comparing the names as text would catch only the first of these; the other three reach the
    // same file through a different path.
    for (const std::string& out :
         {dir.file("in"), dir.path + "/./in", dir.file("hard"), dir.file("soft")}) {
        const RunResult r = run_fliptx({}, answers("22", dir.file("in"), out));
        EXPECT_EQ(r.out, opening('2', '2') + NAMES + "output file is the input file\n" +
                             "could not open output file\n" + "\n\nASCII to ATASCII\n\n" +
                             "Closing files\n")
            << out;
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(read_file(dir.file("in")), text) << out;
    }
}

// Names are kept in 100-byte buffers: 99 characters fit; a longer answer is refused whole
// rather than cut to a name that was never typed.
TEST(FliptxDialogue, FileNamesOfAtMost99Characters) {
    TempDir dir;
    const std::string name99(99, 'n');
    const std::string name100(100, 'n');
    // Both files exist so that only the length can cause a refusal. Cut to 99 characters, name100
    // would equal name99 and open the wrong file without an error.
    write_file(dir.file(name99), bytes({0x41, 0x9B}));
    write_file(dir.file(name100), bytes({0x41, 0x9B}));

    // Running in the folder allows bare names, so the folder's path does not count toward the 99
    // characters.
    RunResult r = run_fliptx({}, answers("11", name99, name99 + "o"), dir.path);
    EXPECT_EQ(r.out, opening('1', '1') + NAMES + "file name longer than 99 characters\n" +
                         "could not open output file\n" + "\n\nATASCII to ASCII\n\n" +
                         "Closing files\n");
    EXPECT_EQ(r.status, 1);
    EXPECT_FALSE(exists(dir.file(name99 + "o")));

    r = run_fliptx({}, answers("11", name100, "out"), dir.path);
    EXPECT_EQ(r.out,
              opening('1', '1') + "Name of input file? file name longer than 99 characters\n" +
                  "could not open input file\n" + "Name of output file? " +
                  "output file left untouched\n" + "\n\nATASCII to ASCII\n\n" + "Closing files\n");
    EXPECT_EQ(r.status, 1);
    EXPECT_FALSE(exists(dir.file("out")));

    // A 99-character name works, also with a DOS line end after it.
    const std::string out99(99, 'o');
    // With its CR the first answer has 100 characters before the newline, so this passes only if
    // the CR is not counted as part of the name.
    r = run_fliptx({}, "11" + name99 + "\r\n" + out99 + "\n", dir.path);
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_EQ(read_file(dir.file(out99)), "A\r\n");
}

TEST(FliptxDialogue, ReadAndWriteErrorsStopTheConversionAndFail) {
    TempDir dir;
    // More than an ordinary output buffer holds, so that a write error can show up during the
    // conversion and not just on closing.
    write_file(dir.file("in"), std::string(100000, 'a'));
    struct Case {
        std::string in, out, message;
    };
    // Reading a process's memory at address 0 fails; /dev/full takes no byte.
    const Case cases[] = {
        {"/proc/self/mem", dir.file("out"), "read error on input file: Input/output error\n"},
        {dir.file("in"), "/dev/full", "write error on output file: No space left on device\n"},
    };
    for (const Case& c : cases) {
        const RunResult r = run_fliptx({}, answers("12", c.in, c.out));
        // Both files open, so NAMES is whole and the message follows the heading: the failure
        // comes once the conversion has begun.
        EXPECT_EQ(r.out, opening('1', '2') + NAMES + "\n\nATASCII to ASCII\n\n" + c.message +
                             "Closing files\n");
        EXPECT_EQ(r.status, 1);
    }
}

} // namespace
