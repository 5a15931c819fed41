// The front ends' costs, measured on the real glyphex binary: the processor share of a window
// and of a terminal left idle, and how fast a dump plays in each against a headless run of the
// same dump. Each figure is measured in rounds and decided on their median (paired.h); each
// check fails when its bound is not met. These depend on the machine's load, which is why they
// are benchmarks (make bench) and not tests.
//
// Run by hand: build-dir/bench/frontend_bench [Google Test flags]
#include "frontends/sdl_suite.h"
#include "frontends/tty_session.h"
#include "paired.h"
#include "support/pty_program.h"
#include "support/tmux_steps.h"
#include <atomic>
#include <chrono>
#include <cstdio>
#include <gtest/gtest.h>
#include <optional>
#include <poll.h>
#include <sched.h>
#include <stdexcept>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

#ifdef GLYPHEX_SANITIZED
#error "the front ends' costs are the optimised build's; the sanitizers say nothing about them"
#endif

namespace {
using namespace std::chrono_literals;
constexpr double SPEED_BOUND = 0.9; // of the headless speed
// A clock tick of processor time is 0.25 % of a round.
constexpr double IDLE_ROUND_SECONDS = 4;

std::string binary() {
    return GLYPHEX_BINARY;
}

// One processor shared by a headless run and a front end, both started together: the one that
// ended first had half of it all along, the other half of it until then and all of it after.
// Gives the front end's speed as a share of the headless speed, each as it would be alone.
double speed_alone(double headless_wall, double front_end_wall) {
    double headless = headless_wall / 2, front_end = front_end_wall - headless;
    if (front_end_wall < headless_wall) {
        front_end = front_end_wall / 2;
        headless = headless_wall - front_end;
    }
    return headless / front_end;
}

// The rounds of a shared measure: each gives the front end's speed against the headless one;
// play(headless_wall, front_end_wall) plays one, with the assertions of a test.
paired::Result shared_speed(const char* front_end, std::size_t bytes,
                            const std::function<void(double&, double&)>& play) {
    std::vector<double> headless, front;
    paired::Result r = paired::repeat(
        {std::string("dump of ") + std::to_string(bytes) + " bytes, the " + front_end +
             "'s speed on one processor shared with a headless run, against the headless speed",
         paired::Bound::at_least(SPEED_BOUND),
         {3, 7},
         ""},
        [&] {
            double h = 0, f = 0;
            play(h, f);
            if (::testing::Test::HasFatalFailure()) throw std::runtime_error("a round failed");
            const double shared = speed_alone(h, f);
            std::printf("round %zu: headless %.2f s, %s %.2f s, shared: %.0f%% alone\n",
                        headless.size() + 1, h, front_end, f, 100 * shared);
            headless.push_back(h);
            front.push_back(f);
            return shared;
        });
    std::printf("  headless %.2f s, %s %.2f s (medians)\n", paired::median(headless), front_end,
                paired::median(front));
    return r;
}

// A window or terminal left idle: its processor share in rounds of IDLE_ROUND_SECONDS.
paired::Result idle_share(const std::string& what, double bound,
                          const std::function<long()>& ticks) {
    return paired::repeat(
        {what + ", share of one processor", paired::Bound::at_most(bound), {3, 7}, "%"},
        paired::processor_share(ticks, IDLE_ROUND_SECONDS));
}

// Pins processes to the processor this one runs on when it is made; gives this process back
// all its processors at the end.
class OneProcessor {
  public:
    OneProcessor() {
        sched_getaffinity(0, sizeof all_, &all_);
        CPU_ZERO(&one_);
        CPU_SET(sched_getcpu(), &one_);
    }
    ~OneProcessor() { release(); }
    bool pin(pid_t pid) { return sched_setaffinity(pid, sizeof one_, &one_) == 0; }
    // Keeps a process off that processor, where there are others.
    void keep_off(pid_t pid) {
        cpu_set_t others = all_;
        for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu)
            if (CPU_ISSET(cpu, &one_)) CPU_CLR(cpu, &others);
        if (CPU_COUNT(&others) > 0) sched_setaffinity(pid, sizeof others, &others);
    }
    void release() { sched_setaffinity(0, sizeof all_, &all_); }

