// The key reader: character bytes, the scan-code table and its end entry, and wait_key.
#include "pc/keyboard_bios.h"
#include "shell/key_reader.h"
#include "support/test_pc.h"
#include <gtest/gtest.h>

namespace {
// Checks how queued keystrokes become key codes. An ordinary character comes back as its own
// value, other keys are translated by scan code, and an empty queue gives KEY_NONE. Most tests
// queue a key by name on a fresh machine and read it once, and the last one shows that wait_key
// takes exactly one key.
TEST(KeyReader, NoKeyGivesMinusOneAndConsumesNothing) {
    TestMachine m;
    EXPECT_EQ(read_key(m.g), KEY_NONE);
    keyboard_push(m.pc, 'x', 45);
    EXPECT_EQ(read_key(m.g), 'x');
    EXPECT_EQ(read_key(m.g), KEY_NONE);
}

TEST(KeyReader, KeysGiveTheirCodes) {
    struct Case {
        const char* key;
        KeyCode code;
    };
    // Codes are not unique: Up and Ctrl-F1 both give 240, Left and Ctrl-F4 both 243. 255 is shared
    // by many keys, such as Alt-8 and Shift-Tab. Alt-2 gives 0, which is a key and not the -1 of
    // an empty queue.
    const Case cases[] = {
        {"Enter", 13},
        {"Backspace", 8},
        {"Tab", 9},
        {"Esc", 27},
        {"Ctrl-A", 1},
        {"200:0", 200},
        {"Alt-2", 0},
        {"Alt-8", 255},
        {"Alt-9", 255},
        {"Alt-0", 255},
        {"Shift-Tab", 255},
        {"Ctrl-2", 255},
        {"Ctrl-Break", 255},
        {"Alt-6", 255},
        {"Ctrl-F1", 240},
        {"Up", 240},
        {"Ctrl-F4", 243},
        {"Left", 243},
        {"Right", 242},
        {"Down", 241},
        {"Home", KEY_HOME},
        {"Ctrl-Home", KEY_CTRL_HOME},
        {"End", KEY_END},
        {"PgUp", KEY_PGUP},
        {"PgDn", KEY_PGDN},
        {"Ctrl-PgUp", KEY_CTRL_PGUP},
        {"Ctrl-PgDn", KEY_CTRL_PGDN},
        {"Ctrl-Left", KEY_CTRL_LEFT},
        {"Ctrl-Right", KEY_CTRL_RIGHT},
        {"Ctrl-End", KEY_CTRL_END},
        {"Alt-A", 1},
        {"Alt-G", 253},
        {"Alt-H", 126},
        {"Alt-I", 127},
        {"Alt-M", 155},
        {"Alt-Q", 17},
        {"Alt-Z", 26},
        {"Alt-1", 123},
        {"Alt-3", 96},
        {"Alt-4", 156},
        {"Alt-5", 157},
        {"Alt-7", 254},
        {"Ins", 206},
        {"Del", 207},
        {"F1", 210},
        {"F10", 219},
        {"Alt-F1", 220},
        {"Alt-F10", 229},
        {"Shift-F1", 230},
        {"Shift-F10", 239},
        {"Ctrl-F10", 249},
        {"0:200", 255},
    };
    for (const Case& c : cases) {
        TestMachine m;
        m.keys({c.key});
        EXPECT_EQ(read_key(m.g), c.code) << c.key;
    }
    // The menus act on a code's low byte, so Home counts as the letter E there.
    EXPECT_EQ(uint8_t(KEY_HOME), 'E');
}

TEST(KeyReader, EveryAltLetterGivesItsControlCodeBarFour) {
    for (char c = 'A'; c <= 'Z'; ++c) {
        // These four have codes of their own in the table above, for example 253 for Alt-G; the
        // rest follow the formula, as Q with 17.
        if (c == 'G' || c == 'H' || c == 'I' || c == 'M') continue;
        TestMachine m;
        std::string name = std::string("Alt-") + c;
        m.keys({name.c_str()});
        EXPECT_EQ(read_key(m.g), c - 'A' + 1) << name;
    }
}

TEST(KeyReader, WaitKeyReturnsOnAnyKeyAndDiscardsIt) {
    TestMachine m;
    // Alt-8 reads as 255, yet it counts as a key press and ends the wait; q must still be in the
    // queue afterwards.
    m.keys({"Alt-8", "q"});
    wait_key(m.g);
    EXPECT_EQ(read_key(m.g), 'q');
}
} // namespace
