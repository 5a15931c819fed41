// The terminal's pictures: the real glyphex in a real xterm that draws sixel (under a private
// X server), in tmux, and on a pseudo-terminal of the test's own that answers what a case says.
#include "frontends/sdl_xlib.h"
#include "frontends/tty_session.h"
#include "support/host.h"
#include "support/image_files.h"
#include "support/pty_program.h"
#include "support/test_pc.h"
#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// glyphex's terminal front end on a pseudo-terminal of the test's, which answers as a case says.
struct OwnPty : PtyProgram {
    OwnPty(const TempDir& dir, const std::vector<std::string>& args, winsize ws)
        : PtyProgram(dir.path, glyphex_tty(args), {.size = ws, .term = "xterm-256color"}) {}
    static std::vector<std::string> glyphex_tty(const std::vector<std::string>& args) {
        std::vector<std::string> argv = {GLYPHEX_BINARY, "--frontend", "tty"};
        argv.insert(argv.end(), args.begin(), args.end());
        return argv;
    }
};

bool has(const std::string& s, const std::string& part) {
    return s.find(part) != std::string::npos;
}

// A sixel picture starts with DCS and the parameters before 'q'.
bool has_sixel(const std::string& s) {
    for (std::size_t at = s.find("\x1bP"); at != std::string::npos; at = s.find("\x1bP", at + 1)) {
        std::size_t q = s.find_first_not_of("0123456789;", at + 2);
        if (q != std::string::npos && s[q] == 'q') return true;
    }
    return false;
}
bool has_kitty(const std::string& s) {
    return has(s, "\x1b_Ga=T");
}
bool has_menu_text(const std::string& s) {
    return has(s, "Select->");
}

struct AnswerCase {
    const char* name;
    std::vector<std::string> args;
    const char* answer; // sent when the device attributes are asked for; nullptr: nothing
    unsigned short xpixel, ypixel; // the window size in pixels the pty says, 0 for none
    enum Drawn { Text, Sixel, Kitty } drawn;
};

void PrintTo(const AnswerCase& c, std::ostream* os) {
    *os << c.name;
}

class TtyGraphicsAnswers : public ::testing::TestWithParam<AnswerCase> {};

// What the terminal answers decides how the picture is drawn; a terminal that answers nothing
// gets text once the bounded wait is over, and the answers never reach the program as keys.
TEST_P(TtyGraphicsAnswers, ChooseHowThePictureIsDrawn) {
#ifndef GLYPHEX_HAVE_TTY
    GTEST_SKIP() << "built without the terminal front end (libtermkey)";
#endif
    const AnswerCase& c = GetParam();
#ifndef GLYPHEX_HAVE_SIXEL
    if (c.drawn == AnswerCase::Sixel) GTEST_SKIP() << "built without libsixel";
#endif
    TempDir dir;
    winsize ws{};
    ws.ws_col = 100;
    ws.ws_row = 40;
    ws.ws_xpixel = c.xpixel;
    ws.ws_ypixel = c.ypixel;
    OwnPty pty(dir, c.args, ws);
    ASSERT_TRUE(pty.ok());
    bool asks = c.args.empty() || c.args.back() != "text";
    if (asks) {
        ASSERT_TRUE(pty.wait_for([](const std::string& s) { return has(s, "\x1b[c"); }))
            << "the device attributes were not asked for";
        EXPECT_TRUE(has(pty.seen, "\x1b_Gi=31,s=1,v=1,a=q,t=d,f=24;AAAA\x1b\\"));
        if (c.answer) pty.send(c.answer);
    }
    ASSERT_TRUE(pty.wait_for([](const std::string& s) {
        return has_menu_text(s) || has_sixel(s) || has_kitty(s);
    })) << "nothing was drawn";
    switch (c.drawn) {
    case AnswerCase::Text:
        EXPECT_TRUE(has_menu_text(pty.seen));
        EXPECT_FALSE(has_sixel(pty.seen) || has_kitty(pty.seen));
        break;
    case AnswerCase::Sixel:
        EXPECT_TRUE(has_sixel(pty.seen));
        EXPECT_FALSE(has_menu_text(pty.seen) || has_kitty(pty.seen));
        break;
    case AnswerCase::Kitty:
        EXPECT_TRUE(has_kitty(pty.seen));
        EXPECT_FALSE(has_menu_text(pty.seen) || has_sixel(pty.seen));
        break;
    }
    if (!asks) {
        EXPECT_FALSE(has(pty.seen, "\x1b[c")) << "text asks the terminal nothing";
    }
    // The answers typed nothing: the menu still waits at its prompt, and a key typed now works
    // (a toggles the ATASCII choice: the cells that change, or a band of the picture).
    pty.seen.clear();
    pty.send("a");
    ASSERT_TRUE(pty.wait_for([&](const std::string& s) {
        return c.drawn == AnswerCase::Text    ? has(s, "TASCII")
               : c.drawn == AnswerCase::Sixel ? has_sixel(s)
                                              : has_kitty(s);
    })) << pty.seen;
}

