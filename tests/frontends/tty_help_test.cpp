// The terminal's table of keys (Ctrl-\ ? and Shift-F11): written over the picture in the
// terminal only, closed by the next key, and neither the key that opens it nor the one that
// closes it reaches the program. The real glyphex in a private tmux server.
#include "frontends/tty_session.h"
#include <gtest/gtest.h>

#ifdef GLYPHEX_HAVE_TTY
namespace {
// The picture's 25 rows of the pane.
std::vector<std::u32string> picture_rows(const Tmux& t) {
    std::vector<std::u32string> rows = t.screen();
    rows.resize(25);
    return rows;
}

bool has(const std::u32string& row, const std::string& text) {
    return row.find(from_utf8(text)) != std::u32string::npos;
}

bool has_row(const Tmux& t, const std::string& text) {
    for (const std::u32string& row : picture_rows(t))
        if (has(row, text)) return true;
    return false;
}

// A row of the table: the keys in a column of the given width, two blanks, what they do.
std::string entry(const std::string& keys, const std::string& what, std::size_t column) {
    return keys + std::string(column - keys.size() + 2, ' ') + what;
}

TEST(TtyHelp, TheHelpKeyShowsTheKeysAndTheKeyThatClosesThemGoesNoFurther) {
    TempDir dir;
    Tmux t(glyphex_command(dir, "LANG=C.UTF-8"), 100, 30);
    ASSERT_TRUE(t.started()) << t.why();
    ASSERT_TRUE(t.wait_for([&] { return menu_shown(t); })) << "no menu";
    // The hint row offers the table.
    EXPECT_TRUE(t.wait_for([&] { return has(t.row(25), "Ctrl-\\ ?: keys"); })) << utf8(t.row(25));
    const std::vector<std::u32string> menu = picture_rows(t);

    // In the menu: the way out and the terminal's keys. "d" (which would ask for a dump file)
    // closes the table, and the menu is back as it was.
    t.keys({"C-\\", "?"});
    ASSERT_TRUE(t.wait_for([&] { return has_row(t, "Keys of the terminal"); }));
    const std::size_t column = 23; // the widest keys: "Ctrl-\ s, c or a, digit"
    for (const auto& [keys, what] : std::vector<std::pair<std::string, std::string>>{
             {"Ctrl-\\ a 0", "Alt-F10: leave GLYPHEX"},
             {"Ctrl-\\ 1 ... 0", "F1 ... F10"},
             {"Ctrl-\\ m, key", "the key with Alt"},
             {"Ctrl-\\ h or F12", "hang the line up"},
             {"Ctrl-\\ r or Shift-F12", "reconnect the line"},
             {"terminal's paste", "typed as the screen takes it"},
             {"Ctrl-\\ ? or Shift-F11", "show these keys"}})
        EXPECT_TRUE(has_row(t, entry(keys, what, column))) << keys;
    t.keys({"d"});
    EXPECT_TRUE(t.wait_for([&] { return picture_rows(t) == menu; }));
    // Shift-F11 opens it, and closes it again.
    t.keys({"S-F11"});
    ASSERT_TRUE(t.wait_for([&] { return has_row(t, "Keys of the terminal"); }));
    t.keys({"S-F11"});
    EXPECT_TRUE(t.wait_for([&] { return picture_rows(t) == menu; }));

    // In a loop: the way to the menu. The closing key, a letter the loop would type, is not
    // typed; what is typed after it is.
    t.keys({"a", "F10"});
    ASSERT_TRUE(t.wait_for([&] { return !menu_shown(t); }));
    const std::vector<std::u32string> loop = picture_rows(t);
    t.keys({"C-\\", "?"});
    EXPECT_TRUE(t.wait_for([&] { return has_row(t, entry("Ctrl-\\ 0", "F10: back to", column)); }));
    EXPECT_TRUE(has_row(t, entry("then Ctrl-\\ a 0", "Alt-F10: leave GLYPHEX", column)));
    t.keys({"R"});
    EXPECT_TRUE(t.wait_for([&] { return picture_rows(t) == loop; }));
    t.keys({"x"});
    EXPECT_TRUE(t.wait_for([&] { return atari_row(t.row(0)).rfind(U"x", 0) == 0; }))
        << utf8(t.row(0));
}
} // namespace
#endif
