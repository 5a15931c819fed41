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
#include "support/tmux_steps.h"
#include <atomic>
#include <chrono>
#include <cstdio>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <pwd.h>
#include <stdexcept>
#include <sys/resource.h>
#include <sys/socket.h>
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
            ASSERT_TRUE(menu_up(t));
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
    ASSERT_TRUE(menu_up(t));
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

// 64 MiB through a loopback raw line into each emulation loop against the same bytes played
// there as a dump: the line's own costs (the port's service and queues, the front end's turn
// and the await) against the drawing's: the line at most 1.5 times the dump. ATASCII:
// printable codes, plain and inverse; ASCII: lines of printable text ended by CR LF.
// Processor time of glyphex, in pairs (the board's sending is the bench's own, not counted);
// both end on the same screen.
std::string sixty_four_mib(bool atascii) {
    std::string s;
    s.reserve(64u << 20);
    uint32_t state = 1979;
    auto next = [&state] {
        state = state * 1103515245u + 12345u;
        return state >> 8;
    };
    while (s.size() < (64u << 20)) {
        if (!atascii) {
            unsigned length = next() % 79;
            for (unsigned i = 0; i < length; ++i) s += char(0x20 + next() % 95);
            s += "\r\n";
            continue;
        }
        unsigned c = next() % 128;
        if (next() % 4 == 0) c |= 0x80;
        bool control = (c >= 0x1C && c <= 0x1F) || (c >= 0x7D && c <= 0x7F) ||
                       (c >= 0x9B && c <= 0x9F) || c >= 0xFD;
        if (!control) s += char(c);
    }
    s.resize(64u << 20);
    return s;
}

class LineAgainstDump : public ::testing::TestWithParam<LoopCase> {};

TEST_P(LineAgainstDump, SixtyFourMibOfRawLineAgainstTheSameDump) {
    const bool atascii = GetParam().atascii;
    const std::string bytes = sixty_four_mib(atascii);
    TempDir dir;
    write_file(dir.file("art.bin"), bytes);
    const std::string snapshot = atascii ? "snapshot vram " : "snapshot text ";
    write_file(dir.file("dump.script"), std::string(atascii ? "key a\n" : "") +
                                            "key d\nline art.bin\nline 0\nkey F10 Alt-F5\nidle " +
                                            std::to_string(bytes.size() + 4) + "\n" + snapshot +
                                            "dump.out\nkey F10 Alt-F10\n");
    write_file(dir.file("line.script"), "await " + std::to_string(bytes.size()) + " 600\n" +
                                            snapshot + "line.out\nkey F10\nkey Alt-F10\n");
    Board bbs({false, bytes, -1, false});
    auto glyphex = [&](const std::vector<std::string>& more) {
        std::vector<std::string> argv = {GLYPHEX_BINARY, "--headless"};
        argv.insert(argv.end(), more.begin(), more.end());
        const paired::ChildRun r = paired::run_child(argv, dir.path, "", "/dev/null");
        EXPECT_TRUE(r.ok()) << argv.back() << " exited with " << r.status;
        return r.cpu;
    };
    std::vector<std::string> line = {"--line", raw_spec(bbs), "--script", "line.script"};
    if (!atascii) line.insert(line.begin(), "--ascii");
    const paired::Result r = paired::compare(
        {std::string(GetParam().name) +
             " loop, 64 MiB over a raw loopback line against the same bytes dumped, processor time",
         paired::Bound::at_most(1.5),
         {3, 9}},
        paired::Ratio::Cost, {"line", [&] { return glyphex(line); }},
        {"dump", [&] {
             return glyphex({"--script", "dump.script"});
         }});
    EXPECT_TRUE(r.held) << r.line;
    // The text of the screen's rows; a line shows on the status row.
    std::string ours = read_file(dir.file("line.out")), theirs = read_file(dir.file("dump.out"));
    if (!atascii) {
        ours = ours.substr(0, ours.rfind('\n', ours.size() - 2));
        theirs = theirs.substr(0, theirs.rfind('\n', theirs.size() - 2));
    }
    EXPECT_TRUE(ours == theirs) << "the line and the dump end on different screens";
}