// A terminal that answers only after the wait gets text, and its answers type nothing.
TEST(TtyGraphics, AnswersAfterTheWaitTypeNothing) {
#ifndef GLYPHEX_HAVE_TTY
    GTEST_SKIP() << "built without the terminal front end (libtermkey)";
#endif
    TempDir dir;
    write_file(dir.file("s.dat"), screen_record({"late"}));
    winsize ws{};
    ws.ws_col = 100;
    ws.ws_row = 40;
    OwnPty pty(dir, {"--load", "s.dat"}, ws);
    ASSERT_TRUE(pty.ok());
    ASSERT_TRUE(pty.wait_for([](const std::string& s) { return has(s, "GLYPHEX/ATASCII"); }))
        << "the screen was not drawn as text";
    pty.seen.clear();
    pty.send("\x1b_Gi=31;OK\x1b\\\x1b[6;20;10t\x1b[?63;4c");
    pty.send("Z");
    ASSERT_TRUE(pty.wait_for([](const std::string& s) { return has(s, "Z"); })) << pty.seen;
    // Only the key typed reached the screen: no letter of the answers.
    for (char c : std::string("GiOKt"))
        EXPECT_EQ(pty.seen.find(c), std::string::npos) << c << " typed: " << pty.seen;
    EXPECT_FALSE(has_sixel(pty.seen) || has_kitty(pty.seen));
}

struct LeaveCase {
    const char* name;
    const char* answer;
    const char* takes_off; // what takes the picture off before the main screen comes back
};

void PrintTo(const LeaveCase& c, std::ostream* os) {
    *os << c.name;
}

class TtyGraphicsLeave : public ::testing::TestWithParam<LeaveCase> {};

// The way out takes the picture off the terminal (and gives xterm its sixel scrolling mode
// back) before it leaves the alternate screen.
TEST_P(TtyGraphicsLeave, TakesThePictureOffAtTheEnd) {
#ifndef GLYPHEX_HAVE_TTY
    GTEST_SKIP() << "built without the terminal front end (libtermkey)";
#endif
#ifndef GLYPHEX_HAVE_SIXEL
    if (std::string(GetParam().name) == "Sixel") GTEST_SKIP() << "built without libsixel";
#endif
    TempDir dir;
    winsize ws{};
    ws.ws_col = 100;
    ws.ws_row = 40;
    OwnPty pty(dir, {}, ws);
    ASSERT_TRUE(pty.ok());
    ASSERT_TRUE(pty.wait_for([](const std::string& s) { return has(s, "\x1b[c"); }));
    pty.send(GetParam().answer);
    ASSERT_TRUE(pty.wait_for([](const std::string& s) { return has_sixel(s) || has_kitty(s); }));
    pty.send("\x1b[21;3~"); // Alt-F10
    ASSERT_TRUE(pty.wait_for([](const std::string& s) { return has(s, "\x1b[?1049l"); }))
        << "glyphex did not end";
    std::size_t off = pty.seen.rfind(GetParam().takes_off);
    ASSERT_NE(off, std::string::npos);
    EXPECT_LT(off, pty.seen.rfind("\x1b[?1049l"));
    EXPECT_GT(off, std::max(pty.seen.rfind("\x1bP"), pty.seen.rfind("\x1b_Ga=T")) + 1);
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, TtyGraphicsLeave,
    ::testing::Values(LeaveCase{"Sixel", "\x1b[6;20;10t\x1b[?62;4c", "\x1b[2J\x1b[?80r"},
                      LeaveCase{"Kitty", "\x1b_Gi=31;OK\x1b\\\x1b[6;20;10t\x1b[?62c",
                                "\x1b_Ga=d,d=I,q=2,i=4711\x1b\\"}),
    [](const auto& info) { return std::string(info.param.name); });

