// Reading back the history in the window, end to end: the real glyphex on a private X server
// calls a board of the tests that sends 100 numbered rows, on the Atari screen and on the VT100
// screen. Shift-PgUp shows the rows that scrolled off exactly as the screen showed them (the
// picture of a headless call that stopped while those rows were on the screen), the wheel moves
// by 3 rows, the title shows how far back, the board receives none of these keys, a key returns
// to the live screen and goes on to the board, and Ctrl-F11 empties the history.
#include "frontends/sdl_suite.h"
#include "support/test_bbs.h"
#include <cstdio>
#include <functional>
#include <gtest/gtest.h>

namespace {
// Rows "row 0001" .. "row 0to", each ended by eol but the last when it is to stay the cursor's.
std::string numbered(int to, const std::string& eol, bool last_ended = true) {
    std::string s;
    char line[16];
    for (int i = 1; i <= to; ++i) {
        std::snprintf(line, sizeof line, "row %04d", i);
        s += line;
        if (i < to || last_ended) s += eol;
    }
    return s;
}

// Empty when the picture area above the status strip (the border's 704x528 units and the
// strip's 24 at the largest whole factor, centred; the picture 640x480 units inside) shows the
// first lines of p; else how many pixels differ.
std::string compare_over_strip(const Shot& s, const Picture& p, int lines) {
    int factor = std::min(s.width / 704, s.height / 552);
    if (factor < 1 || p.height == 0) return "no picture";
    int x0 = (s.width - 704 * factor) / 2 + 32 * factor;
    int y0 = (s.height - 552 * factor) / 2 + 24 * factor;
    int wrong = 0;
    for (int y = 0; y < std::min(lines, p.height); ++y) {
        int sy = y0 + int((2 * int64_t(y) + 1) * 480 * factor / (2 * p.height));
        for (int x = 0; x < p.width; ++x) {
            int sx = x0 + int((2 * int64_t(x) + 1) * 640 * factor / (2 * p.width));
            wrong +=
                p.pixels[std::size_t(y) * std::size_t(p.width) + std::size_t(x)] != s.at(sx, sy);
        }
    }
    return wrong ? std::to_string(wrong) + " pixels differ" : "";
}

class ScrollbackWindow : public XServerSuite {
  protected:
    std::string xdotool(std::vector<std::string> args) {
        std::vector<std::string> argv = {"/usr/bin/env", "DISPLAY=" + server_->name(),
                                         find_in_path("xdotool")};
        argv.insert(argv.end(), args.begin(), args.end());
        return run_program(argv, "").out;
    }
    std::string title(const WindowSession& w) {
        std::string t = xdotool({"getwindowname", std::to_string(w.window())});
        while (!t.empty() && t.back() == '\n') t.pop_back();
        return t;
    }
    // A notch of the wheel over the window: button 4 up (back), 5 down.
    void wheel(const WindowSession& w, int button) {
        xdotool({"mousemove", "--window", std::to_string(w.window()), "300", "300", "click",
                 std::to_string(button)});
    }
    bool wait(const std::function<bool()>& check) {
        auto start = Clock::now();
        while (seconds_since(start) < 30) {
            if (check()) return true;
            pause_ms(30);
        }
        return false;
    }
    // Waits until the window's picture over the strip shows the first lines of p.
    std::string wait_picture(WindowSession& w, const Picture& p, int lines) {
        std::string why = "no screenshot";
        wait([&] {
            Shot s;
            if (w.shot(s)) why = compare_over_strip(s, p, lines);
            return why.empty();
        });
        return why;
    }
    // The picture of a headless call of a board that sends screen.
    bool headless_call(const std::string& screen, const std::vector<std::string>& args,
                       const std::string& name, Picture& out) {
        TestBbs bbs({false, screen, -1, false});
        std::vector<std::string> a = args;
        a.push_back(raw_spec(bbs));
        ChildResult r = run_glyphex_script(
            ref, "await " + std::to_string(screen.size()) + "\nsnapshot png " + name + "\n", a);
        EXPECT_EQ(r.status, 0) << r.err;
        return read_png(ref.file(name), out);
    }
};

TEST_F(ScrollbackWindow, PagingShowsTheRowsThatScrolledOffAndNoKeyReachesTheHost) {
    struct Case {
        const char* screen;
        std::string eol;
        std::vector<std::string> args;
    };
    for (const Case& c : {Case{"Atari", "\x9B", {}}, Case{"VT100", "\r\n", {"--ascii"}}}) {
        SCOPED_TRACE(c.screen);
        // Rows 1..77 scroll off (row 24 is the status line); rows 78..100 stay on the screen.
        // The references: the screen after all the rows, and while rows 54..76 and 1..23 were
        // its top 23 rows (its 24th, the cursor's, is not compared).
        Picture live, back_24, oldest;
        ASSERT_TRUE(headless_call(numbered(100, c.eol), c.args, "live.png", live));
        ASSERT_TRUE(headless_call(numbered(77, c.eol, false), c.args, "back.png", back_24));
        ASSERT_TRUE(headless_call(numbered(24, c.eol, false), c.args, "oldest.png", oldest));
        const int rows_23 = 23 * 8;

        TestBbs bbs({false, numbered(100, c.eol), -1, false});
        std::vector<std::string> args = c.args;
        args.push_back(raw_spec(bbs));
        WindowSession w(*server_, dir, {}, args);
        ASSERT_TRUE(w.ok()) << w.stderr_text();
        ASSERT_EQ(wait_picture(w, live, live.height), "") << w.stderr_text();

        w.keys({"shift+Page_Up"});
        EXPECT_EQ(wait_picture(w, back_24, rows_23), "");
        EXPECT_TRUE(wait([&] { return title(w) == "GLYPHEX - scrollback -24 of 77"; })) << title(w);
        // Further back than the history goes: its oldest rows at the top.
        w.keys({"shift+Page_Up", "shift+Page_Up", "shift+Page_Up"});
        EXPECT_EQ(wait_picture(w, oldest, rows_23), "");
        EXPECT_TRUE(wait([&] { return title(w) == "GLYPHEX - scrollback -77 of 77"; })) << title(w);
        w.keys({"shift+Page_Down"});
        EXPECT_TRUE(wait([&] { return title(w) == "GLYPHEX - scrollback -53 of 77"; })) << title(w);
        wheel(w, 4);
        EXPECT_TRUE(wait([&] { return title(w) == "GLYPHEX - scrollback -56 of 77"; })) << title(w);
        wheel(w, 5);
        wheel(w, 5);
        EXPECT_TRUE(wait([&] { return title(w) == "GLYPHEX - scrollback -50 of 77"; })) << title(w);

        // Another key: the live screen again, and the key goes to the board as usual.
        w.keys({"q"});
        EXPECT_TRUE(bbs.wait_received(1));
        EXPECT_EQ(bbs.received(), "q");
        EXPECT_EQ(wait_picture(w, live, live.height), "");
        EXPECT_TRUE(wait([&] { return title(w) == "GLYPHEX"; })) << title(w);

        // Ctrl-F11 empties the history: Shift-PgUp then does nothing, and is not sent either.
        w.keys({"ctrl+F11"});
        EXPECT_TRUE(wait([&] { return title(w) == "GLYPHEX - scrollback cleared"; })) << title(w);
        w.keys({"shift+Page_Up", "z"});
        EXPECT_TRUE(bbs.wait_received(2));
        EXPECT_EQ(bbs.received(), "qz");
        EXPECT_EQ(wait_picture(w, live, live.height), "");
        EXPECT_EQ(w.close_and_wait(), 0) << w.stderr_text();
    }
}
} // namespace