  private:
    cpu_set_t all_, one_;
};

// One private X server for the window's measures.
class SdlWindow : public XServerSuite {};

// A place left idle, and the keys that lead there from the menu.
struct IdleCase {
    const char* name;
    std::vector<std::string> keys;
};
void PrintTo(const IdleCase& c, std::ostream* os) {
    *os << c.name;
}
std::string idle_case_name(const ::testing::TestParamInfo<IdleCase>& info) {
    return info.param.name;
}
class SdlWindowIdle : public SdlWindow, public ::testing::WithParamInterface<IdleCase> {};

TEST_P(SdlWindowIdle, UsesUnderTwoPercentOfAProcessor) {
    WindowSession w(*server_, dir);
    ASSERT_TRUE(w.ok()) << w.stderr_text();
    w.keys(GetParam().keys);
    pause_ms(1000);
    const paired::Result r = idle_share(std::string("window idle, ") + GetParam().name, 2.0,
                                        [&] { return w.cpu_ticks(); });
    RecordProperty("idle_cpu_percent", std::to_string(r.median));
    EXPECT_TRUE(r.held) << r.line;
}

INSTANTIATE_TEST_SUITE_P(States, SdlWindowIdle,
                         ::testing::Values(IdleCase{"MainMenu", {}},
                                           IdleCase{"AtasciiLoop", {"a", "F10", "x"}},
                                           IdleCase{"AsciiLoop", {"F10", "x"}}),
                         idle_case_name);

TEST_F(SdlWindow, DumpPlaysAtLeastAtNinetyPercentOfItsHeadlessSpeed) {
    // Letters, long enough to take a second or more headless, then a row of digits. Capture is on:
    // the loop flushes it when the dump is over and nothing else is to be done, so the capture
    // file reaching the dump's size marks the end.
    std::string dump;
    for (int i = 0; dump.size() < 16000000; ++i) dump += char('A' + i % 26);
    for (int i = 0; i < 40; ++i) dump += char('0' + i % 10);
    write_file(dir.file("dump.txt"), dump);
    write_file(ref.file("dump.txt"), dump);
    std::vector<std::string> to_loop = {"key a d", "line dump.txt", "line 2", "key F10 Alt-F6"};
    auto headless_script = [&](bool with_dump) {
        std::vector<std::string> script = to_loop;
        // Every poll counts towards idle, the dump's own: with the dump, its bytes' polls and
        // 100 more; without it, only the 100, so that what is taken off the timed run is its
        // start and its way to the loop, not 16 million polls of an idle loop.
        if (with_dump) script.push_back("key Alt-F5");
        script.push_back("idle " + std::to_string(with_dump ? dump.size() + 100 : 100));
        return script;
    };
    Picture loop, final_picture;
    TempDir ref2;
    write_file(ref2.file("dump.txt"), dump);
    ASSERT_TRUE(headless_picture(ref2, to_loop, loop));
    // What a headless run costs besides the dump.
    bool started = true;
    const double overhead =
        paired::repeat(
            {"the headless run's start and way to the loop", paired::Bound::none(), {3, 3}},
            [&] {
                auto start = Clock::now();
                started = headless_picture(ref2, headless_script(false), final_picture) && started;
                return seconds_since(start);
            })
            .median;
    ASSERT_TRUE(started);

    // The headless run and the window play the dump at the same time on the same processor,
    // so that they share it fairly and whatever else the machine is doing slows both alike.
    OneProcessor processor;
    processor.pin(0);
    const paired::Result r = shared_speed("window", dump.size(), [&](double& h, double& wt) {
        std::remove(dir.file("capture.dat").c_str());
        std::remove(ref.file("capture.dat").c_str());
        WindowSession w(*server_, dir);
        ASSERT_TRUE(w.ok()) << w.stderr_text();
        w.keys({"a", "d"});
        w.type("dump.txt");
        w.keys({"Return", "2", "Return", "F10", "alt+F6"});
        ASSERT_EQ(w.wait_for_picture(loop), "");

        std::thread headless_run([&] {
            auto t = Clock::now();
            headless_picture(ref, headless_script(true), final_picture);
            h = seconds_since(t) - overhead;
        });
        auto t = Clock::now();
        w.keys({"alt+F5"}, 0);
        struct stat st;
        while ((stat(dir.file("capture.dat").c_str(), &st) != 0 ||
                std::size_t(st.st_size) < dump.size()) &&
               seconds_since(t) < 60)
            pause_ms(2);
        wt = seconds_since(t);
        headless_run.join();
        ASSERT_EQ(read_file(ref.file("capture.dat")), dump);
        ASSERT_GT(h, 0.5) << "the dump is too short to measure";
        EXPECT_EQ(w.wait_for_picture(final_picture), "");
    });
    RecordProperty("window_speed_ratio", std::to_string(r.median));
    EXPECT_TRUE(r.held) << r.line;
}