// A sixel terminal's answer (xterm as a VT340), 10x20 pixel cells.
constexpr const char* SIXEL_DA = "\x1b[?63;1;2;3;4;6;9;15;16;22;28;29c";
constexpr const char* SIXEL_ALL = "\x1b[6;20;10t\x1b[?63;1;2;3;4;6;9;15;16;22;28;29c";

INSTANTIATE_TEST_SUITE_P(
    Cases, TtyGraphicsAnswers,
    ::testing::Values(
        AnswerCase{"NoAnswerGetsText", {}, nullptr, 0, 0, AnswerCase::Text},
        AnswerCase{"AttributesWithoutSixelGetText", {}, "\x1b[?1;2c", 0, 0, AnswerCase::Text},
        AnswerCase{"SixelWithItsCellSizeGetsSixel", {}, SIXEL_ALL, 0, 0, AnswerCase::Sixel},
        AnswerCase{
            "SixelWithThePtysPixelSizeGetsSixel", {}, SIXEL_DA, 1000, 800, AnswerCase::Sixel},
        AnswerCase{"SixelWithoutAnyPixelSizeGetsText", {}, SIXEL_DA, 0, 0, AnswerCase::Text},
        AnswerCase{"SixelTooSmallForThePictureGetsText",
                   {},
                   "\x1b[6;8;4t\x1b[?62;4c",
                   0,
                   0,
                   AnswerCase::Text},
        AnswerCase{"KittyAnswerGetsKitty",
                   {},
                   "\x1b_Gi=31;OK\x1b\\\x1b[6;20;10t\x1b[?62;4c",
                   0,
                   0,
                   AnswerCase::Kitty},
        AnswerCase{"KittyErrorIsNoKitty",
                   {},
                   "\x1b_Gi=31;ENOTSUPPORTED:no\x1b\\\x1b[6;20;10t\x1b[?62c",
                   0,
                   0,
                   AnswerCase::Text},
        AnswerCase{
            "AskedForTextAsksNothing", {"--graphics", "text"}, nullptr, 0, 0, AnswerCase::Text},
        AnswerCase{"AskedForSixelWithoutTheAttribute",
                   {"--graphics", "sixel"},
                   "\x1b[6;20;10t\x1b[?1;2c",
                   0,
                   0,
                   AnswerCase::Sixel}),
    [](const auto& info) { return std::string(info.param.name); });
} // namespace

