// The line's speeds on the real glyphex binary: --baud 2400 shows 240 bytes a second (on the
// virtual clock headless, in real time in the window and the terminal), and 16 MiB through a
// loopback telnet line into each emulation loop with capture on: the throughput, and a peak
// memory under 16 MiB. glyphex starts in its main menu (--menu), as the scripts and keys
// expect. Each figure is measured in rounds and decided on their median
// (paired.h). These depend on the machine, which is why they are benchmarks.
//
// Run by hand: build-dir/bench/line_bench [Google Test flags]
#include "frontends/sdl_session.h"
#include "frontends/tty_session.h"
#include "paired.h"
#include "support/test_bbs.h"
#include <chrono>
#include <cstdio>
#include <gtest/gtest.h>
#include <stdexcept>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#ifdef GLYPHEX_SANITIZED
#error "the line's speeds are the optimised build's"
#endif

namespace {
using Clock = std::chrono::steady_clock;
constexpr double BAUD_BYTES_A_SECOND = 240; // --baud 2400
constexpr double BAUD_TOLERANCE = 0.05;
const paired::Bound BAUD_BOUND = paired::Bound::between(BAUD_BYTES_A_SECOND * (1 - BAUD_TOLERANCE),
                                                        BAUD_BYTES_A_SECOND*(1 + BAUD_TOLERANCE));
const paired::Rounds ROUNDS{3, 7};
// A clock tick of processor time is 0.25 % of a round.
constexpr double IDLE_ROUND_SECONDS = 4;

double seconds_since(Clock::time_point t) {
    return std::chrono::duration<double>(Clock::now() - t).count();
}

long file_size(const std::string& path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0 ? long(st.st_size) : -1;
}

// Run glyphex headless on a script in dir; the exit status and the peak resident memory.
int run_measured(const TempDir& dir, const std::string& script,
                 const std::vector<std::string>& more, long& peak_kib, std::string& err) {
    write_file(dir.file("script.txt"), script);
    std::string err_path = dir.file("stderr.txt");
    pid_t pid = fork();
    if (pid == 0) {
        if (chdir(dir.path.c_str()) != 0) _exit(126);
        FILE* e = std::freopen(err_path.c_str(), "w", stderr);
        (void)e;
        std::vector<std::string> args = {GLYPHEX_BINARY, "--headless", "--script", "script.txt"};
        args.insert(args.end(), more.begin(), more.end());
        std::vector<char*> argv;
        for (std::string& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        execv(argv[0], argv.data());
        _exit(127);
    }
    // The peak of the program's own memory (VmHWM counts from its exec, so the bench's copy
    // that the fork made before it is not counted), read until it ends.
    int status = 0;
    peak_kib = 0;
    std::string status_path = "/proc/" + std::to_string(pid) + "/status";
    while (waitpid(pid, &status, WNOHANG) == 0) {
        std::string text = read_file(status_path);
        std::size_t at = text.find("VmHWM:");
        // Before its exec the child is still a copy of this program.
        bool exec_done = text.find("Name:\tglyphex") != std::string::npos;
        if (exec_done && at != std::string::npos)
            peak_kib = std::max(peak_kib, std::stol(text.substr(at + 6)));
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    err = read_file(err_path);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// The test board, which before it goes waits for a call in progress to end: its thread stops
// cleanly only between calls (a stop that meets the end of a call is not seen again).
struct Board : TestBbs {
    using TestBbs::TestBbs;
    Board(const Board&) = delete;
    Board& operator=(const Board&) = delete;
    ~Board() {
        if (calls() > hang_ups()) wait_hang_ups(calls());
    }
};

// The rounds of a measure with the assertions of a test: a round that fails one stops them.
paired::Result rounds_of(const paired::Measure& m, const std::function<void(double&)>& round) {
    return paired::repeat(m, [&] {
        double value = 0;
        round(value);
        if (::testing::Test::HasFatalFailure()) throw std::runtime_error("a round failed");
        return value;
    });
}

TEST(LineBaud, HeadlessShows240BytesASecondOnTheVirtualClock) {
    const std::size_t bytes = 4800; // 20 s of the PC's clock
    const paired::Result r = rounds_of(
        {"headless, --baud 2400, bytes a second of the PC's clock", BAUD_BOUND, ROUNDS, ""},
        [&](double& rate) {
            Board bbs({false, std::string(bytes, 'x'), -1, false, true});
            TempDir dir;
            long peak = 0;
            std::string err;
            ASSERT_EQ(run_measured(dir,
                                   "key F10\ntype g\nsnapshot info before.txt\nawait " +
                                       std::to_string(bytes) +
                                       "\nsnapshot info after.txt\nkey F10\n"
                                       "key Alt-F10\n",
                                   {"--menu", "--baud", "2400", "--line", raw_spec(bbs)}, peak,
                                   err),
                      0)
                << err;
            auto clock_of = [&](const std::string& name) {
                std::string info = read_file(dir.file(name));
                return std::stod(info.substr(info.find("clock_ms=") + 9));
            };
            double seconds = (clock_of("after.txt") - clock_of("before.txt")) / 1000.0;
            rate = double(bytes) / seconds;
        });
    EXPECT_TRUE(r.held) << r.line;
}

// The board sends its bytes when it hears the first key; capture is on, and the loop hands the
// capture to the file once the line has nothing more, so the file's size marks the end.
double shown_rate(TestBbs& bbs, const TempDir& dir, std::size_t bytes,
                  const std::function<void()>& go) {
    go();
    auto t = Clock::now();
    while (file_size(dir.file("capture.dat")) < long(bytes) && seconds_since(t) < 60)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    auto end = Clock::now();
    EXPECT_EQ(file_size(dir.file("capture.dat")), long(bytes));
    double seconds = std::chrono::duration<double>(end - bbs.sent_at()).count();
    return double(bytes) / seconds;
}

TEST(LineBaud, WindowShows240BytesASecondInRealTime) {
    XServer server;
    ASSERT_TRUE(server.ok()) << server.why();
    const std::size_t bytes = 1200; // 5 s
    const paired::Result r = rounds_of(
        {"window, --baud 2400, bytes a second", BAUD_BOUND, ROUNDS, ""}, [&](double& rate) {
            Board bbs({false, std::string(bytes, 'x'), -1, false, true});
            TempDir dir;
            WindowSession w(server, dir, {}, {"--menu", "--baud", "2400", "--line", raw_spec(bbs)});
            ASSERT_TRUE(w.ok()) << w.stderr_text();
            w.keys({"F10", "alt+F6"});
            // The capture file appears when capture goes on (the window's text is not read:
            // with a line its layout has the status strip).
            auto start = Clock::now();
            while (file_size(dir.file("capture.dat")) < 0 && seconds_since(start) < 30)
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            ASSERT_GE(file_size(dir.file("capture.dat")), 0) << w.stderr_text();
            rate = shown_rate(bbs, dir, bytes, [&] { w.keys({"g"}); });
        });
    EXPECT_TRUE(r.held) << r.line;
}

TEST(LineBaud, TerminalShows240BytesASecondInRealTime) {
#ifndef GLYPHEX_HAVE_TTY
    GTEST_FAIL() << "built without the terminal front end (libtermkey)";
#endif
    const std::size_t bytes = 1200;
    const paired::Result r = rounds_of(
        {"terminal, --baud 2400, bytes a second", BAUD_BOUND, ROUNDS, ""}, [&](double& rate) {
            Board bbs({false, std::string(bytes, 'x'), -1, false, true});
            TempDir dir;
            Tmux t("cd " + shell_quote(dir.path) + " && env LANG=C.UTF-8 " +
                   shell_quote(GLYPHEX_BINARY) + " --frontend tty --menu --baud 2400 --line " +
                   raw_spec(bbs) + "; sleep 60");
            ASSERT_TRUE(t.started()) << t.why();
            ASSERT_TRUE(t.wait_for([&] { return menu_shown(t); }));
            t.keys({"F10"});
            ASSERT_TRUE(t.wait_for([&] { return !menu_shown(t); }));
            t.tmux({"send-keys", "M-F6"});
            ASSERT_TRUE(t.wait_for([&] {
                for (const std::u32string& row : t.screen())
                    if (row.find(U"Capture ON") != std::u32string::npos) return true;
                return false;
            }));
            rate = shown_rate(bbs, dir, bytes, [&] { t.keys({"g"}); });
        });
    EXPECT_TRUE(r.held) << r.line;
}

paired::Result idle_share(const std::string& what, double bound,
                          const std::function<long()>& ticks) {
    return paired::repeat(
        {what + ", share of one processor", paired::Bound::at_most(bound), ROUNDS, "%"},
        paired::processor_share(ticks, IDLE_ROUND_SECONDS));
}

TEST(LineIdle, AConnectedWindowUsesUnderTwoPercentOfAProcessor) {
    XServer server;
    ASSERT_TRUE(server.ok()) << server.why();
    Board bbs({true, "hello", -1, true});
    TempDir dir;
    WindowSession w(server, dir, {},
                    {"--menu", "--line", "telnet://127.0.0.1:" + std::to_string(bbs.port())});
    ASSERT_TRUE(w.ok()) << w.stderr_text();
    w.keys({"a", "F10", "x"});
    ASSERT_TRUE(bbs.wait_received(1));
    std::this_thread::sleep_for(std::chrono::seconds(1));
    const paired::Result r =
        idle_share("window, idle on a telnet line", 2.0, [&] { return w.cpu_ticks(); });
    EXPECT_TRUE(r.held) << r.line;
}

TEST(LineIdle, AConnectedTerminalUsesUnderOnePercentOfAProcessor) {
#ifndef GLYPHEX_HAVE_TTY
    GTEST_FAIL() << "built without the terminal front end (libtermkey)";
#endif
    Board bbs({true, "hello", -1, true});
    TempDir dir;
    Tmux t("cd " + shell_quote(dir.path) + " && env LANG=C.UTF-8 " + shell_quote(GLYPHEX_BINARY) +
           " --frontend tty --menu --line telnet://127.0.0.1:" + std::to_string(bbs.port()) +
           "; sleep 60");
    ASSERT_TRUE(t.started()) << t.why();
    ASSERT_TRUE(t.wait_for([&] { return menu_shown(t); }));
    t.keys({"F10", "x"});
    ASSERT_TRUE(bbs.wait_received(1));
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    pid_t pid = t.glyphex_pid();
    ASSERT_NE(pid, 0);
    const paired::Result r =
        idle_share("terminal, idle on a telnet line", 1.0, [&] { return cpu_ticks(pid); });
    EXPECT_TRUE(r.held) << r.line;
}

// 16 MiB of a board's screens: text rows with the line ends of the loop's screen, and 0xFF
// (doubled on the telnet line) now and then.
std::string sixteen_mib(bool atascii) {
    std::string s;
    s.reserve(16 << 20);
    for (uint32_t i = 0; s.size() < (16u << 20); ++i) {
        for (int c = 0; c < 38; ++c) s += char('A' + (i + c) % 26);
        if (i % 7 == 0) s += atascii ? '\xFF' : ' ';
        s += atascii ? std::string("\x9B") : std::string("\r\n");
    }
    s.resize(16u << 20);
    return s;
}

struct LoopCase {
    const char* name;
    bool atascii;
};
class LineThroughput : public ::testing::TestWithParam<LoopCase> {};

TEST_P(LineThroughput, SixteenMibOfTelnetWithCaptureUnderSixteenMibOfMemory) {
    const bool atascii = GetParam().atascii;
    const std::string screen = sixteen_mib(atascii);
    // Capture of translation None, so that it holds the bytes as they came.
    std::string script = std::string("key c\nline cap.dat\nline 0\n") + (atascii ? "key a\n" : "") +
                         "key F10\nkey Alt-F6\ntype g\nawait " + std::to_string(screen.size()) +
                         " 600\nkey F10\nkey Alt-F10\n";
    long peak_kib = 0;
    const paired::Result r = rounds_of(
        {std::string(GetParam().name) + " loop, 16 MiB over telnet with capture",
         paired::Bound::none(),
         {3, 3},
         "MiB/s"},
        [&](double& mib_s) {
            Board bbs({true, screen, -1, false, true});
            TempDir dir;
            long peak = 0;
            std::string err;
            auto t = Clock::now();
            ASSERT_EQ(run_measured(
                          dir, script,
                          {"--menu", "--line", "telnet://127.0.0.1:" + std::to_string(bbs.port())},
                          peak, err),
                      0)
                << err;
            mib_s = 16.0 / seconds_since(t);
            ASSERT_TRUE(read_file(dir.file("cap.dat")) == screen) << "the capture differs";
            peak_kib = std::max(peak_kib, peak);
        });
    RecordProperty("mib_per_second", std::to_string(r.median));
    // Memory does not vary with the machine's load: every run must keep under the bound.
    const paired::Result peak =
        paired::judge({std::string(GetParam().name) + " loop, the largest peak memory of the runs",
                       paired::Bound::at_most(16),
                       {},
                       "MiB"},
                      {double(peak_kib) / 1024});
    EXPECT_TRUE(peak.held) << peak.line;
}

INSTANTIATE_TEST_SUITE_P(Loops, LineThroughput,
                         ::testing::Values(LoopCase{"Atascii", true}, LoopCase{"Ascii", false}),
                         [](const ::testing::TestParamInfo<LoopCase>& info) {
                             return std::string(info.param.name);
                         });
} // namespace
