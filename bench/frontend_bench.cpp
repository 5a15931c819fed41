// The front ends' costs, measured on the real glyphex binary: the processor share of a window
// and of a terminal left idle, and how fast a dump plays in each against a headless run of the
// same dump. Each check fails when its bound is not met. These depend on the machine's load,
// which is why they are benchmarks (make bench) and not tests.
//
// Run by hand: build-dir/bench/frontend_bench [Google Test flags]
#include "frontends/sdl_suite.h"
#include "frontends/tty_session.h"
#include <chrono>
#include <cstdio>
#include <gtest/gtest.h>
#include <sched.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

#ifdef GLYPHEX_SANITIZED
#error "the front ends' costs are the optimised build's; the sanitizers say nothing about them"
#endif

namespace {
using namespace std::chrono_literals;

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

// The best of the rounds of a shared measure: the front end's speed against the headless one.
struct BestRound {
    const char* front_end;
    double speed = 0, headless = 0, front = 0; // the best round's figures

    void add(int round, double headless_wall, double front_end_wall) {
        const double shared = speed_alone(headless_wall, front_end_wall);
        std::printf("round %d: headless %.2f s, %s %.2f s, shared: %.0f%% alone\n", round + 1,
                    headless_wall, front_end, front_end_wall, 100 * shared);
        if (shared > speed) {
            speed = shared;
            headless = headless_wall;
            front = front_end_wall;
        }
    }
    void report(std::size_t bytes) const {
        std::printf("dump of %zu bytes: headless %.2f s, %s %.2f s on one processor: %.0f%% of "
                    "the headless speed\n",
                    bytes, headless, front_end, front, 100 * speed);
    }
};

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

struct IdleCase {
    const char* name;
    std::vector<std::string> keys;
};
void PrintTo(const IdleCase& c, std::ostream* os) {
    *os << c.name;
}
class SdlWindowIdle : public SdlWindow, public ::testing::WithParamInterface<IdleCase> {};

TEST_P(SdlWindowIdle, UsesUnderTwoPercentOfAProcessor) {
    WindowSession w(*server_, dir);
    ASSERT_TRUE(w.ok()) << w.stderr_text();
    w.keys(GetParam().keys);
    pause_ms(1000);
    long before = w.cpu_ticks();
    auto start = Clock::now();
    pause_ms(10000);
    long used = w.cpu_ticks() - before;
    double seconds = seconds_since(start);
    double percent = 100.0 * used / double(sysconf(_SC_CLK_TCK)) / seconds;
    RecordProperty("idle_cpu_percent", std::to_string(percent));
    std::printf("idle %s: %.2f%% of one processor\n", GetParam().name, percent);
    EXPECT_LT(percent, 2.0);
}

INSTANTIATE_TEST_SUITE_P(States, SdlWindowIdle,
                         ::testing::Values(IdleCase{"MainMenu", {}},
                                           IdleCase{"AtasciiLoop", {"a", "F10", "x"}},
                                           IdleCase{"AsciiLoop", {"F10", "x"}}),
                         [](const ::testing::TestParamInfo<IdleCase>& info) {
                             return std::string(info.param.name);
                         });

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
    auto start = Clock::now();
    ASSERT_TRUE(headless_picture(ref2, headless_script(false), final_picture));
    double overhead = seconds_since(start);

    // The headless run and the window play the dump at the same time on the same processor,
    // so that they share it fairly and whatever else the machine is doing slows both alike.
    OneProcessor processor;
    processor.pin(0);
    BestRound best{"window"};
    for (int round = 0; round < 4 && best.speed < 0.9; ++round) {
        std::remove(dir.file("capture.dat").c_str());
        std::remove(ref.file("capture.dat").c_str());
        WindowSession w(*server_, dir);
        ASSERT_TRUE(w.ok()) << w.stderr_text();
        w.keys({"a", "d"});
        w.type("dump.txt");
        w.keys({"Return", "2", "Return", "F10", "alt+F6"});
        ASSERT_EQ(w.wait_for_picture(loop), "");

        double h = 0;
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
        double wt = seconds_since(t);
        headless_run.join();
        ASSERT_EQ(read_file(ref.file("capture.dat")), dump);
        ASSERT_GT(h, 0.5) << "the dump is too short to measure";
        EXPECT_EQ(w.wait_for_picture(final_picture), "");
        best.add(round, h, wt);
    }
    RecordProperty("window_speed_ratio", std::to_string(best.speed));
    best.report(dump.size());
    EXPECT_GE(best.speed, 0.9);
}