namespace {
// The picture's place in the window, as the window draws it: source pixel i of n starts at
// edge(size, i, n).
int edge(int size, int i, int n) {
    return int(int64_t(i) * size / n);
}

bool near(uint32_t a, uint32_t b) {
    // Sixel colours are percentages: a channel may be off by the rounding.
    for (int shift : {16, 8, 0}) {
        int d = int((a >> shift) & 0xFF) - int((b >> shift) & 0xFF);
        if (d < -3 || d > 3) return false;
    }
    return true;
}

enum class Painter { Xterm, Kitty };

struct TerminalCase {
    const char* name;
    Painter terminal;
    std::vector<std::string> args; // for glyphex, here and for the headless picture
};

void PrintTo(const TerminalCase& c, std::ostream* os) {
    *os << c.name;
}

// The terminal's command line for a shell command: its own settings only, a fixed font, the
// picture from the window's corner (no border, no padding, no scroll bar).
std::vector<std::string> terminal_argv(Painter terminal, const std::string& path,
                                       const std::string& command) {
    if (terminal == Painter::Xterm)
        // A VT340 with 256 colour registers, a font of 10x20 pixels, 80x26 cells: 800x500
        // pixels above the hint row, the picture at scale 1.
        return {path,
                "-xrm",
                "XTerm*decTerminalID: vt340",
                "-xrm",
                "XTerm*numColorRegisters: 256",
                "-ti",
                "vt340",
                "-fn",
                "10x20",
                "-geometry",
                "80x26+0+0",
                "-b",
                "0",
                "+sb",
                "-e",
                "sh",
                "-c",
                command};
    return {path,
            "--config",
            "NONE",
            "-o",
            "font_size=12",
            "-o",
            "remember_window_size=no",
            "-o",
            "initial_window_width=100c",
            "-o",
            "initial_window_height=30c",
            "-o",
            "window_padding_width=0",
            "sh",
            "-c",
            command};
}

class TtyGraphicsTerminal : public ::testing::TestWithParam<TerminalCase> {};

// In a terminal that draws pictures, the terminal shows the window's picture of the same
// screen: each 8x8 cell of the CGA picture has its colour at its centre.
TEST_P(TtyGraphicsTerminal, ShowsTheWindowsPictureCellByCell) {
#ifndef GLYPHEX_HAVE_TTY
    GTEST_SKIP() << "built without the terminal front end (libtermkey)";
#endif
    const TerminalCase& c = GetParam();
#ifndef GLYPHEX_HAVE_SIXEL
    if (c.terminal == Painter::Xterm) GTEST_SKIP() << "built without libsixel";
#endif
    const char* program = c.terminal == Painter::Xterm ? "xterm" : "kitty";
    std::string path = find_in_path(program);
    if (path.empty()) GTEST_SKIP() << "no " << program << " (apt-get install " << program << ")";
    XServer x(1280, 1024);
    if (!x.ok()) GTEST_SKIP() << x.why();
    TempDir dir;
    write_file(dir.file("s.dat"), screen_record({"GLYPHEX \x11\x12\x05 in pixels", "",
                                                 "\xC1\xC2\xC3 inverse", "\x13\x14\x15\x16"}));
    ChildResult ref = run_glyphex_script(dir, "snapshot png ref.png\nexit\n", c.args);
    ASSERT_EQ(ref.status, 0) << ref.err;
    RgbImage want = read_png_file(dir.file("ref.png"));
    ASSERT_GT(want.width, 0u);

    std::string command = "echo $WINDOWID > wid.txt; exec env LANG=C.UTF-8 " +
                          shell_quote(GLYPHEX_BINARY) + " --frontend tty";
    for (const std::string& a : c.args) command += " " + shell_quote(a);
    std::vector<std::string> argv = terminal_argv(c.terminal, path, command);
    pid_t pid = fork();
    if (pid == 0) {
        if (chdir(dir.path.c_str()) != 0) _exit(126);
        setenv("DISPLAY", x.name().c_str(), 1);
        setenv("LIBGL_ALWAYS_SOFTWARE", "1", 1); // kitty draws with OpenGL: Mesa's, on Xvfb
        int devnull = open("/dev/null", O_RDWR);
        dup2(devnull, 1);
        dup2(devnull, 2);
        std::vector<char*> a;
        for (std::string& arg : argv) a.push_back(arg.data());
        a.push_back(nullptr);
        execv(a[0], a.data());
        _exit(127);
    }
    ASSERT_GT(pid, 0);
    struct Reaper {
        pid_t pid;
        ~Reaper() {
            if (pid > 0) {
                kill(pid, SIGTERM);
                waitpid(pid, nullptr, 0);
            }
        }
    } reaper{pid};

    unsigned long window = 0;
    auto end = Clock::now() + 20s;
    while (window == 0 && Clock::now() < end) {
        window = std::strtoul(read_file(dir.file("wid.txt")).c_str(), nullptr, 10);
        if (window == 0) pause_ms(20);
    }
    ASSERT_NE(window, 0u) << program << " did not start";
    // The picture at scale 1: 640x480 (both terminals' windows hold that, not twice it).
    const int w = 640, h = 480;
    std::string wrong;
    auto matches = [&] {
        Shot shot;
        if (!x.shot(window, shot, 0, 0, w, h)) return false;
        wrong.clear();
        int bad = 0;
        for (unsigned cy = 0; cy < want.height / 8; ++cy)
            for (unsigned cx = 0; cx < want.width / 8; ++cx) {
                int sx = int(cx * 8 + 4), sy = int(cy * 8 + 4);
                int px = (edge(w, sx, int(want.width)) + edge(w, sx + 1, int(want.width))) / 2;
                int py = (edge(h, sy, int(want.height)) + edge(h, sy + 1, int(want.height))) / 2;
                uint32_t got = shot.at(px, py), expected = want.at(unsigned(sx), unsigned(sy));
                if (near(got, expected)) continue;
                if (++bad <= 5) {
                    char text[96];
                    std::snprintf(text, sizeof text, "cell %u,%u: %06X, not %06X; ", cx, cy, got,
                                  expected);
                    wrong += text;
                }
            }
        if (bad > 5) wrong += std::to_string(bad) + " cells in all";
        return bad == 0;
    };
    bool same = false;
    while (!(same = matches()) && Clock::now() < end + 10s) pause_ms(50);
    EXPECT_TRUE(same) << wrong;
}

INSTANTIATE_TEST_SUITE_P(
    Screens, TtyGraphicsTerminal,
    ::testing::Values(TerminalCase{"XtermMenu", Painter::Xterm, {}},
                      TerminalCase{"XtermAtariScreen", Painter::Xterm, {"--load", "s.dat"}},
                      TerminalCase{"KittyMenu", Painter::Kitty, {}},
                      TerminalCase{"KittyAtariScreen", Painter::Kitty, {"--load", "s.dat"}}),
    [](const auto& info) { return std::string(info.param.name); });
} // namespace

