// The window's table of keys (Shift-F11): drawn over the picture in the window only, closed by
// the next key, and neither the key that opens it nor the one that closes it reaches the
// program. The real glyphex in a window on a private X server, against a headless run.
#include "frontends/sdl_suite.h"
#include <gtest/gtest.h>

namespace {
// A row of the table: the keys in a column of the given width, two blanks, what they do.
std::string entry(const std::string& keys, const std::string& what, std::size_t column) {
    return keys + std::string(column - keys.size() + 2, ' ') + what;
}

class SdlHelp : public XServerSuite {};

TEST_F(SdlHelp, ShiftF11ShowsTheKeysAndTheKeyThatClosesThemGoesNoFurther) {
    WindowSession w(*server_, dir);
    ASSERT_TRUE(w.ok()) << w.stderr_text();
    Picture menu, loop;
    ASSERT_TRUE(headless_picture(ref, {}, menu));
    ASSERT_TRUE(headless_picture(ref, {"key a F10 x"}, loop));
    ASSERT_EQ(w.wait_for_picture(menu), "");

    // In the menu: the way out and the window's keys. "d" (which would ask for a dump file)
    // closes the table, and the window shows the menu as it was.
    w.keys({"shift+F11"});
    EXPECT_TRUE(w.wait_for_text("Keys of the window", 80));
    const std::pair<const char*, const char*> rows[] = {{"Alt-F10", "leave GLYPHEX"},
                                                        {"F11", "fit the picture"},
                                                        {"Alt-Enter", "full screen"},
                                                        {"PrtSc", "save the picture"},
                                                        {"Shift-Ins", "paste"},
                                                        {"F12", "hang the line up"},
                                                        {"Shift-F12", "reconnect the line"},
                                                        {"Shift-F11", "show these keys"}};
    for (const auto& [keys, what] : rows)
        EXPECT_TRUE(w.wait_for_text(entry(keys, what, 9), 80, 5)) << keys;
    w.keys({"d"});
    EXPECT_EQ(w.wait_for_picture(menu), "");
    // The same key closes it too.
    w.keys({"shift+F11"});
    EXPECT_TRUE(w.wait_for_text("Keys of the window", 80));
    w.keys({"shift+F11"});
    EXPECT_EQ(w.wait_for_picture(menu), "");

    // In a loop: the way to the menu. The closing key, a letter the loop would type, is not
    // typed; what is typed after it is. The picture is then the headless run's without either.
    w.keys({"a", "F10", "shift+F11"});
    EXPECT_TRUE(w.wait_for_text(entry("F10", "back to the menu", 12), 80));
    EXPECT_TRUE(w.wait_for_text(entry("then Alt-F10", "leave GLYPHEX", 12), 80, 5));
    w.keys({"R", "x"});
    EXPECT_EQ(w.wait_for_picture(loop), "");
}
} // namespace