INSTANTIATE_TEST_SUITE_P(Loops, LineAgainstDump,
                         ::testing::Values(LoopCase{"Atascii", true}, LoopCase{"Ascii", false}),
                         [](const ::testing::TestParamInfo<LoopCase>& info) {
                             return std::string(info.param.name);
                         });

// A ZMODEM download of 16 MiB over a loopback telnet line (a board of the bench's own that
// speaks telnet in BINARY, doubling 0xFF, with sz behind it on a socket pair) against lrzsz's
// own sz and rz through a socket pair on the same machine: at most twice its processor time
// (the programs': glyphex with its rz and the board's sz, against sz and rz; the board's own
// relaying is the bench's, not counted), and the memory of the program flat. Processor time,
// as wall time on a machine of two cores shares them between the board, sz, glyphex and rz.
class TelnetSzBoard {
  public:
    explicit TelnetSzBoard(const std::string& file) {
        listener_ = listen_loopback(port);
        thread_ = std::thread([this, file] {
            for (;;) {
                int fd = accept(listener_, nullptr, nullptr);
                if (fd < 0) return;
                serve(fd, file);
                close(fd);
                ++served; // its sz has ended and been waited for
            }
        });
    }
    ~TelnetSzBoard() {
        shutdown(listener_, SHUT_RDWR);
        close(listener_);
        thread_.join();
    }
    int port = 0;

  private:
    static void serve(int fd, const std::string& file) {
        int sv[2];
        socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, sv);
        pid_t pid = fork();
        if (pid == 0) {
            dup2(sv[1], 0);
            dup2(sv[1], 1);
            int null = open("/dev/null", O_WRONLY);
            dup2(null, 2);
            execl("/usr/bin/sz", "sz", "--zmodem", file.c_str(), static_cast<char*>(nullptr));
            _exit(127);
        }
        close(sv[1]);
        const unsigned char hello[] = {255, 251, 0, 255, 253, 0, 255, 251, 3, 255, 251, 1};
        (void)!write(fd, hello, sizeof hello);
        std::vector<unsigned char> in(65536), out(2 * 65536);
        int iac = 0; // bytes of a command still to skip (3 for an option, -1 inside SB)
        for (;;) {
            pollfd p[2] = {{fd, POLLIN, 0}, {sv[0], POLLIN, 0}};
            if (poll(p, 2, 10000) <= 0) break;
            if (p[0].revents) {
                ssize_t n = read(fd, in.data(), in.size());
                if (n <= 0) break;
                std::size_t k = 0;
                for (ssize_t i = 0; i < n; ++i) {
                    unsigned char b = in[std::size_t(i)];
                    if (iac == -1) { // inside a subnegotiation until IAC SE
                        if (b == 255) iac = -2;
                    } else if (iac == -2) {
                        iac = b == 240 ? 0 : -1;
                    } else if (iac > 0) {
                        iac = (iac == 2 && b == 250)   ? -1
                              : (iac == 2 && b == 255) ? (out[k++] = 255, 0)
                              : (iac == 2 && b >= 251) ? 1
                                                       : 0;
                    } else if (b == 255) {
                        iac = 2;
                    } else {
                        out[k++] = b;
                    }
                }
                if (k > 0 && write(sv[0], out.data(), k) != ssize_t(k)) break;
            }
            if (p[1].revents) {
                ssize_t n = read(sv[0], in.data(), in.size());
                if (n <= 0) break;
                std::size_t k = 0;
                for (ssize_t i = 0; i < n; ++i) {
                    out[k++] = in[std::size_t(i)];
                    if (in[std::size_t(i)] == 255) out[k++] = 255;
                }
                for (std::size_t done = 0; done < k;) {
                    ssize_t w = write(fd, out.data() + done, k - done);
                    if (w <= 0) break;
                    done += std::size_t(w);
                }
            }
        }
        close(sv[0]);
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
    }
    int listener_ = -1;
    std::thread thread_;

  public:
    std::atomic<int> served{0};
};

