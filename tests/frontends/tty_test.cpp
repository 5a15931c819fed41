// The terminal front end: the real glyphex binary in a real terminal (a private tmux server),
// driven by the keys tmux sends and checked by what the pane shows.
#include "fonts/fonts.h"
#include "fonts/inverse_glyphs.h"
#include "fonts/utf8.h"
#include "frontends/tty_session.h"
#include "pc/render.h"
#include "support/pty_program.h"
#include "support/test_pc.h"
#include "support/tmux_steps.h"
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <sstream>
#include <sys/wait.h>
#include <unistd.h>
#ifdef GLYPHEX_HAVE_TTY
#include "frontends/tty/cell_pairs.h"
#endif

namespace {
using namespace std::chrono_literals;

#ifdef GLYPHEX_HAVE_TTY
#define TTY_TEST(suite, name) TEST(suite, name)
#else
#define TTY_TEST(suite, name)                                                                      \
    TEST(suite, name) {                                                                            \
        GTEST_SKIP() << "built without the terminal front end (libtermkey)";                       \
    }                                                                                              \
    [[maybe_unused]] static void suite##name##_unbuilt()
#endif

std::u32string trimmed(std::u32string s) {
    while (!s.empty() && s.back() == U' ') s.pop_back();
    return s;
}

TTY_TEST(TtyTerminal, MenuShowsInTheAlternateScreenWithTheBiosCursor) {
    TempDir dir;
    Tmux t(glyphex_command(dir, "LANG=C.UTF-8"));
    ASSERT_TRUE(menu_up(t));
    EXPECT_EQ(t.show("#{alternate_on}"), "1");
    auto rows = t.screen();
    EXPECT_NE(rows[1].find(U"--  GLYPHEX Version 0.0A --"), std::u32string::npos);
    EXPECT_NE(rows[3].find(U"Toggle ASCII/ATASCII <ASCII  >"), std::u32string::npos);
    // The cursor stands after the prompt, where the BIOS cursor is.
    EXPECT_EQ(t.show("#{cursor_y}"), "14");
    EXPECT_EQ(t.show("#{cursor_x}"), std::to_string(rows[14].find(U"Select->") + 8));
    EXPECT_EQ(t.show("#{cursor_flag}"), "1");
    t.keys({"a"});
    EXPECT_TRUE(t.wait_text(U"Toggle ASCII/ATASCII <ATASCII>"));
}

// The ways out: each gives the terminal back as it was.
struct WayOut {
    const char* name;
    std::function<void(Tmux&)> leave;
    const char* exit_text;
};

void PrintTo(const WayOut& w, std::ostream* os) {
    *os << w.name;
}

class TtyWayOut : public ::testing::TestWithParam<WayOut> {};

TEST_P(TtyWayOut, GivesTheTerminalBackAsItWas) {
#ifndef GLYPHEX_HAVE_TTY
    GTEST_SKIP() << "built without the terminal front end (libtermkey)";
#endif
    TempDir dir;
    Tmux t(glyphex_command(dir, "LANG=C.UTF-8"));
    ASSERT_TRUE(menu_up(t));
    ASSERT_EQ(t.show("#{alternate_on}"), "1");
    ASSERT_NE(t.glyphex_pid(), 0);
    GetParam().leave(t);
    EXPECT_TRUE(t.wait_text(from_utf8(GetParam().exit_text)));
    EXPECT_TRUE(t.wait_for([&] { return access((dir.path + "/after.txt").c_str(), F_OK) == 0; }));
    // The program has ended, its last bytes are with tmux: wait until tmux has read them.
    EXPECT_TRUE(t.wait_for([&] { return t.show("#{alternate_on}") == "0"; }));
    EXPECT_TRUE(t.wait_for([&] { return t.show("#{cursor_flag}") == "1"; }));
    std::string before = read_file(dir.file("before.txt")),
                after = read_file(dir.file("after.txt"));
    EXPECT_FALSE(before.empty());
    EXPECT_EQ(before, after);
}

void kill_glyphex(Tmux& t, int sig) {
    kill(t.glyphex_pid(), sig);
}

INSTANTIATE_TEST_SUITE_P(
    Tty, TtyWayOut,
    ::testing::Values(
        WayOut{"AltF10", [](Tmux& t) { t.keys({"M-F10"}); }, "EXIT=0"},
        WayOut{"PrefixAltF10",
               [](Tmux& t) {
                   t.keys({"C-\\", "a", "0"});
               },
               "EXIT=0"},
        WayOut{"Sigterm", [](Tmux& t) { kill_glyphex(t, SIGTERM); }, "EXIT=143"},
        WayOut{"Sighup", [](Tmux& t) { kill_glyphex(t, SIGHUP); }, "EXIT=129"},
        // A fatal signal: the exit status is the signal's, or an address checker's report.
        WayOut{"Sigsegv", [](Tmux& t) { kill_glyphex(t, SIGSEGV); }, "EXIT="},
        WayOut{"SigtermInTheAtasciiScreen",
               [](Tmux& t) {
                   t.keys({"a", "F10"});
                   t.wait_for([&] { return !menu_shown(t); });
                   kill_glyphex(t, SIGTERM);
               },
               "EXIT=143"}),
    [](const ::testing::TestParamInfo<WayOut>& info) { return std::string(info.param.name); });

// Keys as tmux sends them (the terminal's sequences) and as a headless script names the PC key.
struct KeyPair {
    std::vector<std::string> tmux;
    std::string script;
};
const std::vector<KeyPair> TYPED_KEYS = {
    {{"H"}, "H"},
    {{"i"}, "i"},
    {{"M-a"}, "Alt-A"},
    {{"M-s"}, "Alt-S"},
    {{"M-1"}, "Alt-1"},
    {{"M-3"}, "Alt-3"},
    {{"F1"}, "F1"},
    {{"S-F1"}, "Shift-F1"},
    {{"C-F5"}, "Ctrl-F5"},
    {{"M-F1"}, "Alt-F1"},
    {{"F8"}, "F8"},
    {{"S-F10"}, "Shift-F10"},
    {{"C-F10"}, "Ctrl-F10"},
    {{"M-F9"}, "Alt-F9"},
    {{"Left"}, "Left"},
    {{"C-F2"}, "Ctrl-F2"},
    {{"x"}, "x"},
    {{"Up"}, "Up"},
    {{"Right"}, "Right"},
    {{"Home"}, "Home"},
    {{"End"}, "End"},
    {{"PPage"}, "PgUp"},
    {{"NPage"}, "PgDn"},
    {{"C-Left"}, "Ctrl-Left"},
    {{"C-End"}, "Ctrl-End"},
    {{"IC"}, "Ins"},
    {{"Down"}, "Down"},
    {{"Escape"}, "Esc"},
    {{"M-Escape"}, "Alt-Esc"},
    {{"Tab"}, "Tab"},
    {{"BTab"}, "Shift-Tab"},
    {{"C-a"}, "Ctrl-A"},
    {{"C-b"}, "Ctrl-B"},
    {{"hex:e2"}, "Alt-B"}, // the meta bit: 'b' with bit 7
    {{"C-\\", "s", "2"}, "Shift-F2"},
    {{
         "C-\\",
         "(",
     },
     "Shift-F9"},
    {{"C-\\", "c", "6"}, "Ctrl-F6"},
    {{"C-\\", "c", "Right"}, "Ctrl-Right"},
    {{"C-\\", "a", "8"}, "Alt-F8"},
    {{"C-\\", "m", "q"}, "Alt-Q"},
    {{"C-\\", "m", "7"}, "Alt-7"},
    {{"C-\\", "9"}, "F9"},
    {{"C-\\", "t"}, "Shift-Tab"},
    {{"C-\\", "C-\\"}, "Ctrl-\\"},
    {{"BSpace"}, "Backspace"},
    {{"Enter"}, "Enter"},
};

// The same keys given to the headless front end: what its monitor shows as text.
std::vector<std::u32string> headless_screen(const std::vector<std::string>& before,
                                            const std::vector<KeyPair>& keys) {
    TempDir dir;
    std::string script;
    for (const std::string& k : before) script += "key " + k + "\n";
    for (const KeyPair& k : keys) script += "key " + k.script + "\nidle 5\n";
    script += "snapshot text screen.txt\n";
    ChildResult r = run_glyphex_script(dir, script);
    EXPECT_EQ(r.status, 0) << r.err;
    std::stringstream text(read_file(dir.file("screen.txt")));
    std::vector<std::u32string> rows;
    std::string line;
    while (std::getline(text, line)) rows.push_back(from_utf8(line));
    return rows;
}

TTY_TEST(TtyTerminal, AtasciiScreenShowsTypedKeysAsTheirAtariGlyphs) {
    TempDir dir;
    Tmux t(glyphex_command(dir, "LANG=C.UTF-8"));
    ASSERT_TRUE(atascii_screen_up(t));
    for (const KeyPair& k : TYPED_KEYS)
        for (const std::string& name : k.tmux) t.send(name);
    std::vector<std::u32string> want = headless_screen({"a", "F10"}, TYPED_KEYS);
    ASSERT_GE(want.size(), 24u);
    // Every glyph cell shows what the headless monitor reads there, in the left one of its two
    // terminal columns (the blocks, triangles and diagonals the left character of their pair
    // for common fonts); cells that are no glyph ('?' there) are drawn with blocks here.
#ifdef GLYPHEX_HAVE_TTY
    for (std::u32string& row : want)
        for (char32_t& c : row) {
            int code = atari_code_of_char(c);
            if (code >= 0 && atari_glyph_drawing(uint8_t(code)) == GlyphDrawing::Shape)
                c = atari_cell_pair(uint8_t(code), true).left.ch;
        }
#endif
    auto same = [&] {
        auto rows = t.screen();
        if (rows.size() < 25) return false;
        for (int r = 0; r < 24; ++r) {
            std::u32string got = atari_row(rows[std::size_t(r)]);
            for (std::size_t c = 0; c < 40; ++c) {
                char32_t w = c < want[std::size_t(r)].size() ? want[std::size_t(r)][c] : U' ';
                if (w != U'?' && got[c] != w) return false;
            }
        }
        return true;
    };
    bool ok = t.wait_for(same);
    auto rows = t.screen();
    for (int r = 0; r < 24 && !ok; ++r)
        ADD_FAILURE() << "row " << r << ": pane '" << utf8(atari_row(rows[std::size_t(r)]))
                      << "' headless '" << utf8(want[std::size_t(r)]) << "'";
    ASSERT_TRUE(ok);
    // The typed Atari graphics are there as their Unicode forms (Alt-A, Alt-S: the line
    // graphics of Control-A and Control-S).
    std::u32string first = atari_row(rows[0]);
    EXPECT_EQ(first.substr(0, 4), std::u32string(U"Hi") + atascii_unicode[1] + atascii_unicode[19]);
}

// The colours of the character cells in a line of tmux's capture with escapes, as RGB, and
// whether they blink.
struct CellColors {
    uint32_t fg = 0xFFFFFFFF, bg = 0xFFFFFFFF; // 0xFFFFFFFF: the terminal's default
    bool blink = false;
};
uint32_t ansi_rgb(int index) {
    // The 16 ANSI colours as the CGA shows them: red is bit 0 there, blue bit 2 in the CGA's.
    int cga = ((index & 1) ? 4 : 0) | (index & 2) | ((index & 4) ? 1 : 0) | (index & 8);
    return cga_rgb(cga);
}
uint32_t xterm_rgb(int index) {
    if (index < 16) return ansi_rgb(index);
    if (index >= 232) {
        uint32_t g = uint32_t(8 + 10 * (index - 232));
        return g << 16 | g << 8 | g;
    }
    static constexpr uint32_t LEVELS[6] = {0, 95, 135, 175, 215, 255};
    int i = index - 16;
    return LEVELS[i / 36] << 16 | LEVELS[(i / 6) % 6] << 8 | LEVELS[i % 6];
}
std::vector<CellColors> line_colors(const std::string& line) {
    std::vector<CellColors> cells;
    CellColors now;
    for (std::size_t i = 0; i < line.size();) {
        if (line.compare(i, 2, "\x1b[") == 0) {
            std::size_t end = line.find_first_of("ABCDEFGHJKSTfmhlsu", i + 2);
            if (end == std::string::npos) break;
            if (line[end] == 'm') {
                std::vector<int> p;
                std::stringstream params(line.substr(i + 2, end - i - 2));
                std::string n;
                while (std::getline(params, n, ';')) p.push_back(n.empty() ? 0 : std::stoi(n));
                if (p.empty()) p.push_back(0);
                for (std::size_t k = 0; k < p.size(); ++k) {
                    int v = p[k];
                    if (v == 0)
                        now = CellColors{};
                    else if (v == 5 || v == 25)
                        now.blink = v == 5;
                    else if (v >= 30 && v <= 37)
                        now.fg = ansi_rgb(v - 30);
                    else if (v >= 90 && v <= 97)
                        now.fg = ansi_rgb(v - 90 + 8);
                    else if (v >= 40 && v <= 47)
                        now.bg = ansi_rgb(v - 40);
                    else if (v >= 100 && v <= 107)
                        now.bg = ansi_rgb(v - 100 + 8);
                    else if (v == 39)
                        now.fg = 0xFFFFFFFF;
                    else if (v == 49)
                        now.bg = 0xFFFFFFFF;
                    else if ((v == 38 || v == 48) && k + 2 < p.size() && p[k + 1] == 5) {
                        (v == 38 ? now.fg : now.bg) = xterm_rgb(p[k + 2]);
                        k += 2;
                    } else if ((v == 38 || v == 48) && k + 4 < p.size() && p[k + 1] == 2) {
                        (v == 38 ? now.fg : now.bg) =
                            uint32_t(p[k + 2]) << 16 | uint32_t(p[k + 3]) << 8 | uint32_t(p[k + 4]);
                        k += 4;
                    }
                }
            }
            i = end + 1;
            continue;
        }
        unsigned char b = line[i];
        i += b < 0x80 ? 1 : b < 0xE0 ? 2 : b < 0xF0 ? 3 : 4;
        cells.push_back(now);
    }
    return cells;
}
int color_distance(uint32_t a, uint32_t b) {
    int d = 0;
    for (int shift : {16, 8, 0})
        d = std::max(d, std::abs(int((a >> shift) & 0xFF) - int((b >> shift) & 0xFF)));
    return d;
}

TTY_TEST(TtyTerminal, Vt100ScreenShowsTextAttributesAndCursorMoves) {
    TempDir dir;
    Tmux t(glyphex_command(dir, "LANG=C.UTF-8 COLORTERM=truecolor"));
    ASSERT_TRUE(menu_up(t));
    t.keys({"F10"});
    ASSERT_TRUE(t.wait_for([&] { return !menu_shown(t); }));
    // Typed VT100 sequences reach the VT100 screen: reverse video, blink, cursor moves.
    const std::vector<KeyPair> keys = {
        {{"p"}, "p"},       {{"l"}, "l"},        {{"a"}, "a"}, {{"i"}, "i"},
        {{"n"}, "n"},       {{"Escape"}, "Esc"}, {{"["}, "["}, {{"7"}, "7"},
        {{"m"}, "m"},       {{"R"}, "R"},        {{"V"}, "V"}, {{"Escape"}, "Esc"},
        {{"["}, "["},       {{"0"}, "0"},        {{";"}, ";"}, {{"5"}, "5"},
        {{"m"}, "m"},       {{"B"}, "B"},        {{"L"}, "L"}, {{"Escape"}, "Esc"},
        {{"["}, "["},       {{"0"}, "0"},        {{"m"}, "m"}, {{"Down"}, "Down"},
        {{"Down"}, "Down"}, {{"Left"}, "Left"},  {{"d"}, "d"}, {{"n"}, "n"},
    };
    for (const KeyPair& k : keys)
        for (const std::string& name : k.tmux) t.send(name);
    std::vector<std::u32string> want = headless_screen({"F10"}, keys);
    ASSERT_GE(want.size(), 25u);
    auto same = [&] {
        auto rows = t.screen();
        if (rows.size() < 25) return false;
        for (int r = 0; r < 25; ++r)
            if (trimmed(rows[std::size_t(r)].substr(0, 80)) != trimmed(want[std::size_t(r)]))
                return false;
        return true;
    };
    EXPECT_TRUE(t.wait_for(same));
    auto rows = t.screen();
    EXPECT_EQ(trimmed(rows[0]), U"plainRVBL");
    // Colours as the terminal holds them: reverse video is black on light grey, blink blinks.
    std::vector<CellColors> cells =
        line_colors(t.tmux({"capture-pane", "-p", "-e", "-S", "0", "-E", "0"}).out);
    ASSERT_GE(cells.size(), 9u);
    for (int c = 0; c < 9; ++c) {
        bool reverse = c == 5 || c == 6, blink = c >= 7;
        EXPECT_EQ(cells[std::size_t(c)].fg, cga_rgb(reverse ? 0 : 7)) << "column " << c;
        EXPECT_EQ(cells[std::size_t(c)].bg, cga_rgb(reverse ? 7 : 0)) << "column " << c;
        EXPECT_EQ(cells[std::size_t(c)].blink, blink) << "column " << c;
    }
}

TTY_TEST(TtyTerminal, TooSmallTerminalGetsAMessageUntilItIsLargeEnough) {
    TempDir dir;
    Tmux t(glyphex_command(dir, "LANG=C.UTF-8"));
    ASSERT_TRUE(menu_up(t));
    t.tmux({"resize-window", "-x", "79", "-y", "30"});
    EXPECT_TRUE(t.wait_text(U"at least 80 columns and 24 rows"));
    EXPECT_TRUE(t.wait_text(U"This one has 79 columns and 30 rows"));
    t.tmux({"resize-window", "-x", "90", "-y", "23"});
    EXPECT_TRUE(t.wait_text(U"This one has 90 columns and 23 rows"));
    // Keys still reach the program meanwhile; the picture comes back whole when it fits.
    t.keys({"a"});
    t.tmux({"resize-window", "-x", "80", "-y", "25"});
    ASSERT_TRUE(t.wait_for([&] { return menu_shown(t); }));
    EXPECT_NE(t.row(3).find(U"<ATASCII>"), std::u32string::npos);
    EXPECT_EQ(t.row(0).find(U"at least"), std::u32string::npos);
}

TTY_TEST(TtyTerminal, DosCommandGetsTheRealTerminalAndGivesItBack) {
    TempDir dir;
    Tmux t(glyphex_command(dir, "LANG=C.UTF-8 COMSPEC=/bin/sh"));
    ASSERT_TRUE(menu_up(t));
    t.keys({"f"});
    ASSERT_TRUE(t.wait_text(U"DOS Command:"));
    t.tmux({"send-keys", "-l", "stty -a > child.txt; echo from-the-child"});
    t.keys({"Enter"});
    // The child's output stays on the main screen, in the modes the user had, until a key.
    EXPECT_TRUE(t.wait_text(U"press a key to return to GLYPHEX"));
    EXPECT_EQ(t.show("#{alternate_on}"), "0");
    EXPECT_NE(t.screen().size(), 0u);
    EXPECT_TRUE(t.wait_text(U"from-the-child"));
    EXPECT_EQ(read_file(dir.file("child.txt")), read_file(dir.file("before.txt")));
    t.keys({"x"});
    EXPECT_TRUE(t.wait_for([&] { return menu_shown(t); }));
    EXPECT_EQ(t.show("#{alternate_on}"), "1");
    // The DOS shell too: the interpreter runs interactively on the real terminal.
    t.keys({"M-F9"});
    EXPECT_TRUE(t.wait_for([&] { return t.show("#{alternate_on}") == "0"; }));
    t.tmux({"send-keys", "-l", "stty -a > shell.txt; exit"});
    t.keys({"Enter"});
    EXPECT_TRUE(t.wait_for([&] { return menu_shown(t); }));
    EXPECT_EQ(t.show("#{alternate_on}"), "1");
    EXPECT_EQ(read_file(dir.file("shell.txt")), read_file(dir.file("before.txt")));
}

struct ColorCase {
    const char* name;
    const char* env;
    int tolerance; // how far from the CGA colour the terminal's nearest may be
};
class TtyColors : public ::testing::TestWithParam<ColorCase> {};
void PrintTo(const ColorCase& c, std::ostream* os) {
    *os << c.name;
}

TEST_P(TtyColors, TextAttributesShowInTheCgaColours) {
#ifndef GLYPHEX_HAVE_TTY
    GTEST_SKIP() << "built without the terminal front end (libtermkey)";
#endif
    TempDir dir;
    Tmux t(glyphex_command(dir, std::string("LANG=C.UTF-8 ") + GetParam().env));
    ASSERT_TRUE(menu_up(t));
    auto line = [&](int row) {
        return line_colors(t.tmux({"capture-pane", "-p", "-e", "-S", std::to_string(row), "-E",
                                   std::to_string(row)})
                               .out);
    };
    // The title line is black on light grey (attribute 0x70), the menu light grey on black.
    std::vector<CellColors> title = line(24), menu = line(3);
    ASSERT_GT(title.size(), 5u);
    ASSERT_GT(menu.size(), 5u);
    int tol = GetParam().tolerance;
    EXPECT_LE(color_distance(title[0].fg, cga_rgb(0)), tol);
    EXPECT_LE(color_distance(title[0].bg, cga_rgb(7)), tol);
    EXPECT_LE(color_distance(menu[1].fg, cga_rgb(7)), tol); // the 'A' of the first command
    EXPECT_LE(color_distance(menu[1].bg, cga_rgb(0)), tol);
}

INSTANTIATE_TEST_SUITE_P(
    Tty, TtyColors,
    ::testing::Values(ColorCase{"TrueColor", "COLORTERM=truecolor", 0},
                      ColorCase{"Colors256", "COLORTERM= TERM=xterm-256color", 8},
                      ColorCase{"Colors16", "COLORTERM= TERM=xterm", 0}),
    [](const ::testing::TestParamInfo<ColorCase>& info) { return std::string(info.param.name); });

// What goes down the line: the bell is the terminal's BEL, and a small change of the screen is
// sent as that change, not as the whole screen again.
TTY_TEST(TtyTerminal, BellAndChangesGoToTheTerminalAsFewBytes) {
    TempDir dir;
    // The program starts once the pane's output is piped to the file.
    std::string go = dir.file("go");
    Tmux t("while [ ! -e " + shell_quote(go) + " ]; do sleep 0.02; done; " +
           glyphex_command(dir, "LANG=C.UTF-8 COLORTERM=truecolor"));
    ASSERT_TRUE(t.started()) << t.why();
    std::string out = dir.file("line.bin");
    t.tmux({"pipe-pane", "-O", "cat >> " + shell_quote(out)});
    write_file(go, "");
    ASSERT_TRUE(t.wait_for([&] { return menu_shown(t); }));
    std::size_t start = read_file(out).size();
    t.keys({"z"}); // no command: the bell
    std::size_t bell = std::string::npos;
    EXPECT_TRUE(
        t.wait_for([&] { return (bell = read_file(out).find('\a', start)) != std::string::npos; }));
    // The bell comes after the first picture, which draws every cell.
    EXPECT_NE(bell, std::string::npos);
    EXPECT_GT(bell, 2000u);
    std::size_t before = read_file(out).size();
    t.keys({"a"});
    ASSERT_TRUE(t.wait_text(U"<ATASCII>"));
    EXPECT_TRUE(
        t.wait_for([&] { return read_file(out).find("TASCII", before) != std::string::npos; }));
    std::string change = read_file(out).substr(before);
    // "ASCII  " became "ATASCII": six cells, one colour change (24-bit: 36 bytes), a move there
    // and one back to the cursor.
    EXPECT_LT(change.size(), 80u) << change.size() << " bytes";
    EXPECT_NE(change.find("TASCII"), std::string::npos);
}

TTY_TEST(TtyTerminal, EndOfInputEndsTheRun) {
    TempDir dir;
    // Not the program's controlling terminal, so closing it is no hangup signal.
    PtyProgram pty(dir.path, {GLYPHEX_BINARY, "--frontend", "tty"}, {.controlling = false});
    ASSERT_TRUE(pty.ok());
    pty.wait_for([](const std::string& s) { return s.find("Select->") != std::string::npos; }, 5s);
    EXPECT_NE(pty.seen.find("\x1b[?1049h"), std::string::npos); // the alternate screen
    EXPECT_NE(pty.seen.find("Select->"), std::string::npos);
    pty.close_master(); // the terminal is gone: its input has ended
    int status = pty.wait_exit(5s);
    if (status == -1) FAIL() << "glyphex went on running without its terminal";
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

TTY_TEST(TtyTerminal, AtasciiInverseShowsTheGlyphInTheCellsColoursExchanged) {
    TempDir dir;
    Tmux t(glyphex_command(dir, "LANG=C.UTF-8 COLORTERM=truecolor"));
    ASSERT_TRUE(atascii_screen_up(t));
    t.keys({"q", "F2", "q", "M-a", "F2", "M-a"}); // F2 toggles inverse
    ASSERT_TRUE(t.wait_for([&] { return atari_row(t.row(0)).find(U"qq") == 0; }));
    std::vector<CellColors> cells =
        line_colors(t.tmux({"capture-pane", "-p", "-e", "-S", "0", "-E", "0"}).out);
    ASSERT_GE(cells.size(), 8u);
    EXPECT_EQ(atari_row(t.row(0)).substr(0, 4),
              std::u32string(U"qq") + atascii_unicode[1] + atascii_unicode[1]);
    const CellColors &plain = cells[0], &inverse = cells[2];
    EXPECT_NE(plain.fg, plain.bg);
    EXPECT_EQ(inverse.fg, plain.bg);
    EXPECT_EQ(inverse.bg, plain.fg);
    // Both columns of a cell take its colours; the graphic after inverse is plain again.
    EXPECT_EQ(cells[3].bg, inverse.bg);
    EXPECT_EQ(cells[4].fg, inverse.fg); // Alt-A inverse: its line in the other colour
    EXPECT_EQ(cells[6].fg, plain.fg);
}

} // namespace

namespace {
// GLYPHEX in the pane with the ATASCII screen up, capturing untranslated into cap.dat.
void start_atascii_capture(Tmux& t, const TempDir& dir) {
    ASSERT_TRUE(t.wait_for([&] { return menu_shown(t); }));
    t.keys({"c"});
    t.tmux({"send-keys", "-l", "cap.dat"});
    t.keys({"Enter", "0", "Enter", "a", "F10"});
    ASSERT_TRUE(t.wait_for([&] { return !menu_shown(t); }));
    t.keys({"M-F6"});
    ASSERT_TRUE(t.wait_for([&] { return access(dir.file("cap.dat").c_str(), F_OK) == 0; }));
}
} // namespace

// A paste that the terminal marks: the characters whose byte is a command's code (here the
// block that F10 gives) are left out and counted in the terminal's title.
TTY_TEST(TtyPaste, CommandCodesInABracketedPasteAreDroppedAndCounted) {
    TempDir dir;
    Tmux t(glyphex_command(dir, "LANG=C.UTF-8"));
    ASSERT_TRUE(atascii_screen_up(t));
    paste(t, "AB\xe2\x96\x88"
             "CD");
    EXPECT_TRUE(t.wait_for([&] { return atari_row(t.row(0)).find(U"ABCD") == 0; }))
        << utf8(t.row(0));
    EXPECT_FALSE(menu_shown(t));
    EXPECT_TRUE(t.wait_for([&] {
        return t.show("#{pane_title}").find("paste: 1 character was not typed") !=
               std::string::npos;
    })) << t.show("#{pane_title}");
}

// The hint row is back: a paste has ended and keys typed now are keys again.
bool paste_over(const Tmux& t) {
    return utf8(t.row(25)).find("Ctrl-\\ 0: F10") == 0; // the row below the screen
}

// A bracketed paste into the main menu chooses nothing; one whose text holds the paste's end
// marker and F10's sequence stays pasted text: no menu, no command run.
TTY_TEST(TtyPaste, APasteNeverDrivesTheMenuNorEndsItselfEarly) {
    TempDir dir;
    Tmux t(glyphex_command(dir, "LANG=C.UTF-8 SHELL=/bin/sh COMSPEC="));
    ASSERT_TRUE(menu_up(t));
    paste(t, "fid > x.txt\r");
    EXPECT_TRUE(t.wait_for([&] {
        return t.show("#{pane_title}").find("a menu takes keys typed by hand only") !=
               std::string::npos;
    })) << t.show("#{pane_title}");
    ASSERT_TRUE(t.wait_for([&] { return paste_over(t); }));
    t.keys({"a", "F10"});
    ASSERT_TRUE(t.wait_for([&] { return !menu_shown(t); }));
    paste(t, "AB\x1b[201~\x1b[21~fid > y.txt\r");
    EXPECT_TRUE(t.wait_for([&] {
        return paste_over(t) && atari_row(t.row(0)).find(U"id > y.txt") != std::u32string::npos;
    })) << utf8(t.row(0));
    EXPECT_EQ(atari_row(t.row(0)).find(U"AB"), 0u) << utf8(t.row(0));
    EXPECT_FALSE(menu_shown(t));
    EXPECT_NE(access(dir.file("x.txt").c_str(), F_OK), 0) << "the pasted command ran";
    EXPECT_NE(access(dir.file("y.txt").c_str(), F_OK), 0) << "the pasted command ran";
}

// Long input, pasted or typed in one go, reaches the program whole.
class TtyLongInput : public ::testing::TestWithParam<bool> {};

TEST_P(TtyLongInput, TwoThousandCharactersAreAllTyped) {
#ifndef GLYPHEX_HAVE_TTY
    GTEST_SKIP() << "built without the terminal front end (libtermkey)";
#endif
    bool bracketed = GetParam();
    TempDir dir;
    Tmux t(glyphex_command(dir, "LANG=C.UTF-8"));
    ASSERT_TRUE(t.started());
    start_atascii_capture(t, dir);
    if (HasFatalFailure()) return;
    std::string text;
    for (int i = 0; i < 1993; ++i) text += char('a' + i * 7 % 26);
    text += "ENDMARK";
    if (bracketed) {
        paste(t, text);
    } else {
        t.tmux({"send-keys", "-l", text});
    }
    ASSERT_TRUE(t.wait_for(
        [&] {
            for (const std::u32string& r : t.screen())
                if (atari_row(r).find(U"ENDMARK") != std::u32string::npos) return true;
            return false;
        },
        20s));
    // Keys typed just after a paste's end marker would still join the paste.
    ASSERT_TRUE(t.wait_for([&] { return paste_over(t); }));
    t.keys({"M-F6"}); // capture off: the file is closed
    t.wait_for([&] { return read_file(dir.file("cap.dat")).size() >= text.size(); });
    EXPECT_EQ(read_file(dir.file("cap.dat")), text);
}

INSTANTIATE_TEST_SUITE_P(Tty, TtyLongInput, ::testing::Values(true, false),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return std::string(info.param ? "Pasted" : "Typed");
                         });

