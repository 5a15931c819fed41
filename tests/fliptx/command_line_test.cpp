// fliptx with arguments: converting without questions, the help, and bad arguments.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include "fliptx_process.h"

namespace {

using namespace fliptx_test;

// One input covers both modes: 0x9B becomes CR LF in each, while 0xC1 and 0x7E become 0x41 and
// 0x08 in full translation and pass through unchanged with --crlf.
TEST(FliptxCommandLine, FullTranslationUnlessCrLfIsAsked) {
    TempDir dir;
    write_file(dir.file("in"), bytes({0xC1, 0x9B, 0x7E}));
    struct Case {
        std::vector<std::string> options;
        std::string out;
    };
    // The first two rows expect the same bytes, so --all merely spells out the default. The last
    // row has the mode after the direction and given twice, and both are accepted.
    const Case cases[] = {
        {{"--to-ascii"}, bytes({0x41, 0x0D, 0x0A, 0x08})},
        {{"--all", "--to-ascii"}, bytes({0x41, 0x0D, 0x0A, 0x08})},
        {{"--crlf", "--to-ascii"}, bytes({0xC1, 0x0D, 0x0A, 0x7E})},
        {{"--to-ascii", "--crlf", "--crlf"}, bytes({0xC1, 0x0D, 0x0A, 0x7E})},
    };
    for (const Case& c : cases) {
        std::vector<std::string> args = c.options;
        args.push_back(dir.file("in"));
        args.push_back(dir.file("out"));
        const RunResult r = run_fliptx(args, "");
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(read_file(dir.file("out")), c.out) << c.options.size();
    }
}

TEST(FliptxCommandLine, DashIsStandardInputOrOutputAndDoubleDashEndsOptions) {
    TempDir dir;
    write_file(dir.file("-in"), "a\r\n");
    RunResult r = run_fliptx({"--to-atascii", "-", "-"}, "a\r\n");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, bytes({0x61, 0x9B}));

    // The bare name -in starts with a dash, which an absolute path never does, so it has to
    // resolve against dir.path. The lone dash after the double dash still means standard output.
    r = run_fliptx({"--to-atascii", "--", "-in", "-"}, "", dir.path);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, bytes({0x61, 0x9B}));

    // The double dash may also stand between the operands: the dash before it is standard input,
    // and -out after it is a file name.
    r = run_fliptx({"--to-atascii", "-", "--", "-out"}, "b\r\n", dir.path);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(read_file(dir.file("-out")), bytes({0x62, 0x9B}));
}

TEST(FliptxCommandLine, HelpExplainsBothWaysOfUse) {
    // Help wins over the missing operands: --to-ascii without files would otherwise end with
    // status 2.
    for (const char* option : {"--help", "-h"}) {
        const RunResult r = run_fliptx({"--to-ascii", option}, "");
        EXPECT_EQ(r.status, 0);
        for (const char* part : {"--to-ascii", "--to-atascii", "--crlf", "--all", "INPUT OUTPUT",
                                 "printf '12in.txt\\nout.txt\\n' | fliptx", "Exit status"})
            EXPECT_NE(r.out.find(part), std::string::npos) << part;
    }
}

TEST(FliptxCommandLine, BadArgumentsGetTheUsageAndStatus2) {
    TempDir dir;
    write_file(dir.file("in"), "x");
    const std::string in = dir.file("in"), out = dir.file("out");
    // The input exists, so each refusal comes from the arguments alone. In the last row --crlf
    // follows the double dash and counts as a file name, which makes three operands.
    const std::vector<std::vector<std::string>> cases = {
        {in, out},
        {"--to-ascii"},
        {"--to-ascii", in},
        {"--to-ascii", in, out, dir.file("third")},
        {"--to-ascii", "--to-atascii", in, out},
        {"--to-ascii", "--crlf", "--all", in, out},
        {"--bogus", "--to-ascii", in, out},
        {"--to-ascii", "-x", in, out},
        {"--to-ascii", "--", "--crlf", in, out},
    };
    for (const auto& args : cases) {
        const RunResult r = run_fliptx(args, "");
        EXPECT_EQ(r.status, 2) << args[0];
        EXPECT_EQ(r.out, "");
        EXPECT_NE(r.err.find("usage: fliptx"), std::string::npos) << args[0];
        // Arguments are judged before the output is opened, so a refused call must not leave even
        // an empty file.
        EXPECT_FALSE(exists(out)) << args[0];
    }
}