class TtyIdle : public ::testing::TestWithParam<IdleCase> {};

TEST_P(TtyIdle, UsesLessThanOnePercentOfAProcessor) {
#ifndef GLYPHEX_HAVE_TTY
    GTEST_FAIL() << "built without the terminal front end (libtermkey)";
#endif
    TempDir dir;
    Tmux t(glyphex_command(dir, "LANG=C.UTF-8"));
    ASSERT_TRUE(menu_up(t));
    for (const std::string& k : GetParam().keys) t.send(k);
    std::this_thread::sleep_for(500ms);
    pid_t pid = t.glyphex_pid();
    ASSERT_NE(pid, 0);
    const paired::Result r = idle_share(std::string("terminal idle, ") + GetParam().name, 1.0,
                                        [&] { return cpu_ticks(pid); });
    EXPECT_TRUE(r.held) << r.line;
    EXPECT_FALSE(menu_shown(t) && !GetParam().keys.empty()); // the loop is still up
}

INSTANTIATE_TEST_SUITE_P(Tty, TtyIdle,
                         ::testing::Values(IdleCase{"Menu", {}},
                                           IdleCase{"AtasciiScreen", {"a", "F10", "x"}},
                                           IdleCase{"Vt100Screen", {"F10", "x"}}),
                         idle_case_name);

// A dump of plain text plays in the terminal at least at 90% of its headless speed. As in the
// window's measure, the terminal's glyphex and a headless run play the dump at the same time on
// the same processor, each in a session of its own, so that they share it fairly and whatever
// else the machine is doing slows both alike (tmux, which draws what the terminal's glyphex
// writes, runs on the other processors); the median of the rounds counts. Capture is on in
// both: the capture file reaching the dump's size marks the end (a look at the file every 2 ms,
// where reading the terminal's screen would take tmux's time and tens of milliseconds); the screen
// is read once the time is taken, to see that the dump was shown.
constexpr const char* SETSID = "/usr/bin/setsid"; // util-linux, on every Debian system