// Control sequences with intermediate bytes, whole or made by a meta byte, are no keys: the
// program takes no key from them and goes on.
TTY_TEST(TtyTerminal, SequencesWithIntermediateBytesAreDropped) {
    TempDir dir;
    Tmux t(glyphex_command(dir, "LANG=C.UTF-8"));
    ASSERT_TRUE(menu_up(t));
    for (const char* bytes : {"hex:1b 5b 21 43", "hex:1b 5b 30 3b 27 43", "hex:db 27",
                              "hex:1b 5b 3f 20 7e", "hex:1b 5b 31 24"})
        t.send(bytes);
    t.keys({"a"});
    EXPECT_TRUE(t.wait_text(U"Toggle ASCII/ATASCII <ATASCII>")) << utf8(t.row(3));
    EXPECT_NE(t.glyphex_pid(), 0);
}

namespace {
// Ways out that can run code: each leaves the capture complete.
struct CaptureWayOut {
    const char* name;
    std::function<void(Tmux&)> leave;
};
void PrintTo(const CaptureWayOut& w, std::ostream* os) {
    *os << w.name;
}
} // namespace

// GLYPHEX in the pane playing a slow dump with the capture on, in the ATASCII loop or the
// ASCII loop, until at least "slow dump slow" shows.
void start_slow_dump(Tmux& t, const TempDir& dir, bool atascii, std::string& dump) {
    while (dump.size() < 3000) dump += "slow dump ";
    write_file(dir.file("dump.txt"), dump);
    ASSERT_TRUE(t.wait_for([&] { return menu_shown(t); }));
    t.keys({"c"});
    t.tmux({"send-keys", "-l", "cap.dat"});
    t.keys({"Enter", "0", "Enter", "d"});
    t.tmux({"send-keys", "-l", "dump.txt"});
    t.keys({"Enter", "0", "Enter", "x", "2", "0", "Enter"});
    if (atascii) t.keys({"a"});
    t.keys({"F10", "M-F6", "M-F5"});
    ASSERT_TRUE(t.wait_for([&] {
        for (const std::u32string& r : t.screen())
            if ((atascii ? atari_row(r) : r).find(U"slow dump slow") != std::u32string::npos)
                return true;
        return false;
    }));
}

