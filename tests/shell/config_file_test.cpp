// The configuration file byte for byte: what a save writes, what a load takes, files that are
// too short or too long, and the load of the default file at start-up.
#include "pc/dos.h"
#include "shell/config.h"
#include "shell/main_menu.h"
#include "shell/startup.h"
#include "support/in_temp_folder.h"
#include <cstring>
#include <filesystem>
#include <gtest/gtest.h>

namespace {
// Pins down the 210-byte configuration file from both sides: settings are saved and the bytes
// compared, or hand-built bytes are loaded and the settings compared. The fixture's load goes
// through the default file on disk, while the short-file test hands read_config a stream of its
// own. full_file supplies the reference bytes, which tests cut, lengthen or alter at fixed
// offsets. Machines made inside a test use the same folder as the fixture's, so one can load what
// another saved.
struct ConfigFile : MachineInTempFolder {
    void save(Glyphex& g, const char* name = "glyphx.dat") {
        // The stream is handed to write_config and no pointer to it is kept; tests read the file
        // back straight after, so the bytes must be on disk when this returns.
        write_config(g, dos_fopen(g.pc, name, "wb"));
    }
    // Load the bytes as the default file at start-up does.
    void load(Glyphex& g, const std::string& bytes) {
        write_file(dir.file("glyphx.dat"), bytes);
        load_default_config(g);
    }
    // Joins the 25 rows so that a message is found whichever row it was printed on; the line break
    // after each row keeps a match from running across two of them.
    std::string screen_text() const {
        std::string s;
        for (int r = 0; r < 25; ++r) s += m.row_text(r) + "\n";
        return s;
    }
};

std::string name_field(const char* name) {
    std::string s(name);
    // NULs fill the fixed width: loaded.cap becomes 10 characters and 90 NULs.
    s.resize(100, '\0');
    return s;
}

// A whole file whose every member differs from the initial settings.
std::string full_file() {
    // Offsets: speed 0, capture name 2 to 101, dump name 103 to 202, delay 204, graphics cursor
    // 206, mode 208. Bytes 1, 102, 203, 205, 207 and 209 are separators.
    std::string f;
    f += char(33);
    f += '\0';
    f += name_field("loaded.cap");
    f += '\0';
    f += name_field("loaded.dmp");
    f += '\0';
    f += char(9);
    f += '\0';
    f += char(0);
    f += '\0';
    f += char(1);
    f += '\0';
    return f;
}

TEST_F(ConfigFile, TheInitialSettingsSaveAsTheir210Bytes) {
    m.keys({"s", "Enter", "F10"}); // the menu's save, keeping the name glyphx.dat
    m.run([](Glyphex& g) { config_menu(g); });
    std::string expected;
    // The explicit length is needed because the literal holds a NUL, at which conversion from a
    // plain C string would stop.
    expected += std::string("\x0A\0", 2);
    expected += name_field("capture.dat");
    expected += '\0';
    expected += name_field("None       ");
    // Offsets 203 to 209: only 206, the graphics cursor, is set; delay and mode are 0.
    expected += std::string("\0\0\0\x01\0\0\0", 7);
    ASSERT_EQ(expected.size(), 210u);
    EXPECT_EQ(read_file(dir.file("glyphx.dat")), expected);
}

TEST_F(ConfigFile, NumbersAreStoredAsTheirLowEightBits) {
    // 300 - 256 = 44 and 1000 - 3 * 256 = 232 remain, and a load cannot bring the upper bits back.
    // Getting 232 again also shows that the byte is read as unsigned, not as -24.
    m.g.settings.cpu_mhz = 300;
    m.g.settings.dump_delay_ms = 1000;
    save(m.g);
    std::string bytes = read_file(dir.file("glyphx.dat"));
    ASSERT_EQ(bytes.size(), 210u);
    EXPECT_EQ(uint8_t(bytes[0]), 44);
    EXPECT_EQ(uint8_t(bytes[204]), 232);
    TestMachine fresh;
    load_default_config(fresh.g);
    EXPECT_EQ(fresh.g.settings.cpu_mhz, 44);
    EXPECT_EQ(fresh.g.settings.dump_delay_ms, 232);
}

TEST_F(ConfigFile, ALoadTakesEveryStoredMember) {
    load(m.g, full_file());
    const Settings& s = m.g.settings;
    EXPECT_EQ(s.cpu_mhz, 33);
    EXPECT_STREQ(s.capture_name, "loaded.cap");
    EXPECT_STREQ(s.dump_name, "loaded.dmp");
    EXPECT_EQ(s.dump_delay_ms, 9);
    EXPECT_EQ(s.graphics_cursor, 0);
    EXPECT_EQ(s.atascii_mode, 1);
    // A save writes back the same bytes.
    save(m.g, "again.dat");
    EXPECT_EQ(read_file(dir.file("again.dat")), full_file());
}

// These settings have no place in the 210 bytes, so a load must fill in single members and not
// reset the whole of Settings first.
TEST_F(ConfigFile, TranslationAndScreenNameSurviveALoad) {
    m.g.settings.translation = TRANSLATION_CRLF;
    std::strcpy(m.g.settings.screen_name, "mine.scr");
    std::strcpy(m.g.settings.config_name, "glyphx.dat");
    load(m.g, full_file());
    EXPECT_EQ(m.g.settings.translation, TRANSLATION_CRLF);
    EXPECT_STREQ(m.g.settings.screen_name, "mine.scr");
    EXPECT_STREQ(m.g.settings.config_name, "glyphx.dat");
}

TEST_F(ConfigFile, AModeByteOf2StaysAndTheMenuToggleMakesIt1) {
    std::string f = full_file();
    // The load keeps the mode byte unchecked. The toggle then turns 2 into 1, where a logical not
    // would give 0 and flipping the low bit would give 3.
    f[208] = 2;
    load(m.g, f);
    EXPECT_EQ(m.g.settings.atascii_mode, 2);
    m.keys({"a"});
    m.run([](Glyphex& g) { main_menu(g); });
    EXPECT_EQ(m.g.settings.atascii_mode, 1);
}

// A name counts only when its whole field is there: 101 bytes hold 99 of the capture name's 100,
// so the initial name stays, and byte 102 completes it. The last separator is not needed, as 209
// bytes set everything.
TEST_F(ConfigFile, AShortFileSetsOnlyTheMembersItHoldsInFull) {
    const Settings initial;
    struct Case {
        std::size_t length;
        bool cpu, capture, dump, numbers;
    };
    const Case cases[] = {
        {0, false, false, false, false},  {1, true, false, false, false},
        {101, true, false, false, false}, {102, true, true, false, false},
        {150, true, true, false, false},  {205, true, true, true, false},
        {209, true, true, true, true},
    };
    for (const Case& c : cases) {
        // A fresh machine for each length, so that a value loaded by an earlier case cannot pass
        // for this one's.
        TestMachine t;
        write_file(dir.file("short.dat"), full_file().substr(0, c.length));
        read_config(t.g, dos_fopen(t.pc, "short.dat", "rb"));
        const Settings& s = t.g.settings;
        SCOPED_TRACE(c.length);
        EXPECT_EQ(s.cpu_mhz, c.cpu ? 33 : initial.cpu_mhz);
        EXPECT_STREQ(s.capture_name, c.capture ? "loaded.cap" : initial.capture_name);
        EXPECT_STREQ(s.dump_name, c.dump ? "loaded.dmp" : initial.dump_name);
        // The delay sits at offset 204, so 205 bytes are enough for it although the numbers flag,
        // which covers cursor and mode, is still false.
        EXPECT_EQ(s.dump_delay_ms, c.length >= 205 ? 9 : initial.dump_delay_ms);
        EXPECT_EQ(s.graphics_cursor, c.numbers ? 0 : initial.graphics_cursor);
        EXPECT_EQ(s.atascii_mode, c.numbers ? 1 : initial.atascii_mode);
    }
}

TEST_F(ConfigFile, ANameFieldWithoutItsNulStillEndsInTheBuffer) {
    // Each name field is 100 x's with no NUL; the load must end the string itself, which leaves 99
    // characters.
    load(m.g, std::string(210, 'x'));
    EXPECT_EQ(std::strlen(m.g.settings.capture_name), 99u);
    EXPECT_EQ(std::strlen(m.g.settings.dump_name), 99u);
    EXPECT_EQ(m.g.settings.cpu_mhz, 'x');
    EXPECT_EQ(m.g.settings.atascii_mode, 'x');
}

TEST_F(ConfigFile, BytesBeyond210AreNotRead) {
    std::string f = full_file() + std::string(90, '\x7F');
    load(m.g, f);
    EXPECT_EQ(m.g.settings.atascii_mode, 1);
    EXPECT_STREQ(m.g.settings.dump_name, "loaded.dmp");
}

TEST_F(ConfigFile, SeparatorBytesAreNotLookedAt) {
    std::string f = full_file();
    for (std::size_t at : {1u, 102u, 203u, 205u, 207u, 209u}) f[at] = char(0xEE);
    load(m.g, f);
    EXPECT_EQ(m.g.settings.cpu_mhz, 33);
    EXPECT_STREQ(m.g.settings.capture_name, "loaded.cap");
    EXPECT_EQ(m.g.settings.atascii_mode, 1);
}

TEST_F(ConfigFile, AMissingDefaultFileIsSaidAndChangesNothing) {
    load_default_config(m.g);
    EXPECT_NE(screen_text().find("Default configuration file GLYPHX.DAT not found"),
              std::string::npos)
        << screen_text();
    const Settings initial;
    EXPECT_EQ(m.g.settings.cpu_mhz, initial.cpu_mhz);
    EXPECT_STREQ(m.g.settings.capture_name, initial.capture_name);
    EXPECT_EQ(m.g.settings.graphics_cursor, initial.graphics_cursor);
}

TEST_F(ConfigFile, AFolderNamedLikeTheDefaultFileCountsAsMissing) {
    // On Linux a folder can be opened for reading and fails only at the first read, so a
    // successful open alone does not prove that there is a file.
    std::filesystem::create_directory(dir.file("glyphx.dat"));
    load_default_config(m.g);
    EXPECT_NE(screen_text().find("Default configuration file GLYPHX.DAT not found"),
              std::string::npos);
}

TEST_F(ConfigFile, TheStartUpLoadsTheDefaultFileFirst) {
    write_file(dir.file("glyphx.dat"), full_file());
    // No keys are queued, so the run ends at the first menu. Toggling the mode there does not
    // rewrite row 24, so ATASCII on that row means the file was loaded before the screen was
    // drawn.
    m.run([](Glyphex& g) { glyphex_run(g); });
    EXPECT_EQ(m.g.settings.atascii_mode, 1);
    EXPECT_EQ(m.row_text(3).substr(63, 11), "loaded.cap ");
    EXPECT_EQ(m.row_text(4).substr(20, 11), "loaded.dmp ");
    EXPECT_EQ(m.row_text(7).substr(33, 3), "OFF");
    EXPECT_EQ(m.row_text(24).substr(66, 7), "ATASCII");
}
} // namespace