TEST(TtyTerminal, DumpPlaysAtLeastAtNinetyPercentOfHeadlessSpeed) {
#ifndef GLYPHEX_HAVE_TTY
    GTEST_FAIL() << "built without the terminal front end (libtermkey)";
#endif
    TempDir dir, ref;
    std::string text;
    uint32_t seed = 12345;
    const char* letters = "abcdefghijklmnopqrstuvwxyz ABCDEFGH0123456789";
    constexpr int DUMP_CHARACTERS = 12000000;
    for (int i = 0; i < DUMP_CHARACTERS; ++i) {
        seed = seed * 1103515245u + 12345u;
        text += letters[(seed >> 16) % 45];
    }
    text += "ENDMARK";
    write_file(dir.file("dump.txt"), text);
    write_file(ref.file("dump.txt"), text);
    const std::string setup = "key a\nkey d\nline dump.txt\nline 0\nkey F10\nkey Alt-F6\n";
    auto headless_run = [&](bool with_dump) {
        // Every poll counts towards idle: the dump's bytes and 20 more, or the 20 alone.
        std::remove(ref.file("capture.dat").c_str());
        write_file(ref.file("script.txt"), setup + (with_dump ? "key Alt-F5\n" : "") + "idle " +
                                               std::to_string(with_dump ? text.size() + 20 : 20) +
                                               "\nkey F10\nkey Alt-F10\n");
        auto start = std::chrono::steady_clock::now();
        // In a session of its own, as the pane's program is: with autogroups, the scheduler
        // shares a processor fairly between sessions, and this one's might be busy elsewhere.
        ChildResult r = run_program(
            {SETSID, "--wait", binary(), "--headless", "--script", "script.txt"}, "", ref.path);
        EXPECT_EQ(r.status, 0) << r.err;
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    };
    auto capture_complete = [&] {
        struct stat st;
        return stat(dir.file("capture.dat").c_str(), &st) == 0 &&
               std::size_t(st.st_size) >= text.size();
    };
    // What a headless run costs besides the dump.
    const double start_up =
        paired::repeat(
            {"the headless run's start and way to the loop", paired::Bound::none(), {3, 3}},
            [&] { return headless_run(false); })
            .median;

    OneProcessor processor;
    const paired::Result r = shared_speed("terminal", text.size(), [&](double& h, double& wt) {
        processor.release(); // tmux starts where it likes
        std::remove(dir.file("capture.dat").c_str());
        Tmux t("cd " + shell_quote(dir.path) + " && env LANG=C.UTF-8 " + shell_quote(binary()) +
               " --frontend tty; sleep 60");
        ASSERT_TRUE(menu_up(t));
        t.keys({"a", "d"});
        t.tmux({"send-keys", "-l", "dump.txt"});
        t.keys({"Enter", "0", "Enter", "F10"});
        ASSERT_TRUE(t.wait_for([&] { return !menu_shown(t); }));
        t.keys({"M-F6"});
        ASSERT_TRUE(t.wait_for([&] {
            struct stat st;
            return stat(dir.file("capture.dat").c_str(), &st) == 0;
        }));
        // The terminal's glyphex, this process and so the headless run on one processor.
        const pid_t pid = t.glyphex_pid();
        ASSERT_NE(pid, 0);
        ASSERT_TRUE(processor.pin(pid));
        processor.pin(0);
        // tmux, which takes what the terminal's glyphex writes, works beside them, not between.
        processor.keep_off(pid_t(std::stol(t.show("#{pid}"))));

        std::thread headless_thread([&] { h = headless_run(true) - start_up; });
        auto start = std::chrono::steady_clock::now();
        t.tmux({"send-keys", "M-F5"});
        while (!capture_complete() && std::chrono::steady_clock::now() - start < 60s)
            std::this_thread::sleep_for(2ms);
        wt = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        headless_thread.join();
        ASSERT_TRUE(capture_complete()) << "the dump did not end";
        ASSERT_EQ(read_file(dir.file("capture.dat")), text);
        ASSERT_EQ(read_file(ref.file("capture.dat")), text);
        ASSERT_TRUE(t.wait_for([&] {
            for (const std::u32string& row : t.screen())
                if (atari_row(row).find(U"ENDMARK") != std::u32string::npos) return true;
            return false;
        })) << "the end of the dump is not shown";
    });
    processor.release();
    EXPECT_TRUE(r.held) << r.line;
}

// The terminal's glyphex on a pseudo-terminal of this process's that answers as a sixel
// terminal with cells of 10x20 pixels (100x40 of them: the picture at scale 1), and reads all
// it writes at once, counting the sixel pictures.
class SixelPty {
  public:
    explicit SixelPty(const TempDir& dir)
        : pty_(dir.path, {binary(), "--frontend", "tty", "--graphics", "sixel"},
               {.size = {.ws_row = 40, .ws_col = 100, .ws_xpixel = 0, .ws_ypixel = 0},
                .term = "xterm-256color",
                .alarm_seconds = 0}) {
        if (pty_.ok()) reader_ = std::thread([this] { read_all(); });
    }
    ~SixelPty() {
        stop_ = true;
        pty_.kill_now();
        if (reader_.joinable()) reader_.join();
    }
    pid_t pid() const { return pty_.pid(); }
    uint64_t pictures() const { return pictures_; }
    bool answered() const { return answered_; }
    void send(const std::string& bytes) const { pty_.send(bytes); }