// What the capture file holds is what the dump played, and at least what showed.
bool holds_what_showed(const TempDir& dir, const std::string& dump) {
    std::string held = read_file(dir.file("cap.dat"));
    return held.size() >= 14 && dump.compare(0, held.size(), held) == 0;
}

class TtyCaptureWayOut : public ::testing::TestWithParam<CaptureWayOut> {};

TEST_P(TtyCaptureWayOut, LeavesTheCaptureComplete) {
#ifndef GLYPHEX_HAVE_TTY
    GTEST_SKIP() << "built without the terminal front end (libtermkey)";
#endif
    TempDir dir;
    std::string env = "LANG=C.UTF-8";
#ifdef GLYPHEX_SANITIZED
    // LeakSanitizer's stop of the process at its exit can spin for ever in a program whose
    // pane was closed under it (seen on loaded machines: its tracer never reports back); the
    // leak check runs at the end of every other terminal test.
    if (std::string(GetParam().name) == "ClosedPane") env += " ASAN_OPTIONS=detect_leaks=0";
#endif
    Tmux t(glyphex_command(dir, env));
    ASSERT_TRUE(t.started()) << t.why();
    std::string dump;
    start_slow_dump(t, dir, true, dump);
    if (HasFatalFailure()) return;
    pid_t pid = t.glyphex_pid();
    GetParam().leave(t);
    // Ended: gone, or a zombie that nobody has reaped yet.
    auto ended = [pid] {
        std::string stat = read_file("/proc/" + std::to_string(pid) + "/stat");
        std::size_t close = stat.rfind(')');
        return stat.empty() || (close != std::string::npos && stat.compare(close, 3, ") Z") == 0);
    };
    EXPECT_TRUE(t.wait_for(ended, 30s)) << "still running";
    EXPECT_TRUE(holds_what_showed(dir, dump)) << "'" << read_file(dir.file("cap.dat")) << "'";
}
INSTANTIATE_TEST_SUITE_P(
    Tty, TtyCaptureWayOut,
    ::testing::Values(CaptureWayOut{"Sigterm", [](Tmux& t) { kill(t.glyphex_pid(), SIGTERM); }},
                      CaptureWayOut{"Sighup", [](Tmux& t) { kill(t.glyphex_pid(), SIGHUP); }},
                      CaptureWayOut{"ClosedPane", [](Tmux& t) { t.tmux({"kill-pane"}); }},
                      CaptureWayOut{"AltF10",
                                    [](Tmux& t) {
                                        t.keys({"F10", "M-F10"});
                                    }}),
    [](const ::testing::TestParamInfo<CaptureWayOut>& info) {
        return std::string(info.param.name);
    });

