// The window, end to end: the real glyphex in a window on a private X server, typed to with
// xdotool and looked at through screenshots, against headless runs of the same keys.
#include "frontends/sdl_suite.h"
#include <chrono>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {
constexpr uint32_t MAGENTA = 0xAA00AA;
constexpr uint32_t WHITE = 0xFFFFFF;

bool file_exists(const std::string& path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0;
}

bool wait_for_file(const std::string& path, double seconds) {
    auto start = Clock::now();
    while (!file_exists(path)) {
        if (seconds_since(start) > seconds) return false;
        pause_ms(20);
    }
    pause_ms(100); // written in one go, but give the writer its moment
    return true;
}

class SdlWindow : public XServerSuite {};

TEST_F(SdlWindow, MenuShowsTheHeadlessPictureInAMagentaBorderAtEverySize) {
    WindowSession w(*server_, dir);
    ASSERT_TRUE(w.ok()) << w.stderr_text();
    Picture menu;
    ASSERT_TRUE(headless_picture(ref, {}, menu));
    ASSERT_EQ(menu.width, 640);

    // The window opens at the largest whole factor that fits the screen, then is resized to
    // shapes that letterbox it.
    const int sizes[][2] = {{0, 0}, {1600, 1200}, {900, 700}, {1300, 600}};
    for (const auto& size : sizes) {
        if (size[0]) w.resize(size[0], size[1]);
        pause_ms(200);
        EXPECT_EQ(w.wait_for_picture(menu), "") << size[0] << "x" << size[1];
        Shot s;
        ASSERT_TRUE(w.shot(s));
        if (size[0]) {
            EXPECT_EQ(s.width, size[0]);
            EXPECT_EQ(s.height, size[1]);
        }
        ExpectedLayout l = expected_layout(s.width, s.height);
        ASSERT_GE(l.factor, 1);
        // The border all round, a few pixels inside its outer edge and outside the picture.
        int mid_x = l.frame_x + l.frame_w / 2, mid_y = l.frame_y + l.frame_h / 2;
        EXPECT_EQ(s.at(l.frame_x + 2, mid_y), MAGENTA);
        EXPECT_EQ(s.at(l.frame_x + l.frame_w - 3, mid_y), MAGENTA);
        EXPECT_EQ(s.at(mid_x, l.frame_y + 2), MAGENTA);
        EXPECT_EQ(s.at(mid_x, l.frame_y + l.frame_h - 3), MAGENTA);
        EXPECT_EQ(s.at(l.pic_x - 1, l.pic_y - 1), MAGENTA);
        // Outside the monitor's area the window is black.
        if (l.frame_x > 0) {
            EXPECT_EQ(s.at(l.frame_x - 1, mid_y), 0u);
        }
        if (l.frame_y > 0) {
            EXPECT_EQ(s.at(mid_x, l.frame_y - 1), 0u);
        }
    }
}