  private:
    void read_all() {
        std::string tail;
        while (!stop_) {
            pollfd p{pty_.master(), POLLIN, 0};
            if (poll(&p, 1, 100) <= 0) continue;
            char buffer[65536];
            ssize_t n = read(pty_.master(), buffer, sizeof buffer);
            if (n <= 0) return;
            std::string text = tail + std::string(buffer, std::size_t(n));
            if (!answered_ && text.find("\x1b[c") != std::string::npos) {
                send("\x1b[6;20;10t\x1b[?63;1;2;3;4;6;9;15;16;22;28;29c");
                answered_ = true;
            }
            for (std::size_t at = text.find("\x1bP"); at != std::string::npos;
                 at = text.find("\x1bP", at + 2))
                if (at + 2 < text.size()) ++pictures_;
            // A start cut at the end is counted with the next read.
            tail = text.size() >= 2 && text.substr(text.size() - 2) == "\x1bP" ? "\x1bP"
                   : text.back() == '\x1b'                                     ? "\x1b"
                                                                               : "";
            if (tail == "\x1bP") --pictures_;
        }
    }

    PtyProgram pty_;
    std::thread reader_;
    std::atomic<bool> stop_{false}, answered_{false};
    std::atomic<uint64_t> pictures_{0};
};

// While a dump scrolls the Atari screen all the time (hearts from /dev/zero, which never ends
// however fast it plays), the terminal's glyphex sends at least SIXEL_RATE_FLOOR sixel
// pictures (bands) a second: half of the 54 this machine measured (60 is the most it sends).
constexpr double SIXEL_RATE_FLOOR = 27;

// The terminal's glyphex on a sixel terminal of the bench's.
class TtySixel : public ::testing::Test {
  protected:
    void SetUp() override {
#if !defined(GLYPHEX_HAVE_TTY) || !defined(GLYPHEX_HAVE_SIXEL)
        GTEST_FAIL() << "built without the terminal front end or libsixel";
#endif
        started.emplace(dir);
        ASSERT_GT(started->pid(), 0);
    }
    TempDir dir;
    std::optional<SixelPty> started;
};

TEST_F(TtySixel, PicturesPerSecondWhileTheScreenChanges) {
    SixelPty& pty = *started;
    auto wait_pictures = [&](uint64_t more) {
        uint64_t start = pty.pictures();
        for (int i = 0; i < 2000 && pty.pictures() < start + more; ++i) pause_ms(10);
        return pty.pictures() >= start + more;
    };
    ASSERT_TRUE(wait_pictures(1)) << "no sixel picture";
    // The menu's keys: ATASCII, the dump file and its delay, the loop, the dump.
    for (const char* keys : {"a", "d", "/dev/zero\r", "0\r", "\x1b[21~"}) {
        pty.send(keys);
        ASSERT_TRUE(wait_pictures(1)) << "no picture after " << keys;
    }
    pty.send("\x1b[15;3~"); // Alt-F5: the dump plays
    const paired::Result r = paired::repeat(
        {"sixel pictures a second while a dump scrolls the Atari screen",
         paired::Bound::at_least(SIXEL_RATE_FLOOR),
         {3, 7},
         ""},
        [&] {
            uint64_t before = pty.pictures();
            double start = paired::wall_seconds();
            pause_ms(1000);
            return double(pty.pictures() - before) / (paired::wall_seconds() - start);
        });
    RecordProperty("sixel_pictures_per_second", std::to_string(r.median));
    EXPECT_TRUE(r.held) << r.line;
}

// With sixel on, an idle menu (the cursor blinking in the picture) stays within the terminal's
// idle bound.
TEST_F(TtySixel, IdleUsesLessThanOnePercentOfAProcessor) {
    SixelPty& pty = *started;
    for (int i = 0; i < 2000 && pty.pictures() < 3; ++i) pause_ms(10);
    ASSERT_GE(pty.pictures(), 3u) << "the cursor's blink sent no pictures";
    const pid_t pid = pty.pid();
    const paired::Result r =
        idle_share("terminal idle with sixel, the menu", 1.0, [&] { return cpu_ticks(pid); });
    EXPECT_TRUE(r.held) << r.line;
}
} // namespace