// F7 holds the ASCII loop with the capture on disk, as in the ATASCII loop, even while a dump
// plays (which keeps the loop from flushing while it waits for keys).
TTY_TEST(TtyTerminal, HoldInTheAsciiLoopPutsTheCaptureOnDisk) {
    TempDir dir;
    Tmux t(glyphex_command(dir, "LANG=C.UTF-8"));
    ASSERT_TRUE(t.started()) << t.why();
    std::string dump;
    start_slow_dump(t, dir, false, dump);
    if (HasFatalFailure()) return;
    t.keys({"F7"});
    EXPECT_TRUE(t.wait_for([&] { return holds_what_showed(dir, dump); }))
        << "'" << read_file(dir.file("cap.dat")) << "'";
    t.keys({"Enter", "M-F5", "F10", "M-F10"});
}

// GLYPHEX in the pane with SIGHUP ignored (as under nohup), so that a closed pane reaches it
// only as the end of its input; the pane's process is GLYPHEX itself.
static std::string glyphex_ignoring_hangups(const TempDir& dir, const std::string& args = "") {
    return "cd " + shell_quote(dir.path) + " && ulimit -c 0 && trap '' HUP && exec env " +
           "LANG=C.UTF-8 " + shell_quote(GLYPHEX_BINARY) + " --frontend tty " + args;
}

