// The settings through the real program: a configuration saved from the configuration menu is
// loaded by the next start-up, and a file named at the prompt is loaded from the menu.
#include "e2e/atascii_e2e.h"

namespace {
std::string row(const std::string& text, int n) {
    std::size_t start = 0;
    for (int i = 0; i < n; ++i) start = text.find('\n', start) + 1;
    return text.substr(start, text.find('\n', start) - start);
}

TEST(AtasciiLoopSettings, ASavedConfigurationIsLoadedAtTheNextStart) {
    E2eRun r;
    r.run("key a\nkey x\nline 7\nkey F3\nkey v\nkey m\nline 25\nkey s\nline\n"
          "snapshot text config.txt\nkey F10\nkey Alt-F10\n");
    std::string saved = r.file("glyphx.dat");
    ASSERT_EQ(saved.size(), 210u);
    EXPECT_EQ(saved.substr(0, 2), std::string("\x19\0", 2));
    EXPECT_EQ(saved.substr(2, 12), std::string("capture.dat\0", 12));
    EXPECT_EQ(saved.substr(103, 12), std::string("None       \0", 12));
    EXPECT_EQ(saved.substr(203), std::string("\0\x07\0\0\0\x01\0", 7));
    // The menu was drawn again after the save, with the speed and the name.
    std::string config = r.file("config.txt");
    EXPECT_EQ(row(config, 5).substr(23, 11), "glyphx.dat ");
    EXPECT_EQ(row(config, 5).substr(59, 7), "25 MHz>");

    // The next run starts with those settings.
    r.run("snapshot text menu.txt\nkey v\nsnapshot text config.txt\nkey F10\nkey Alt-F10\n");
    std::string menu = r.file("menu.txt");
    EXPECT_EQ(row(menu, 3).substr(31, 7), "ATASCII");
    EXPECT_EQ(row(menu, 6).substr(61, 6), "7 msec");
    EXPECT_EQ(row(menu, 7).substr(33, 3), "OFF");
    EXPECT_EQ(row(menu, 24).substr(66, 7), "ATASCII");
    EXPECT_EQ(row(r.file("config.txt"), 5).substr(59, 7), "25 MHz>");
}

TEST(AtasciiLoopSettings, AFileNamedAtThePromptIsLoadedFromTheMenu) {
    E2eRun r;
    std::string file(210, '\0');
    file[0] = 33;
    std::string capture = "mine.cap", dump = "film.dmp";
    file.replace(2, capture.size(), capture);
    file.replace(103, dump.size(), dump);
    file[204] = 2;
    file[206] = 1;
    file[208] = 1;
    write_file(r.dir.file("other.cfg"), file);
    r.run("key v\nkey l\nline other.cfg\nsnapshot text config.txt\nkey F10\n"
          "snapshot text menu.txt\nkey Alt-F10\n");
    std::string config = r.file("config.txt");
    EXPECT_EQ(row(config, 5).substr(23, 11), "other.cfg  ");
    EXPECT_EQ(row(config, 6).substr(63, 11), "other.cfg  ");
    EXPECT_EQ(row(config, 5).substr(59, 7), "33 MHz>");
    EXPECT_EQ(row(config, 24).substr(66, 7), "ATASCII"); // the title line shows the mode at once
    std::string menu = r.file("menu.txt");
    EXPECT_EQ(row(menu, 3).substr(63, 11), "mine.cap   ");
    EXPECT_EQ(row(menu, 4).substr(20, 11), "film.dmp   ");
    EXPECT_EQ(row(menu, 6).substr(61, 6), "2 msec");
}
} // namespace
