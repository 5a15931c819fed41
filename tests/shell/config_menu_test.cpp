// The configuration menu as a user meets it: its screen, the speed prompt, the file-name
// prompt, load and save from it, and the keys it does not know.
#include "display/text_console.h"
#include "pc/dos.h"
#include "shell/config.h"
#include "shell/main_menu.h"
#include "support/in_temp_folder.h"
#include <cstring>
#include <filesystem>
#include <gtest/gtest.h>

namespace {
// Drives the configuration menu by queued keys and checks the screen, the settings and the files
// it leaves. A run ends either because F10 made the menu return, giving true, or because the keys
// ran out, giving false; tests use the second way to stop with a prompt still showing. Settings
// stay in the machine between runs, so a test can run the menu again and see it drawn from the
// changed values. Where a clean start matters, a local TestMachine is used instead of the
// fixture's.
struct ConfigMenu : MachineInTempFolder {
    // Run the menu with the queued keys; the run ends when they run out (or at F10).
    bool run() {
        return m.run([](Glyphex& g) { config_menu(g); });
    }
    std::string at(int row, int col, std::size_t n) const { return m.row_text(row).substr(col, n); }
};

// Builds a whole 210-byte file from NULs, so the separators, the delay and the rest of each name
// field are already right. Only speed, capture name and mode vary; the graphics cursor is on. The
// capture name is copied without its NUL and relies on the zeros behind it, so it must stay
// shorter than its 100-byte field.
std::string config_file(int cpu, const char* capture, int mode) {
    std::string f(210, '\0');
    f[0] = char(cpu);
    std::memcpy(&f[2], capture, std::strlen(capture));
    std::memcpy(&f[103], "None       ", 11);
    f[206] = 1;
    f[208] = char(mode);
    return f;
}

TEST_F(ConfigMenu, DrawsItsEntriesAndFieldsInPlace) {
    // With no key queued the menu draws itself and the run stops at its first wait, hence false.
    EXPECT_FALSE(run());
    EXPECT_EQ(m.pc.video.color_select & 0x0F, 5); // the main menu's colours: magenta border
    EXPECT_EQ(m.row_text(0), std::string(80, ' '));
    EXPECT_EQ(at(1, 0, 61), "            -------------- Configuration Menu ---------------");
    for (int row : {2, 3, 4}) EXPECT_EQ(m.row_text(row), std::string(80, ' ')) << row;
    EXPECT_EQ(at(5, 0, 70),
              " L      Load Cfg file <glyphx.dat >     M       CPU speed <10 MHz>    ");
    EXPECT_EQ(at(6, 0, 76), std::string(40, ' ') + "S       Save Cfg file <glyphx.dat > ");
    EXPECT_EQ(at(7, 0, 58), std::string(40, ' ') + "F10     Main Menu ");
    EXPECT_EQ(m.row_text(21), std::string(80, ' '));
    EXPECT_EQ(at(22, 0, 11), " Select->  ");
    EXPECT_EQ(m.pc.video.cursor_row[0], 22);
    // Column 10 is one past the blank that follows the arrow; the main menu's prompt leaves the
    // cursor at column 9.
    EXPECT_EQ(m.pc.video.cursor_col[0], 10);
    EXPECT_EQ(at(24, 0, 13), "GLYPHEX Menu ");
    EXPECT_EQ(at(24, 66, 7), "ASCII  ");
    for (int c = 0; c < 80; ++c) ASSERT_EQ(m.attr_at(24, c), 0x70) << c;
}

TEST_F(ConfigMenu, ALongNameShowsItsFirstElevenCharactersInBothFields) {
    std::strcpy(m.g.settings.config_name, "averyverylongname.cfg");
    run();
    EXPECT_EQ(at(5, 22, 13), "<averyverylo>");
    EXPECT_EQ(at(6, 62, 13), "<averyverylo>");
    // The second run draws over the long name, so the nine padding blanks are what remove its
    // tail.
    std::strcpy(m.g.settings.config_name, "ab");
    run();
    EXPECT_EQ(at(5, 22, 13), "<ab         >");
}

// The number is read from the front and ends at the first character that does not fit: "12 x"
// gives 12, and "abc" gives 0. -1 wraps to 65535 in 16 bits. An empty answer sets the speed to 0
// and does not keep the old one, unlike the file-name prompt.
TEST_F(ConfigMenu, TheSpeedPromptTakesTheNumberRule) {
    struct Case {
        const char* answer;
        uint16_t mhz;
        const char* shown;
    };
    const Case cases[] = {
        {"abc", 0, "0 MHz>   "},  {"12 x", 12, "12 MHz>   "}, {"-1", 65535, "65535 MHz>   "},
        {"  +8", 8, "8 MHz>   "}, {"", 0, "0 MHz>   "},
    };
    for (const Case& c : cases) {
        TestMachine t;
        t.keys({"m"});
        t.type(std::string(c.answer) + "\n");
        t.run([](Glyphex& g) { config_menu(g); });
        EXPECT_EQ(t.g.settings.cpu_mhz, c.mhz) << c.answer;
        EXPECT_EQ(t.row_text(5).substr(59, std::strlen(c.shown)), c.shown) << c.answer;
    }
}

TEST_F(ConfigMenu, TheSpeedPromptAndItsRoomOfNineCharacters) {
    m.keys({"m"});
    m.type("1234567890"); // the run ends with the prompt showing, before Enter
    run();
    EXPECT_EQ(at(22, 0, 35), " Processor Speed in MHz: 123456789 ");
    EXPECT_EQ(m.pc.beeps, 1u); // the tenth character is refused
    TestMachine t;
    t.keys({"m"});
    t.type("1234567890\n");
    t.run([](Glyphex& g) { config_menu(g); });
    // Nine digits are kept, and the value is cut to 16 bits: 123456789 - 1883 * 65536 = 52501.
    EXPECT_EQ(t.g.settings.cpu_mhz, uint16_t(123456789 % 65536));
}

TEST_F(ConfigMenu, EnterAloneAtTheFileNamePromptKeepsTheName) {
    // Without an Enter the run stops inside the prompt, which shows the current name in angle
    // brackets.
    m.keys({"l"});
    run();
    EXPECT_EQ(at(22, 0, 38), " Configuration filename? <glyphx.dat> ");
    write_file(dir.file("glyphx.dat"), config_file(20, "kept.cap", 1));
    TestMachine t;
    // The empty answer leaves config_name as it was, and that name is then opened for the load.
    t.keys({"l", "Enter"});
    t.run([](Glyphex& g) { config_menu(g); });
    EXPECT_STREQ(t.g.settings.config_name, "glyphx.dat");
    EXPECT_EQ(t.g.settings.cpu_mhz, 20);
    EXPECT_STREQ(t.g.settings.capture_name, "kept.cap");
    // The menu is drawn again: the new speed and the mode label show at once.
    EXPECT_EQ(t.row_text(5).substr(59, 7), "20 MHz>");
    EXPECT_EQ(t.row_text(24).substr(66, 7), "ATASCII");
}

// The answer becomes the new config_name, shown in both the load and the save field, while the two
// settings that the file does not store keep their values.
TEST_F(ConfigMenu, LoadFromANamedFileKeepsTranslationAndScreenName) {
    write_file(dir.file("other.cfg"), config_file(16, "other.cap", 0));
    m.g.settings.translation = TRANSLATION_NONE;
    std::strcpy(m.g.settings.screen_name, "pic.scr");
    m.keys({"L"});
    m.type("other.cfg\n");
    run();
    EXPECT_STREQ(m.g.settings.config_name, "other.cfg");
    EXPECT_EQ(m.g.settings.cpu_mhz, 16);
    EXPECT_STREQ(m.g.settings.capture_name, "other.cap");
    EXPECT_EQ(m.g.settings.translation, TRANSLATION_NONE);
    EXPECT_STREQ(m.g.settings.screen_name, "pic.scr");
    EXPECT_EQ(at(5, 22, 13), "<other.cfg  >");
    EXPECT_EQ(at(6, 62, 13), "<other.cfg  >");
}

TEST_F(ConfigMenu, SaveToANamedFile) {
    m.g.settings.cpu_mhz = 8;
    m.keys({"S"});
    m.type("saved.cfg\n");
    run();
    std::string bytes = read_file(dir.file("saved.cfg"));
    ASSERT_EQ(bytes.size(), 210u);
    EXPECT_EQ(bytes[0], 8);
    EXPECT_STREQ(m.g.settings.config_name, "saved.cfg");
}

TEST_F(ConfigMenu, AFileThatCannotBeOpenedIsSaidAndNothingChanges) {
    // ask_config_file is called directly here because the menu's redraw would wipe the message
    // before it could be read from row 23.
    TestMachine t;
    t.type("missing.cfg\n");
    FILE* f = nullptr;
    t.run([&f](Glyphex& g) { f = ask_config_file(g, "rb"); });
    EXPECT_EQ(f, nullptr);
    EXPECT_EQ(t.row_text(23).substr(0, 33), "Could not open configuration file");
    // The name is taken over before the open is tried, so it stays changed even when the open
    // fails.
    EXPECT_STREQ(t.g.settings.config_name, "missing.cfg");

    // From the menu: a load changes no setting, a save to a folder writes nothing; the menu is
    // drawn again, which clears the message.
    std::filesystem::create_directory(dir.file("folder"));
    m.keys({"l"});
    m.type("missing.cfg\n");
    m.keys({"s"});
    m.type("folder\n");
    run();
    const Settings initial;
    EXPECT_EQ(m.g.settings.cpu_mhz, initial.cpu_mhz);
    EXPECT_STREQ(m.g.settings.capture_name, initial.capture_name);
    EXPECT_TRUE(std::filesystem::is_directory(dir.file("folder")));
    // The last name typed is the one shown, although nothing was saved under it.
    EXPECT_EQ(at(5, 22, 13), "<folder     >");
    for (int row = 8; row < 21; ++row) EXPECT_EQ(m.row_text(row), std::string(80, ' ')) << row;
}

TEST_F(ConfigMenu, LowerCaseLettersAndKeysWithThoseLowBytesAct) {
    write_file(dir.file("glyphx.dat"), config_file(40, "end.cap", 0));
    // The load has to come before the speed: the file holds 40, which would otherwise overwrite
    // the 77 typed below.
    m.keys({"End", "Enter"}); // End is 0x804C: its low byte is L
    m.keys({"Ctrl-End"});     // 0x804D: M
    m.type("77\n");
    run();
    EXPECT_STREQ(m.g.settings.capture_name, "end.cap");
    EXPECT_EQ(m.g.settings.cpu_mhz, 77);
    m.keys({"s", "Enter"});
    run();
    // A load, a typed speed and a save in turn: the 77 replaces the 40 first written at offset 0.
    EXPECT_EQ(uint8_t(read_file(dir.file("glyphx.dat"))[0]), 77);
}

TEST_F(ConfigMenu, OtherKeysOnlyRingTheBell) {
    run();
    std::string before;
    for (int r = 0; r < 25; ++r) before += m.row_text(r);
    // Five keys, five beeps. Alt-F10 is among them: it leaves the main menu but has no meaning
    // here, so the run still ends by running out of keys.
    m.keys({"Esc", "q", "F1", "Enter", "Alt-F10"});
    EXPECT_FALSE(run());
    EXPECT_EQ(m.pc.beeps, 5u);
    std::string after;
    for (int r = 0; r < 25; ++r) after += m.row_text(r);
    EXPECT_EQ(after, before);
}

TEST_F(ConfigMenu, F10ReturnsAndTheMainMenuDrawsItsScreenAgain) {
    m.keys({"F10"});
    EXPECT_TRUE(run());
    TestMachine t;
    // F10 is read by the configuration menu that v opened, so it returns to the main menu and does
    // not act as that menu's own F10.
    t.keys({"v", "F10"});
    t.run([](Glyphex& g) { main_menu(g); });
    EXPECT_EQ(t.row_text(1).substr(16, 27), "--  GLYPHEX Version 0.0A --");
    EXPECT_EQ(t.row_text(14).substr(0, 9), " Select->");
}
} // namespace