// Closes the pane and waits for GLYPHEX to end; one still running is killed.
static bool ends_when_the_pane_closes(Tmux& t) {
    pid_t pid = std::stoi(t.show("#{pane_pid}"));
    t.tmux({"kill-pane"});
    bool ended = t.wait_for([&] { return kill(pid, 0) != 0; }, 20s);
    if (!ended) kill(pid, SIGKILL);
    return ended;
}

// A terminal that goes away ends the run even while a dump plays: one slowed by its delay,
// with the capture complete...
TTY_TEST(TtyGoneTerminal, EndsASlowDumpWithTheCaptureComplete) {
    TempDir dir;
    Tmux t(glyphex_ignoring_hangups(dir));
    ASSERT_TRUE(t.started()) << t.why();
    std::string dump;
    start_slow_dump(t, dir, false, dump);
    if (HasFatalFailure()) return;
    EXPECT_TRUE(ends_when_the_pane_closes(t)) << "still running";
    EXPECT_TRUE(holds_what_showed(dir, dump)) << "'" << read_file(dir.file("cap.dat")) << "'";
}

// ... and one that never ends and keeps the program busy.
TTY_TEST(TtyGoneTerminal, EndsAnEndlessDump) {
    TempDir dir;
    Tmux t(glyphex_ignoring_hangups(dir, "--delay 0 /dev/zero"));
    ASSERT_TRUE(t.started()) << t.why();
    ASSERT_TRUE(t.wait_text(U"♥ ♥ ♥ ♥")) << utf8(t.row(0));
    EXPECT_TRUE(ends_when_the_pane_closes(t)) << "still running";
}
