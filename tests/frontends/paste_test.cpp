// Pastes type only characters: the paste path over the real PC, and the real glyphex binary
// driven by headless paste commands.
#include "e2e/atascii_e2e.h"
#include "frontends/common/paste.h"
#include "pc/keyboard_bios.h"
#include "pc/video_bios.h"
#include "shell/key_reader.h"
#include <algorithm>
#include <fstream>
#include <gtest/gtest.h>

namespace {
// The keys that are commands of the menus and loops, as the program reads them: every one
// of their codes is one a paste drops, and a character of that code typed by hand (Alt and
// the keypad) stays that command.
TEST(Paste, DropsEveryCodeThatACommandKeyGives) {
    const char* commands[] = {"F2", "F3",  "F4",     "F5",     "F6",     "F7",     "F8",
                              "F9", "F10", "Alt-F4", "Alt-F5", "Alt-F6", "Alt-F9", "Alt-F10"};
    for (const char* name : commands) {
        TestMachine m;
        m.keys({name});
        KeyCode code = read_key(m.g);
        ASSERT_GE(code, 0) << name;
        EXPECT_TRUE(paste_drops(PcKey{uint8_t(code), 0})) << name << " gives " << code;
        // Typed with Alt and the keypad, the same code is the same command.
        m.fe.keys.push_back(PcKey{uint8_t(code), 0});
        EXPECT_EQ(read_key(m.g), code) << name;
    }
    // Ordinary characters, the line end and the graphics beside the command codes stay.
    for (uint8_t ch : {uint8_t('a'), uint8_t(13), uint8_t(210), uint8_t(220), uint8_t(226),
                       uint8_t(230), uint8_t(255)})
        EXPECT_FALSE(paste_drops(PcKey{ch, 0})) << int(ch);
}

struct NoticeFrontend : KeyQueueFrontend {
    std::vector<std::string> notices;
    void notice(Pc&, const std::string& text) override { notices.push_back(text); }
};

TEST(Paste, FillsTheBufferLeavingRoomForATypedKeyAndEndsWhenTheModeChanges) {
    NoticeFrontend fe;
    Pc pc;
    pc.frontend = &fe;
    keyboard_set_use(pc, KeyboardUse::Text);
    Paste paste;
    std::vector<PcKey> keys = paste_keys_for_text(std::string(40, 'q'));
    paste.add(pc, keys);
    EXPECT_EQ(pc.keyboard.count, KEYBOARD_BUFFER_KEYS - 1);
    EXPECT_TRUE(paste.active());
    bios_take_key(pc);
    paste.feed(pc);
    EXPECT_EQ(pc.keyboard.count, KEYBOARD_BUFFER_KEYS - 1);
    bios_set_mode(pc, 4);
    bios_take_key(pc);
    paste.feed(pc);
    EXPECT_FALSE(paste.active());
    EXPECT_EQ(pc.keyboard.count, KEYBOARD_BUFFER_KEYS - 2);
    ASSERT_EQ(fe.notices.size(), 1u);
    EXPECT_NE(fe.notices[0].find("the video mode changed"), std::string::npos) << fe.notices[0];
}

TEST(Paste, TextBecomesCharactersLineEndsAndTabs) {
    std::size_t skipped = 0;
    std::vector<PcKey> keys =
        paste_keys_for_text("a\r\nb\nc\rd\te\x1b\x7f\xe2\x96\x88\xff", &skipped);
    std::vector<std::pair<int, int>> got;
    for (const PcKey& k : keys) got.emplace_back(k.ch, k.scan);
    EXPECT_EQ(got, (std::vector<std::pair<int, int>>{{'a', 30},
                                                     {13, 28},
                                                     {'b', 48},
                                                     {13, 28},
                                                     {'c', 46},
                                                     {13, 28},
                                                     {'d', 32},
                                                     {9, 15},
                                                     {'e', 18},
                                                     {219, 0}}));
    EXPECT_EQ(skipped, 3u); // Esc, DEL and the byte that is no UTF-8
}

// The characters whose code page 437 byte is the code of a command, pasted into the ATASCII
// loop between letters: none of them acts, the letters are typed, one notice counts them.
TEST(PasteRun, CommandCodesInAPasteAreDroppedInTheAtasciiLoop) {
    E2eRun r;
    // █ F10, ß Alt-F6, α Alt-F5, ▀ Alt-F4, ╒ F4.
    r.run(std::string(ENTER_ATASCII) +
          "type HI\npaste A█Bß C╒Dα▀E\\n\nidle 5\n"
          "snapshot vram v.bin\nsnapshot info i.txt\nkey F10 Alt-F10\n");
    std::vector<std::string> rows = atascii_rows(r.file("v.bin"));
    ASSERT_EQ(rows.size(), 25u);
    EXPECT_EQ(rows[0], row_of("HIAB CDE"));
    EXPECT_EQ(info_of(r.file("i.txt"))["mode"], "4");
    EXPECT_FALSE(std::ifstream(r.dir.file("capture.dat")).good()) << "a capture was started";
    EXPECT_FALSE(std::ifstream(r.dir.file("screen.dat ")).good()) << "a screen was saved";
    EXPECT_FALSE(std::ifstream(r.dir.file("screen.dat")).good()) << "a screen was saved";
    EXPECT_NE(r.result.err.find("paste: 5 characters were not typed"), std::string::npos)
        << r.result.err;
}

// What the keyboard is read for decides what a paste types: nothing into a menu, a prompt's
// characters but never its Enter, text as it stands; and pasted keys still in the buffer when
// the program leaves the text go with it, while keys typed by hand stay.
TEST(Paste, TypesOnlyWhatTheKeyboardIsReadFor) {
    struct Case {
        KeyboardUse use;
        const char* text;
        int typed;          // keys in the buffer afterwards
        const char* notice; // part of the one notice, or "" for none
    };
    const Case cases[] = {
        {KeyboardUse::Commands, "fid > x.txt\n", 0, "12 more left out: a menu takes keys typed"},
        {KeyboardUse::Line, "id > x.txt\nrm y\n", 10, "6 more left out: a prompt's answer ends"},
        {KeyboardUse::Text, "ab\ncd", 5, ""},
    };
    for (const Case& c : cases) {
        NoticeFrontend fe;
        Pc pc;
        pc.frontend = &fe;
        keyboard_set_use(pc, c.use);
        Paste paste;
        paste.add(pc, paste_keys_for_text(c.text));
        EXPECT_FALSE(paste.active()) << c.text;
        EXPECT_EQ(pc.keyboard.count, c.typed) << c.text;
        for (int i = 0; c.use == KeyboardUse::Line && i < pc.keyboard.count; ++i)
            EXPECT_NE(pc.keyboard.chars[(pc.keyboard.head + i) % KEYBOARD_BUFFER_KEYS], '\r')
                << c.text;
        if (*c.notice) {
            ASSERT_EQ(fe.notices.size(), 1u) << c.text;
            EXPECT_NE(fe.notices[0].find(c.notice), std::string::npos) << fe.notices[0];
        } else {
            EXPECT_TRUE(fe.notices.empty()) << c.text;
        }
    }

    Pc pc;
    keyboard_set_use(pc, KeyboardUse::Text);
    keyboard_push_pasted(pc, 'p', 0x19);
    keyboard_push(pc, 'h', 0x23);
    keyboard_push_pasted(pc, 'q', 0x10);
    keyboard_set_use(pc, KeyboardUse::Commands);
    ASSERT_EQ(pc.keyboard.count, 1);
    EXPECT_EQ(bios_take_key(pc).ch, 'h');
}

// A paste into the main menu chooses nothing: "f" would open the DOS command and the line end
// run it. Into a prompt it types the answer up to its first line end, which the user's own
// Enter then sends; into the DOS command's prompt it never runs the command.
TEST(PasteRun, APasteNeverDrivesTheMenuOrAnswersAPrompt) {
    E2eRun r;
    r.run("paste fid > x.txt\\n\nidle 5\nsnapshot text menu.txt\n"
          "key c\npaste cap.dat\\nzzz\nidle 5\nkey Enter\nline 0\nsnapshot text named.txt\n"
          "key f\npaste id > x.txt\\n\nidle 5\nsnapshot text dos.txt\n"
          "key Esc\nline true\nkey Enter\nkey F10\nsnapshot info i.txt\nkey F10 Alt-F10\n");
    EXPECT_FALSE(std::ifstream(r.dir.file("x.txt")).good()) << "the pasted command ran";
    EXPECT_NE(r.file("menu.txt").find(" Select->"), std::string::npos) << r.file("menu.txt");
    EXPECT_EQ(r.file("menu.txt").find("DOS Command"), std::string::npos) << r.file("menu.txt");
    EXPECT_NE(r.file("named.txt").find("Capture File <cap.dat"), std::string::npos)
        << r.file("named.txt");
    EXPECT_NE(r.file("dos.txt").find("DOS Command: id > x.txt"), std::string::npos)
        << r.file("dos.txt");
    EXPECT_EQ(info_of(r.file("i.txt"))["mode"], "2"); // F10 typed by hand still works
    EXPECT_NE(r.result.err.find("a menu takes keys typed by hand only"), std::string::npos)
        << r.result.err;
    EXPECT_NE(r.result.err.find("4 more left out: a prompt's answer ends with Enter typed by hand"),
              std::string::npos)
        << r.result.err;
}

// A key typed during a paste ends it: the menu that F10 brings back gets none of the rest
// (each 'a' there would toggle the mode).
TEST(PasteRun, ATypedKeyEndsThePasteAndTheRestIsLeftOut) {
    E2eRun r;
    r.run(std::string(ENTER_ATASCII) + "paste " + std::string(200, 'a') +
          "\nkey F10\nidle 20\nsnapshot text t.txt\nkey F10\nsnapshot vram v.bin\n"
          "key F10 Alt-F10\n");
    EXPECT_NE(r.file("t.txt").find("Toggle ASCII/ATASCII <ATASCII>"), std::string::npos)
        << r.file("t.txt");
    std::vector<std::string> rows = atascii_rows(r.file("v.bin"));
    ASSERT_EQ(rows.size(), 25u);
    std::size_t typed = rows[0].find_first_not_of('a');
    EXPECT_GT(typed, 0u);
    EXPECT_LT(typed, 2u * KEYBOARD_BUFFER_KEYS);
    EXPECT_NE(r.result.err.find("left out: a key was typed"), std::string::npos) << r.result.err;
}

// A long paste is typed whole, at the pace the program takes the keys.
TEST(PasteRun, ALongPasteIsTypedWhole) {
    E2eRun r;
    std::string text;
    for (int i = 0; i < 300; ++i) text += char('a' + i % 26);
    r.run("key a\nkey c\nline cap.dat\nline 0\nkey F10 Alt-F6\npaste " + text +
          "\nidle 1\nkey Alt-F6 F10 Alt-F10\n");
    EXPECT_EQ(r.file("cap.dat"), text);
    EXPECT_EQ(r.result.err.find("paste:"), std::string::npos) << r.result.err;
}
} // namespace