TEST(FliptxCommandLine, FailuresLoseNoFileAndGiveStatus1) {
    TempDir dir;
    write_file(dir.file("in"), "text\r\n");
    write_file(dir.file("out"), "precious");
    struct Case {
        std::string in, out, message;
    };
    // The path with the double slash names the input in another spelling, so comparing the names
    // as text would not catch it. /proc/self/mem opens but fails when read at address 0, and
    // /dev/full opens but fails every write with no space left.
    const Case cases[] = {
        {dir.file("missing"), dir.file("out"), "could not open input file"},
        {dir.path, dir.file("out"), "could not open input file"},
        {dir.file("in"), dir.file("no/such"), "could not open output file"},
        {dir.file("in"), dir.file("in"), "is the input file"},
        {dir.file("in"), dir.path + "//in", "is the input file"},
        {"/proc/self/mem", dir.file("new"), "read error on input file"},
        {dir.file("in"), "/dev/full", "write error on output file"},
    };
    for (const Case& c : cases) {
        const RunResult r = run_fliptx({"--to-atascii", c.in, c.out}, "");
        EXPECT_EQ(r.status, 1) << c.in << " " << c.out;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
        // Both files are shared by all rows, so they are compared after each one; damage is then
        // reported at the row that caused it.
        EXPECT_EQ(read_file(dir.file("in")), "text\r\n");
        EXPECT_EQ(read_file(dir.file("out")), "precious");
    }
}

// Runs fliptx with `args` and one standard stream (`target_fd`) opened on `path` with `flags`;
// returns the exit status.
int run_with_stream_on(const std::string& path, int flags, int target_fd,
                       const std::vector<std::string>& args) {
    const pid_t pid = fork();
    if (pid == 0) {
        const int fd = open(path.c_str(), flags);
        const int null_fd = open("/dev/null", O_WRONLY);
        // The child leaves through _exit, so it neither runs the test program's exit handlers nor
        // flushes its copied buffers. 126 and 127 stay apart from the statuses 0, 1 and 2 that
        // these tests expect of fliptx.
        if (fd < 0 || null_fd < 0) _exit(126);
        dup2(fd, target_fd);
        dup2(null_fd, 2);
        // execv takes pointers to non-const char, hence the casts. The pointers refer to strings
        // in args, which outlive the call, and the list must end with a null pointer.
        std::vector<char*> argv{const_cast<char*>(FLIPTX_BINARY)};
        for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        execv(FLIPTX_BINARY, argv.data());
        _exit(127);
    }
    int ws = 0;
    waitpid(pid, &ws, 0);
    // Death by a signal maps to 128 and more, for example 139 for signal 11, so a crash cannot
    // pass for the expected status 1.
    return WIFEXITED(ws) ? WEXITSTATUS(ws) : 128 + WTERMSIG(ws);
}

// Standard output appended to the input file would never end; standard input read from the
// output file would be truncated before it is read.
TEST(FliptxCommandLine, StandardStreamOnTheOtherFileIsRefused) {
    TempDir dir;
    const std::string in = dir.file("in");
    write_file(in, "text\r\n");
    // The stream is opened without O_TRUNC, so a changed file would be the doing of fliptx. One
    // side is just a dash, so there are no two names to compare, and the open stream itself must
    // be recognised as the file.
    EXPECT_EQ(run_with_stream_on(in, O_WRONLY | O_APPEND, 1, {"--to-atascii", in, "-"}), 1);
    EXPECT_EQ(read_file(in), "text\r\n");
    EXPECT_EQ(run_with_stream_on(in, O_RDONLY, 0, {"--to-atascii", "-", in}), 1);
    EXPECT_EQ(read_file(in), "text\r\n");
}

} // namespace

// A file name goes to the terminal with its control characters escaped: a name cannot send
// the terminal a sequence.
TEST(FliptxCommandLine, FileNamesAreShownWithControlCharactersEscaped) {
    // The name holds ESC, BEL, the UTF-8 form of the control character U+009B, and 0xFF, which is
    // never valid UTF-8. The file does not exist, so the error message has to quote the name.
    const RunResult r = run_fliptx({"--to-ascii", "no\x1b]2;x\x07such\xc2\x9b\xff-é", "-"}, "");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err.find_first_of("\x1b\x07"), std::string::npos) << r.err;
    // The escapes are expected as visible text such as \x1b, while the printable é comes through
    // as it is.
    EXPECT_NE(r.err.find("could not open input file no\\x1b]2;x\\x07such\\xc2\\x9b\\xff-é:"),
              std::string::npos)
        << r.err;
}