// Processor time (user and system) of this process's children that have ended, in seconds.
double children_seconds() {
    rusage ru{};
    getrusage(RUSAGE_CHILDREN, &ru);
    return double(ru.ru_utime.tv_sec + ru.ru_stime.tv_sec) +
           double(ru.ru_utime.tv_usec + ru.ru_stime.tv_usec) / 1e6;
}

// sz and rz of lrzsz talking through a socket pair, in folders of their own.
double sz_to_rz(const std::string& file, const TempDir& into) {
    int sv[2];
    socketpair(AF_UNIX, SOCK_STREAM, 0, sv);
    auto start = Clock::now();
    auto spawn = [](int fd, const std::string& cwd, std::vector<std::string> args) {
        pid_t pid = fork();
        if (pid == 0) {
            dup2(fd, 0);
            dup2(fd, 1);
            int null = open("/dev/null", O_WRONLY);
            dup2(null, 2);
            if (chdir(cwd.c_str()) != 0) _exit(126);
            std::vector<char*> argv;
            for (std::string& a : args) argv.push_back(a.data());
            argv.push_back(nullptr);
            execv(argv[0], argv.data());
            _exit(127);
        }
        return pid;
    };
    pid_t sz = spawn(sv[0], "/", {"/usr/bin/sz", "--zmodem", file});
    pid_t rz = spawn(sv[1], into.path, {"/usr/bin/rz", "--zmodem", "-y"});
    close(sv[0]);
    close(sv[1]);
    waitpid(sz, nullptr, 0);
    waitpid(rz, nullptr, 0);
    return seconds_since(start);
}

TEST(LineTransfer, ZmodemOverTelnetAtHalfTheSpeedOfSzToRzWithFlatMemory) {
    TempDir source;
    std::string content(16u << 20, '\0');
    uint32_t x = 99;
    for (char& c : content) {
        x = x * 1103515245 + 12345;
        c = char(x >> 24);
    }
    write_file(source.file("big.bin"), content);
    TelnetSzBoard board(source.file("big.bin"));
    long peak_kib = 0;
    const paired::Result r = paired::compare(
        {"ZMODEM download of 16 MiB over telnet, processor time, glyphex against sz to rz "
         "through a socket pair",
         paired::Bound::at_most(2),
         {3, 7}},
        paired::Ratio::Cost,
        {"glyphex",
         [&] {
             TempDir dir;
             long peak = 0;
             std::string err;
             const int calls = board.served + 1;
             const double before = children_seconds();
             EXPECT_EQ(run_measured(dir, "await transfer 600\nkey F10\nkey Alt-F10\n",
                                    {"--ascii", "--line",
                                     "telnet://127.0.0.1:" + std::to_string(board.port)},
                                    peak, err),
                       0)
                 << err;
             // The board's sz is counted once it has been waited for.
             auto start = Clock::now();
             while (board.served < calls && seconds_since(start) < 20) pause_ms(1);
             double seconds = children_seconds() - before;
             EXPECT_TRUE(read_file(dir.file("big.bin")) == content) << "the download differs";
             peak_kib = std::max(peak_kib, peak);
             return seconds;
         }},
        {"sz to rz", [&] {
             TempDir into;
             const double before = children_seconds();
             sz_to_rz(source.file("big.bin"), into);
             return children_seconds() - before;
         }});
    EXPECT_TRUE(r.held) << r.line;
    const paired::Result peak =
        paired::judge({"ZMODEM download, the largest peak memory of the runs",
                       paired::Bound::at_most(24),
                       {},
                       "MiB"},
                      {double(peak_kib) / 1024});
    EXPECT_TRUE(peak.held) << peak.line;
}
} // namespace