struct IdlePlace {
    const char* name;
    std::vector<std::string> keys;
};
class TtyIdle : public ::testing::TestWithParam<IdlePlace> {};
void PrintTo(const IdlePlace& p, std::ostream* os) {
    *os << p.name;
}

TEST_P(TtyIdle, UsesLessThanOnePercentOfAProcessor) {
#ifndef GLYPHEX_HAVE_TTY
    GTEST_FAIL() << "built without the terminal front end (libtermkey)";
#endif
    TempDir dir;
    Tmux t(glyphex_command(dir, "LANG=C.UTF-8"));
    ASSERT_TRUE(t.started()) << t.why();
    ASSERT_TRUE(t.wait_for([&] { return menu_shown(t); }));
    for (const std::string& k : GetParam().keys) t.send(k);
    std::this_thread::sleep_for(500ms);
    pid_t pid = t.glyphex_pid();
    ASSERT_NE(pid, 0);
    auto start = std::chrono::steady_clock::now();
    long before = cpu_ticks(pid);
    std::this_thread::sleep_for(8s); // a clock tick of processor time is 0.125 % of it
    long used = cpu_ticks(pid) - before;
    double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    double percent = 100.0 * double(used) / double(sysconf(_SC_CLK_TCK)) / seconds;
    std::printf("idle %s: %.2f%% of one processor\n", GetParam().name, percent);
    EXPECT_LT(percent, 1.0) << used << " ticks in " << seconds << " s";
    EXPECT_FALSE(menu_shown(t) && !GetParam().keys.empty()); // the loop is still up
}

INSTANTIATE_TEST_SUITE_P(Tty, TtyIdle,
                         ::testing::Values(IdlePlace{"Menu", {}},
                                           IdlePlace{"AtasciiScreen", {"a", "F10", "x"}},
                                           IdlePlace{"Vt100Screen", {"F10", "x"}}),
                         [](const ::testing::TestParamInfo<IdlePlace>& info) {
                             return std::string(info.param.name);
                         });

// A dump of plain text plays in the terminal at least at 90% of its headless speed. As in the
// window's measure, the terminal's glyphex and a headless run play the dump at the same time on
// the same processor, each in a session of its own, so that they share it fairly and whatever
// else the machine is doing slows both alike (tmux, which draws what the terminal's glyphex
// writes, runs on the other processors); the best of up to four rounds counts. Capture is on in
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
    const double start_up = headless_run(false);

    OneProcessor processor;
    BestRound best{"terminal"};
    for (int round = 0; round < 4 && best.speed < 0.9; ++round) {
        processor.release(); // tmux starts where it likes
        std::remove(dir.file("capture.dat").c_str());
        Tmux t("cd " + shell_quote(dir.path) + " && env LANG=C.UTF-8 " + shell_quote(binary()) +
               " --frontend tty; sleep 60");
        ASSERT_TRUE(t.started()) << t.why();
        ASSERT_TRUE(t.wait_for([&] { return menu_shown(t); }));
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

        double h = 0;
        std::thread headless_thread([&] { h = headless_run(true) - start_up; });
        auto start = std::chrono::steady_clock::now();
        t.tmux({"send-keys", "M-F5"});
        while (!capture_complete() && std::chrono::steady_clock::now() - start < 60s)
            std::this_thread::sleep_for(2ms);
        const double wt =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        headless_thread.join();
        ASSERT_TRUE(capture_complete()) << "the dump did not end";
        ASSERT_EQ(read_file(dir.file("capture.dat")), text);
        ASSERT_EQ(read_file(ref.file("capture.dat")), text);
        ASSERT_TRUE(t.wait_for([&] {
            for (const std::u32string& row : t.screen())
                if (atari_row(row).find(U"ENDMARK") != std::u32string::npos) return true;
            return false;
        })) << "the end of the dump is not shown";
        best.add(round, h, wt);
    }
    best.report(text.size());
    EXPECT_GE(best.speed, 0.9);
}
} // namespace
