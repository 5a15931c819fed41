// Key encoding and the sequence formatter: the bytes fed (seen in the capture file) and what
// the screen then shows.
#include "pc/dos.h"
#include "vt100/encode.h"
#include "vt100/vt_screen.h"
#include <gtest/gtest.h>

namespace {

// Encodes keys and formats sequences, checking the bytes that come out and their effect. On these
// screens encode_key, feed_number and feed_format send their output to the terminal's own parser,
// so one key both lands in the capture file and acts on the screen. Mode sequences are fed before
// capture() so that the file holds only the bytes under test.
const std::string ESC = "\x1b";

// A screen whose capture file records every byte fed from now on.
struct CapturedScreen : VtScreen {
    TempDir dir;
    // Call this after the set-up sequences. Recording needs both the open file and the flag.
    void capture() {
        g.run.capture = dos_fopen(pc, dir.file("cap.dat").c_str(), "ab");
        g.run.capture_on = 1;
    }
    std::string fed() {
        // The file is still open for writing, so its buffered bytes must be flushed before it is
        // read back by name.
        std::fflush(g.run.capture);
        return read_file(dir.file("cap.dat"));
    }
};

struct KeyCase {
    std::string modes; // fed before the key, not captured
    KeyCode key;
    std::string bytes;
};

TEST(EncodeKey, FeedsTheSequenceOfTheKeyInEachMode) {
    const std::string VT52 = ESC + "[?2l", APP_CURSOR = ESC + "[?1h", APP_KEYPAD = ESC + "=";
    // For the shifted function keys and F10, the application keypad final is the numeric byte plus
    // 0x40: '1' (0x31) becomes 'q' (0x71) and CR (0x0D) becomes 'M'. F1 to F4 ignore the keypad
    // mode but change with VT52. When VT52 mode and application cursor keys are both set, the one
    // set last decides the arrows.
    const KeyCase cases[] = {
        {"", KEY_UP, ESC + "[A"},
        {"", KEY_DOWN, ESC + "[B"},
        {"", KEY_RIGHT, ESC + "[C"},
        {"", KEY_LEFT, ESC + "[D"},
        {"", 200, ESC + "[H"},
        {APP_CURSOR, KEY_UP, ESC + "OA"},
        {APP_CURSOR, 200, ESC + "OH"},
        {VT52, KEY_UP, ESC + "A"},
        {VT52, KEY_LEFT, ESC + "D"},
        {VT52 + APP_CURSOR, KEY_UP, ESC + "OA"},
        {"", KEY_F1, ESC + "OP"},
        {"", KEY_F4, ESC + "OS"},
        {APP_KEYPAD, KEY_F2, ESC + "OQ"},
        {VT52, KEY_F1, ESC + "?P"},
        {VT52, KEY_F3, ESC + "?R"},
        {"", KEY_SHIFT_F1, "1"},
        {"", KeyCode(238), "9"},
        {"", KeyCode(239), "0"},
        {"", KeyCode(216), "-"},
        {"", KeyCode(217), ","},
        {"", KeyCode(218), "."},
        {"", KEY_F10, "\r"},
        {APP_KEYPAD, KEY_SHIFT_F1, ESC + "Oq"},
        {APP_KEYPAD, KeyCode(238), ESC + "Oy"},
        {APP_KEYPAD, KeyCode(239), ESC + "Op"},
        {APP_KEYPAD, KeyCode(216), ESC + "Om"},
        {APP_KEYPAD, KeyCode(217), ESC + "Ol"},
        {APP_KEYPAD, KeyCode(218), ESC + "On"},
        {APP_KEYPAD, KEY_F10, ESC + "OM"},
        {VT52 + APP_KEYPAD, KEY_SHIFT_F1, ESC + "?q"},
        {APP_KEYPAD + ESC + ">", KEY_SHIFT_F1, "1"},
        {"", KEY_DEL, "\xff"},
        {"", 8, "\b"},
        {"", 'a', "a"},
        {"", 27, ESC},
        {"", 13, "\r"},
        {"", KEY_HOME, "E"}, // the cursor-block keys arrive as their low byte
        {"", KEY_CTRL_LEFT, "N"},
        {APP_KEYPAD, KEY_DEL, "\xff"},
    };
    for (const KeyCase& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.modes) + " key " + std::to_string(c.key));
        CapturedScreen s;
        // A new screen for each case keeps modes from carrying over, and they are set here, before
        // recording starts.
        s.feed(ESC + "[10;10H" + c.modes);
        s.capture();
        encode_key(s.g, c.key);
        EXPECT_EQ(s.fed(), c.bytes);
    }
}

