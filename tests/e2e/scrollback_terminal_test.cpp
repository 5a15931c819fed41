// Reading back the history in the terminal, end to end: the real glyphex in a private tmux calls
// a board of the tests that sends 100 numbered rows, on the Atari screen and on the VT100
// screen. Shift-PgUp/PgDn and the Ctrl-\ keys page through the rows that scrolled off, drawn
// with the same cells and colours as the live rows; the hint row tells how far back; the board
// receives none of these keys; another key returns to the live screen and is sent; Ctrl-\ x
// empties the history; output while the view is back leaves it on the rows it shows.
#include "frontends/tty_session.h"
#include "support/test_bbs.h"
#include <cstdio>
#include <gtest/gtest.h>

#ifdef GLYPHEX_HAVE_TTY
namespace {
std::string numbered(int to, const std::string& eol) {
    std::string s;
    char line[16];
    for (int i = 1; i <= to; ++i) {
        std::snprintf(line, sizeof line, "row %04d", i);
        s += line + eol;
    }
    return s;
}

std::u32string label(int i) {
    char line[16];
    std::snprintf(line, sizeof line, "row %04d", i);
    return from_utf8(line);
}

// A row of the pane with its colours (tmux's SGR sequences) with the digits of its text made
// '#', so that two numbered rows drawn alike compare equal.
std::u32string without_digits(const std::u32string& row) {
    std::u32string out;
    bool in_sequence = false;
    for (char32_t c : row) {
        if (c == U'\x1b') in_sequence = true;
        out += !in_sequence && c >= U'0' && c <= U'9' ? U'#' : c;
        if (in_sequence && ((c >= U'a' && c <= U'z') || (c >= U'A' && c <= U'Z')))
            in_sequence = false;
    }
    return out;
}

struct Screen {
    const char* name;
    std::string eol;
    std::string args;
    bool atari;
};

// Rows 1..77 scroll off (row 24 is the status line); rows 78..100 stay on rows 0..22. With the
// view back rows up, each row r above the live screen's empty row 23 shows row 78 - back + r.
bool view_shows(const Tmux& t, const Screen& s, int back, std::string& why) {
    std::vector<std::u32string> rows = t.screen();
    for (int r = 0; r <= std::min(24, back + 22); ++r) {
        std::u32string cells = std::size_t(r) < rows.size() ? rows[std::size_t(r)] : U"";
        if (s.atari) cells = atari_row(cells);
        if (cells.rfind(label(78 - back + r), 0) != 0) {
            why = "row " + std::to_string(r) + ": " + utf8(cells);
            return false;
        }
    }
    bool marked = rows.size() > 25 && rows[25].find(U"scrollback -") != std::u32string::npos;
    std::string mark = "scrollback -" + std::to_string(back) + " of 77";
    if (back == 0 ? marked : rows.size() <= 25 || rows[25].find(from_utf8(mark)) != 0) {
        why = "hint row: " + (rows.size() > 25 ? utf8(rows[25]) : std::string());
        return false;
    }
    return true;
}

TEST(ScrollbackTerminal, PagingShowsTheRowsThatScrolledOffAndNoKeyReachesTheHost) {
    for (const Screen& s :
         {Screen{"Atari", "\x9B", "", true}, Screen{"VT100", "\r\n", "--ascii ", false}}) {
        SCOPED_TRACE(s.name);
        TestBbs bbs({false, numbered(100, s.eol), -1, false});
        TempDir dir;
        Tmux t(glyphex_command(dir, "LANG=C.UTF-8", s.args + raw_spec(bbs)), 100, 30);
        ASSERT_TRUE(t.started()) << t.why();
        std::string why;
        ASSERT_TRUE(t.wait_for([&] { return view_shows(t, s, 0, why); })) << why;
        // tmux writes the colours a row changes from the row before: row 0 sets them all.
        const std::vector<std::u32string> live = t.screen(true);
        const std::u32string live_rows[2] = {without_digits(live[0]), without_digits(live[1])};

        struct Step {
            std::initializer_list<std::string> keys;
            int back;
        };
        const Step steps[] = {
            {{"C-\\", "["}, 24}, {{"S-PPage"}, 48}, {{"C-\\", "PPage"}, 72},
            {{"C-\\", "["}, 77}, // no further than the oldest row
            {{"C-\\", "]"}, 53}, {{"S-NPage"}, 29}, {{"C-\\", "NPage"}, 5},
        };
        for (const Step& step : steps) {
            t.keys(step.keys);
            EXPECT_TRUE(t.wait_for([&] { return view_shows(t, s, step.back, why); }))
                << *step.keys.begin() << " to " << step.back << ": " << why;
            if (step.back == 24) {
                // The history's rows have the live rows' characters and colours.
                std::vector<std::u32string> colored = t.screen(true);
                for (int r = 0; r < 24; ++r)
                    EXPECT_EQ(without_digits(colored[std::size_t(r)]), live_rows[std::min(r, 1)])
                        << r;
            }
        }
        EXPECT_EQ(bbs.received(), "");

        // Another key: the live screen again, and the key goes to the board as usual.
        t.keys({"q"});
        EXPECT_TRUE(bbs.wait_received(1));
        EXPECT_EQ(bbs.received(), "q");
        EXPECT_TRUE(t.wait_for([&] { return view_shows(t, s, 0, why); })) << why;

        // Ctrl-\ x empties the history, from the view too: paging then does nothing and sends
        // nothing.
        t.keys({"C-\\", "["});
        EXPECT_TRUE(t.wait_for([&] { return view_shows(t, s, 24, why); })) << why;
        t.keys({"C-\\", "x"});
        EXPECT_TRUE(t.wait_for([&] { return view_shows(t, s, 0, why); })) << why;
        t.keys({"S-PPage", "C-\\", "[", "z"});
        EXPECT_TRUE(bbs.wait_received(2));
        EXPECT_EQ(bbs.received(), "qz");
        EXPECT_TRUE(view_shows(t, s, 0, why)) << why;
    }
}
// How far back the hint row says the view is; -1 on the live screen.
long back_shown(const std::vector<std::u32string>& rows) {
    if (rows.size() <= 25 || rows[25].rfind(U"scrollback -", 0) != 0) return -1;
    return std::stol(utf8(rows[25].substr(12)));
}

TEST(ScrollbackTerminal, OutputWhileBackLeavesTheViewOnTheRowsItShows) {
    // A file that plays for minutes at 1200 bit/s: rows go on scrolling off under the view.
    TempDir dir;
    write_file(dir.file("rows.txt"), numbered(2000, "\r\n"));
    Tmux t(glyphex_command(dir, "LANG=C.UTF-8", "--ascii --baud 1200 rows.txt"), 100, 30);
    ASSERT_TRUE(t.started()) << t.why();
    ASSERT_TRUE(t.wait_for([&] { return t.row(0).rfind(label(3), 0) == 0; })) << utf8(t.row(0));
    t.keys({"C-\\", "["});
    std::u32string top;
    long first = -1;
    ASSERT_TRUE(t.wait_for([&] {
        std::vector<std::u32string> rows = t.screen();
        first = back_shown(rows);
        top = rows[0];
        return first > 0;
    }));
    // The view moves back as rows leave the screen, its rows stay.
    long later = first;
    std::u32string later_top;
    EXPECT_TRUE(t.wait_for([&] {
        std::vector<std::u32string> rows = t.screen();
        later = back_shown(rows);
        later_top = rows[0];
        return later > first + 2 || later_top != top;
    }));
    EXPECT_GT(later, first + 2);
    EXPECT_EQ(utf8(later_top), utf8(top));
}
} // namespace
#endif