namespace {
struct StockCase {
    const char* name;
    std::string args;               // for glyphex, after a file written first
    bool atari;                     // the Atari screen's two columns a cell
    std::u32string status;          // the picture's bottom row, now in the title
    std::string key;                // a key typed then
    std::u32string title_after_key; // and what the title says then
};

void PrintTo(const StockCase& c, std::ostream* os) {
    *os << c.name;
}

class TtyStockTerminal : public ::testing::TestWithParam<StockCase> {};

std::string numbered_rows(bool atari) {
    std::vector<std::string> rows;
    for (int r = 1; r <= 24; ++r) rows.push_back("row " + std::to_string(100 + r).substr(1));
    if (atari) return screen_record(rows);
    std::string text;
    for (const std::string& r : rows) text += (text.empty() ? "" : "\r\n") + r;
    return text;
}

// A stock 80x24 terminal shows all 24 rows of either screen; the bottom row of the picture
// goes to the title, and keys work.
TEST_P(TtyStockTerminal, ShowsAllTwentyFourRowsAndTheStatusInTheTitle) {
#ifndef GLYPHEX_HAVE_TTY
    GTEST_SKIP() << "built without the terminal front end (libtermkey)";
#endif
    const StockCase& c = GetParam();
    TempDir dir;
    write_file(dir.file(c.atari ? "s.dat" : "rows.txt"), numbered_rows(c.atari));
    Tmux t(glyphex_command(dir, "LANG=C.UTF-8", c.args), 80, 24);
    ASSERT_TRUE(t.started()) << t.why();
    auto row_of = [&](int r) {
        std::u32string row = t.row(r);
        return c.atari ? atari_row(row) : row;
    };
    auto all_rows = [&] {
        for (int r = 0; r < 24; ++r)
            if (row_of(r).rfind(from_utf8("row " + std::to_string(101 + r).substr(1)), 0) != 0)
                return false;
        return true;
    };
    EXPECT_TRUE(t.wait_for(all_rows)) << utf8(row_of(0)) << " ... " << utf8(row_of(23));
    auto title_has = [&](const std::u32string& text) {
        return t.wait_for(
            [&] { return from_utf8(t.show("#{pane_title}")).find(text) != std::u32string::npos; });
    };
    EXPECT_TRUE(title_has(c.status)) << t.show("#{pane_title}");
    EXPECT_TRUE(title_has(U"Ctrl-\\ ")) << t.show("#{pane_title}");
    t.keys({c.key});
    EXPECT_TRUE(title_has(c.title_after_key)) << t.show("#{pane_title}");
    // The terminal grows: the bottom row comes back below the rest.
    t.tmux({"resize-window", "-x", "80", "-y", "26"});
    EXPECT_TRUE(t.wait_for([&] {
        return t.row(24).find(c.title_after_key.substr(0, 8)) != std::u32string::npos;
    })) << utf8(t.row(24));
}

INSTANTIATE_TEST_SUITE_P(
    Screens, TtyStockTerminal,
    ::testing::Values(StockCase{"AtariScreen", "--load s.dat", true,
                                U"GLYPHEX/ATASCII   Capture OFF", "M-F6", U"Capture ON"},
                      StockCase{"Vt100Screen", "--ascii --baud 0 rows.txt", false,
                                U"VT100/ASCII   Capture OFF", "F10", U"GLYPHEX Menu"}),
    [](const auto& info) { return std::string(info.param.name); });
} // namespace