TEST(EncodeKey, TheSettingsBytesOfBackspaceAndDelete) {
    CapturedScreen s;
    // The two bytes are swapped from the usual pairing, so a key that ignored its setting would
    // show up.
    s.g.settings.backspace_byte = 127;
    s.g.settings.delete_byte = 8;
    s.capture();
    encode_key(s.g, 8);
    encode_key(s.g, KEY_DEL);
    EXPECT_EQ(s.fed(), "\x7f\b");
}

TEST(EncodeKey, WhatTheKeysDoOnTheScreen) {
    VtScreen s;
    s.feed(ESC + "[10;10H");
    encode_key(s.g, KEY_UP);
    EXPECT_EQ(s.cursor(), "8,9");
    s.feed(ESC + "[?2l");
    encode_key(s.g, KEY_UP); // ESC A in VT52 mode
    EXPECT_EQ(s.cursor(), "7,9");
    // The parser has no sequence for ESC O, so it ends there and both letters are shown from
    // column 9. F1 adds two more and leaves the cursor at column 13; the backspace then takes it
    // to 12, where Del's 0xFF replaces the P.
    s.feed(ESC + "<" + ESC + "[?1h");
    encode_key(s.g, KEY_UP); // ESC O A: O and A show
    EXPECT_EQ(s.line(7), "         OA");
    encode_key(s.g, KEY_F1);
    EXPECT_EQ(s.line(7), "         OAOP");
    encode_key(s.g, 8);
    EXPECT_EQ(s.cursor(), "7,12");
    encode_key(s.g, KEY_DEL);
    EXPECT_EQ(s.char_at(7, 12), 0xFF);
    for (char c : std::string("\x1b[2J")) encode_key(s.g, KeyCode(c)); // typed by hand
    EXPECT_EQ(s.line(7), "");
}

TEST(EncodeKey, EnterWithNewLineMode) {
    VtScreen s;
    s.feed("ab");
    // Enter sends a plain CR in both cases; it is the parser's new line mode that turns it into a
    // move to the next row.
    encode_key(s.g, 13);
    EXPECT_EQ(s.cursor(), "0,0");
    s.feed(ESC + "[20h");
    encode_key(s.g, 13);
    EXPECT_EQ(s.cursor(), "1,0");
}

TEST(FeedNumber, DigitsMostSignificantFirst) {
    struct Case {
        int16_t value;
        const char* digits;
    };
    // The sign is dropped and 0 still gives one digit. The magnitude of -32768 does not fit in an
    // int16_t, so the value must be widened before it is negated.
    const Case cases[] = {{127, "127"}, {1, "1"},  {10, "10"},       {32767, "32767"},
                          {0, "0"},     {-5, "5"}, {-32768, "32768"}};
    for (const Case& c : cases) {
        CapturedScreen s;
        s.capture();
        feed_number(s.g, c.value);
        EXPECT_EQ(s.fed(), c.digits) << c.value;
    }
}

TEST(FeedFormat, EscapesDirectivesAndArguments) {
    struct Case {
        const char* format;
        // This is a view of the braced values, not a copy. Their storage lives as long as the
        // cases array they initialise, so the cases must stay in a named array.
        std::initializer_list<int16_t> args;
        std::string bytes;
    };
    // Arguments are used up from left to right. 0x141 keeps its low byte, 0x41, which is A. An
    // unknown directive swallows its letter, so x%zy gives xy, and a lone backslash or percent
    // sign at the end feeds nothing.
    const Case cases[] = {
        {"\\e[%d;%dR", {12, 40}, ESC + "[12;40R"},
        {"\\e%c", {'A'}, ESC + "A"},
        {"%c", {0x141}, "A"}, // the low eight bits
        {"a\\qb", {}, "aqb"}, // a backslash before another character is dropped
        {"x%zy", {1}, "xy"},  // an unknown directive feeds nothing
        {"%d;%d", {7}, "7;"}, // no argument left: nothing
        {"end\\", {}, "end"},
        {"100%", {}, "100"},
    };
    for (const Case& c : cases) {
        CapturedScreen s;
        s.capture();
        feed_format(s.g, c.format, c.args);
        EXPECT_EQ(s.fed(), c.bytes) << c.format;
    }
}

} // namespace