// A window manager on the server (full screen is the window manager's to grant), ended with
// the test. It is ready once it has taken the server.
class WindowManager {
  public:
    WindowManager(XServer& x, const TempDir& dir) : log_(dir.file("evilwm.log")) {
        std::string wm = find_in_path("evilwm");
        if (wm.empty()) {
            why_ = "evilwm is not installed (tools/deps.sh test installs it)";
            return;
        }
        std::string display = x.name();
        pid_ = fork();
        if (pid_ == 0) {
            int devnull = open("/dev/null", O_RDWR);
            int log = open(log_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            dup2(devnull, 0);
            dup2(log, 1);
            dup2(log, 2);
            // "fixed" is built into every X server; the default font comes from a font package.
            execl(wm.c_str(), "evilwm", "--display", display.c_str(), "--fn", "fixed",
                  static_cast<char*>(nullptr));
            _exit(127);
        }
        auto start = Clock::now();
        while (seconds_since(start) < 15) {
            if (x.window_manager_running()) return;
            why_ = died();
            if (!why_.empty()) return;
            pause_ms(20);
        }
        why_ = "evilwm did not take the X server within 15 s: " + read_file(log_);
    }
    ~WindowManager() {
        if (pid_ <= 0) return;
        kill(pid_, SIGTERM);
        int status;
        waitpid(pid_, &status, 0);
    }
    // Empty when the window manager runs; else why it does not.
    std::string why() { return why_.empty() ? died() : why_; }

  private:
    std::string died() {
        int status = 0;
        if (pid_ <= 0 || waitpid(pid_, &status, WNOHANG) != pid_) return "";
        pid_ = -1;
        return "evilwm exited (status " + std::to_string(status) + "): " + read_file(log_);
    }
    std::string log_, why_;
    pid_t pid_ = -1;
};

TEST_F(SdlWindow, AltEnterTogglesFullScreen) {
    XServer managed; // a server of its own: the window manager would change the others' focus
    ASSERT_TRUE(managed.ok()) << managed.why();
    TempDir wm_dir;
    WindowManager wm(managed, wm_dir);
    ASSERT_EQ(wm.why(), "");
    WindowSession w(managed, dir);
    ASSERT_TRUE(w.ok()) << w.stderr_text();
    Picture menu;
    ASSERT_TRUE(headless_picture(ref, {}, menu));
    ASSERT_EQ(w.wait_for_picture(menu), "");
    int width0, height0;
    ASSERT_TRUE(managed.window_size(w.window(), width0, height0));
    auto wait_for_size = [&](int want_w, int want_h) {
        int width = 0, height = 0;
        auto start = Clock::now();
        while (seconds_since(start) < 15) {
            if (managed.window_size(w.window(), width, height) && width == want_w &&
                height == want_h)
                return true;
            pause_ms(20);
        }
        ADD_FAILURE() << "window is " << width << "x" << height << ", not " << want_w << "x"
                      << want_h << "; " << (wm.why().empty() ? "evilwm runs" : wm.why());
        return false;
    };
    w.keys({"alt+Return"});
    // The whole screen of 2048x1536: factor 2, centred, black around the border.
    ASSERT_TRUE(wait_for_size(2048, 1536));
    EXPECT_EQ(w.wait_for_picture(menu), "");
    Shot s;
    ASSERT_TRUE(w.shot(s));
    EXPECT_EQ(s.at(10, 10), 0u);
    EXPECT_EQ(s.at(1024, 250), MAGENTA);
    w.keys({"alt+Return"});
    ASSERT_TRUE(wait_for_size(width0, height0));
    EXPECT_EQ(w.wait_for_picture(menu), "");
}

struct KeysCase {
    const char* name;
    std::vector<std::string> window_keys;   // xdotool's names
    std::vector<std::string> headless_keys; // the script's names
};

void PrintTo(const KeysCase& c, std::ostream* os) {
    *os << c.name;
}

class SdlWindowKeys : public SdlWindow, public ::testing::WithParamInterface<KeysCase> {};

TEST_P(SdlWindowKeys, ShowTheSameAsInAHeadlessRun) {
    const KeysCase& c = GetParam();
    WindowSession w(*server_, dir);
    ASSERT_TRUE(w.ok()) << w.stderr_text();
    std::string script = "key";
    for (const std::string& k : c.headless_keys) script += " " + k;
    Picture want;
    ASSERT_TRUE(headless_picture(ref, {script}, want));
    w.keys(c.window_keys);
    EXPECT_EQ(w.wait_for_picture(want), "");
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SdlWindowKeys,
    ::testing::Values(
        KeysCase{"MenuFields",
                 {"x", "2",         "5",         "Return",    "a",      "F3", "c",
                  "N", "a",         "m",         "e",         "period", "d",  "a",
                  "t", "BackSpace", "BackSpace", "BackSpace", "Return", "1",  "Return"},
                 {"x", "2",         "5",         "Enter",     "a",     "F3", "c",
                  "N", "a",         "m",         "e",         ".",     "d",  "a",
                  "t", "Backspace", "Backspace", "Backspace", "Enter", "1",  "Enter"}},
        KeysCase{"AtasciiAltLettersDigitsArrowsAndFunctionKeys",
                 {"a",       "F10",    "alt+a", "alt+z", "alt+g", "alt+m",  "alt+q",
                  "alt+1",   "alt+2",  "alt+3", "H",     "i",     "exclam", "Up",
                  "Left",    "Return", "F2",    "b",     "c",     "F2",     "shift+F3",
                  "ctrl+F6", "alt+F1", "Down",  "Right", "Right", "Tab",    "z"},
                 {"a",       "F10",    "Alt-a", "Alt-z", "Alt-g", "Alt-m", "Alt-q",
                  "Alt-1",   "Alt-2",  "Alt-3", "H",     "i",     "!",     "Up",
                  "Left",    "Enter",  "F2",    "b",     "c",     "F2",    "Shift-F3",
                  "Ctrl-F6", "Alt-F1", "Down",  "Right", "Right", "Tab",   "z"}},
        KeysCase{"AtasciiEditingKeys",
                 {"a", "F10", "a", "b", "c", "Return", "d", "e", "f", "Up", "alt+5", "x", "alt+7",
                  "Home", "ctrl+Home", "alt+6", "y", "Delete", "Insert"},
                 {"a", "F10", "a", "b", "c", "Enter", "d", "e", "f", "Up", "Alt-5", "x", "Alt-7",
                  "Home", "Ctrl-Home", "Alt-6", "y", "Del", "Ins"}},
        KeysCase{"AsciiTextAndCursorKeys",
                 {"F10",      "h",      "e",   "l",    "l",    "o",        "Return",  "Up",
                  "Right",    "Right",  "w",   "Down", "Down", "Left",     "ctrl+F4", "less",
                  "shift+F2", "ctrl+a", "Tab", "End",  "q",    "BackSpace"},
                 {"F10",      "h",      "e",   "l",    "l",    "o",        "Enter",   "Up",
                  "Right",    "Right",  "w",   "Down", "Down", "Left",     "Ctrl-F4", "<",
                  "Shift-F2", "Ctrl-a", "Tab", "End",  "q",    "Backspace"}}),
    [](const ::testing::TestParamInfo<KeysCase>& info) { return std::string(info.param.name); });

TEST_F(SdlWindow, ShiftPrintScreenSavesThePictureUnderTheNextFreeName) {
    write_file(dir.file("glyphex-0001.png"), "taken");
    WindowSession w(*server_, dir);
    ASSERT_TRUE(w.ok()) << w.stderr_text();
    Picture menu;
    ASSERT_TRUE(headless_picture(ref, {}, menu));
    ASSERT_EQ(w.wait_for_picture(menu), "");
    w.keys({"shift+Print"});
    ASSERT_TRUE(wait_for_file(dir.file("glyphex-0002.png"), 5)) << w.stderr_text();
    w.keys({"Print"});
    ASSERT_TRUE(wait_for_file(dir.file("glyphex-0003.png"), 5)) << w.stderr_text();
    EXPECT_EQ(read_file(dir.file("glyphex-0001.png")), "taken");
    for (const char* name : {"glyphex-0002.png", "glyphex-0003.png"}) {
        Picture saved;
        ASSERT_TRUE(read_png(dir.file(name), saved)) << name;
        EXPECT_EQ(saved.width, menu.width) << name;
        EXPECT_EQ(saved.height, menu.height) << name;
        EXPECT_TRUE(saved.pixels == menu.pixels) << name;
    }
    EXPECT_FALSE(file_exists(dir.file("glyphex-0004.png")));
    // Each says where it went.
    EXPECT_NE(w.stderr_text().find("screen saved as " + dir.file("glyphex-0003.png")),
              std::string::npos)
        << w.stderr_text();
}

TEST_F(SdlWindow, BellFlashesTheBorderWhenThereIsNoAudioDevice) {
    WindowSession w(*server_, dir, {"SDL_AUDIODRIVER=no-such-driver"});
    ASSERT_TRUE(w.ok()) << w.stderr_text();
    Picture menu;
    ASSERT_TRUE(headless_picture(ref, {}, menu));
    ASSERT_EQ(w.wait_for_picture(menu), "");
    Shot s;
    ASSERT_TRUE(w.shot(s));
    ExpectedLayout l = expected_layout(s.width, s.height);
    int bx = l.frame_x + 4, by = l.frame_y + l.frame_h / 2;
    ASSERT_EQ(s.at(bx, by), MAGENTA);
    w.keys({"q"}); // no command of the menu: it beeps
    bool flashed = false, back = false;
    auto start = Clock::now();
    while (seconds_since(start) < 3 && !back) {
        Shot px;
        if (!server_->shot(w.window(), px, bx, by, 1, 1)) continue;
        if (px.at(0, 0) == WHITE) flashed = true;
        if (flashed && px.at(0, 0) == MAGENTA) back = true;
    }
    EXPECT_TRUE(flashed);
    EXPECT_TRUE(back);
}

// Without an audio device the sound libraries' own complaints are not shown: one line says
// what became of the bell. (An empty ALSA configuration makes ALSA fail noisily anywhere.)
TEST_F(SdlWindow, NoAudioDeviceIsOneLineOnStandardError) {
    const std::vector<std::vector<std::string>> settings = {
        {"SDL_AUDIODRIVER=no-such-driver"}, {"SDL_AUDIODRIVER=alsa", "ALSA_CONFIG_PATH=/dev/null"}};
    for (const std::vector<std::string>& env : settings) {
        TempDir here;
        WindowSession w(*server_, here, env);
        ASSERT_TRUE(w.ok()) << w.stderr_text();
        Picture menu;
        ASSERT_TRUE(headless_picture(ref, {}, menu));
        ASSERT_EQ(w.wait_for_picture(menu), "");
        std::string err = w.stderr_text();
        EXPECT_EQ(err.find("glyphex: no audio device ("), 0u) << env[0] << ": " << err;
        EXPECT_NE(err.find("; the bell flashes the border\n"), std::string::npos) << err;
        EXPECT_EQ(err.find('\n'), err.size() - 1) << env[0] << ": " << err;
    }
}

TEST_F(SdlWindow, ShiftInsTypesTheClipboardWithoutOverflowingTheKeyboardBuffer) {
    WindowSession w(*server_, dir);
    ASSERT_TRUE(w.ok()) << w.stderr_text();
    Picture loop, want;
    ASSERT_TRUE(headless_picture(ref, {"key a", "key F10"}, loop));
    // 33 keys: more than twice what the BIOS buffer holds.
    ASSERT_TRUE(headless_picture(
        ref, {"key a", "key F10", "line x4321", "line sSCREEN9.DAT", "line x5678"}, want));
    w.keys({"a", "F10"});
    ASSERT_EQ(w.wait_for_picture(loop), "");
    server_->set_cut_buffer("x4321\nsSCREEN9.DAT\r\nx5678\n");
    w.keys({"shift+Insert"});
    EXPECT_EQ(w.wait_for_picture(want), "");
}

// The block whose byte is F10's code does not leave the VT100 screen, and the x after it is
// typed there. In the main menu the same paste chooses nothing.
TEST_F(SdlWindow, ShiftInsLeavesOutCharactersWhoseCodeIsACommand) {
    WindowSession w(*server_, dir);
    ASSERT_TRUE(w.ok()) << w.stderr_text();
    Picture menu, loop, want;
    ASSERT_TRUE(headless_picture(ref, {}, menu));
    ASSERT_TRUE(headless_picture(ref, {"key F10"}, loop));
    ASSERT_TRUE(headless_picture(ref, {"key F10", "key x"}, want));
    server_->set_cut_buffer("\xe2\x96\x88x");
    ASSERT_EQ(w.wait_for_picture(menu), "");
    w.keys({"shift+Insert"});
    ASSERT_TRUE(w.wait_for_stderr("a menu takes keys typed by hand only")) << w.stderr_text();
    w.keys({"F10"});
    ASSERT_EQ(w.wait_for_picture(loop), "");
    w.keys({"shift+Insert"});
    EXPECT_EQ(w.wait_for_picture(want), "");
    EXPECT_NE(w.stderr_text().find("paste: 1 character was not typed"), std::string::npos)
        << w.stderr_text();
}

TEST_F(SdlWindow, DosCommandRunsInAPseudoTerminalAndGetsTheKeysTyped) {
    WindowSession w(*server_, dir, {"SHELL=/bin/sh", "COMSPEC="});
    ASSERT_TRUE(w.ok()) << w.stderr_text();
    Picture want;
    // What the window's run should show: the typed line echoed, then the command's answer.
    ASSERT_TRUE(headless_picture(ref, {"key f", "line echo abc; echo got-abc"}, want));
    w.keys({"f"});
    w.type("test -t 0 && test \"$TERM\" = dumb && read x && echo got-$x");
    w.keys({"Return"});
    ASSERT_TRUE(w.wait_for_child());
    w.type("abc");
    w.keys({"Return"});
    EXPECT_EQ(w.wait_for_picture(want), "");
}

TEST_F(SdlWindow, DosShellRunsUntilItIsLeft) {
    WindowSession w(*server_, dir, {"SHELL=/bin/sh", "COMSPEC="});
    ASSERT_TRUE(w.ok()) << w.stderr_text();
    w.keys({"alt+F9"});
    ASSERT_TRUE(w.wait_for_child());
    w.type("echo $((6*7))x");
    w.keys({"Return"});
    EXPECT_TRUE(w.wait_for_text("42x", 80));
    Picture menu;
    ASSERT_TRUE(headless_picture(ref, {"key Alt-F9"}, menu));
    w.type("exit");
    w.keys({"Return"});
    EXPECT_EQ(w.wait_for_picture(menu), "");
}

TEST_F(SdlWindow, ClosingTheWindowEndsTheRunWithTheCaptureComplete) {
    std::string dump;
    while (dump.size() < 600) dump += "The quick brown fox jumps over the lazy dog. ";
    write_file(dir.file("dump.txt"), dump);
    WindowSession w(*server_, dir);
    ASSERT_TRUE(w.ok()) << w.stderr_text();
    // ATASCII mode, the dump file with translation All, 10 ms a byte; in the loop capture on,
    // dump on; after a while hold the screen (F7), so nothing more is shown, and close.
    w.keys({"a", "d"});
    w.type("dump.txt");
    w.keys({"Return", "2", "Return", "x", "1", "0", "Return", "F10", "alt+F6", "alt+F5"});
    pause_ms(1500);
    w.keys({"F7"});
    pause_ms(300);
    Shot held;
    ASSERT_TRUE(w.shot(held));
    EXPECT_EQ(w.close_and_wait(), 0) << w.stderr_text();

    // The capture holds every character shown, and nothing the dump had not reached.
    std::string capture = read_file(dir.file("capture.dat"));
    ASSERT_GT(capture.size(), 10u);
    ASSERT_LT(capture.size(), dump.size());
    EXPECT_EQ(capture, dump.substr(0, capture.size()));
    write_file(ref.file("dump.txt"), capture);
    Picture want;
    ASSERT_TRUE(headless_picture(ref,
                                 {"key a d", "line dump.txt", "line 2", "key F10 Alt-F6 Alt-F5",
                                  "idle " + std::to_string(capture.size() + 100)},
                                 want));
    // The Atari screen's 24 rows; the status line shows the dump's state, which differs.
    EXPECT_EQ(compare_window(held, want, 192), "");
}

// A display that is not there: the message names it, with the window asked for and without.
TEST(SdlWindowFallback, NamesTheDisplayItTried) {
    int n = 900;
    while (access(("/tmp/.X11-unix/X" + std::to_string(n)).c_str(), F_OK) == 0) ++n;
    std::string display = "DISPLAY=:" + std::to_string(n);
    ChildResult asked = run_program(
        {"/usr/bin/env", "-u", "WAYLAND_DISPLAY", display, GLYPHEX_BINARY, "--frontend", "sdl"},
        "");
    EXPECT_EQ(asked.status, 1);
    EXPECT_EQ(asked.err.find("glyphex: cannot open a window (tried " + display + ")"), 0u)
        << asked.err;
    ChildResult chosen =
        run_program({"/usr/bin/env", "-u", "WAYLAND_DISPLAY", display, GLYPHEX_BINARY}, "");
    EXPECT_EQ(chosen.err.find("glyphex: no window (tried " + display + ": "), 0u) << chosen.err;
    EXPECT_NE(chosen.err.find("; using the terminal\n"), std::string::npos) << chosen.err;
}
} // namespace
