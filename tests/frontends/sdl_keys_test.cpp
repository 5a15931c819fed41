// The window's translation of host keys into PC keys, its layout, and the filter for a child's
// output: the parts of the window that need no display.
#ifdef GLYPHEX_HAVE_SDL
#include "frontends/sdl/keys.h"
#include "frontends/sdl/layout.h"
#include "frontends/sdl/pty_child.h"
#include <gtest/gtest.h>

namespace {
// Builds the key event that translate_key takes. SDL_Keysym{} zeroes the field not set here, so a
// result can depend only on the symbol, the scan code and the modifiers. Modifiers are KMOD bits
// and may be joined, as in KMOD_LALT | KMOD_LSHIFT.
SDL_Keysym keysym(SDL_Keycode sym, SDL_Scancode scan, uint16_t mod) {
    SDL_Keysym k{};
    k.sym = sym;
    k.scancode = scan;
    k.mod = mod;
    return k;
}

// One key press and the PC key it must give. A ch of 0 is a real result, not a missing one: F1 is
// 0 with scan 59, and Ctrl-Break is 0 with scan 0. That is why a press without a key needs -1.
struct KeyCase {
    const char* what;
    SDL_Keycode sym;
    // The key's place on the keyboard, held apart from sym because the two can disagree. In the
    // Alt-7 row for another layout sym is '&', yet the key must still give 126, which can only
    // come from the scan code.
    SDL_Scancode scan;
    uint16_t mod;
    int ch, pc_scan; // the pair of the PC keyboard table; -1 for no key
};

// Pairs as the PC keyboard BIOS reports them (function 00h).
const KeyCase KEY_CASES[] = {
    {"Ctrl-A", SDLK_a, SDL_SCANCODE_A, KMOD_LCTRL, 1, 30},
    {"Ctrl-Z", SDLK_z, SDL_SCANCODE_Z, KMOD_RCTRL, 26, 44},
    {"Alt-A", SDLK_a, SDL_SCANCODE_A, KMOD_LALT, 0, 30},
    {"Alt-M", SDLK_m, SDL_SCANCODE_M, KMOD_LALT, 0, 50},
    {"Alt-Shift-Q", SDLK_q, SDL_SCANCODE_Q, KMOD_LALT | KMOD_LSHIFT, 0, 16},
    {"Alt-1", SDLK_1, SDL_SCANCODE_1, KMOD_LALT, 0, 120},
    {"Alt-0", SDLK_0, SDL_SCANCODE_0, KMOD_LALT, 0, 129},
    {"Alt-7 on a layout whose key shows &", SDLK_AMPERSAND, SDL_SCANCODE_7, KMOD_LALT, 0, 126},
    {"Alt--", SDLK_MINUS, SDL_SCANCODE_MINUS, KMOD_LALT, 0, 130},
    {"Alt-=", SDLK_EQUALS, SDL_SCANCODE_EQUALS, KMOD_LALT, 0, 131},
    {"Ctrl-2", SDLK_2, SDL_SCANCODE_2, KMOD_LCTRL, 0, 3},
    {"Ctrl-6", SDLK_6, SDL_SCANCODE_6, KMOD_LCTRL, 30, 7},
    {"Ctrl--", SDLK_MINUS, SDL_SCANCODE_MINUS, KMOD_LCTRL, 31, 12},
    {"Ctrl-3 gives no key", SDLK_3, SDL_SCANCODE_3, KMOD_LCTRL, -1, 0},
    {"Ctrl-[", SDLK_LEFTBRACKET, SDL_SCANCODE_LEFTBRACKET, KMOD_LCTRL, 27, 26},
    {"Ctrl-]", SDLK_RIGHTBRACKET, SDL_SCANCODE_RIGHTBRACKET, KMOD_LCTRL, 29, 27},
    {"Ctrl-\\", SDLK_BACKSLASH, SDL_SCANCODE_BACKSLASH, KMOD_LCTRL, 28, 43},
    {"Ctrl-C", SDLK_c, SDL_SCANCODE_C, KMOD_LCTRL, 3, 46},
    {"Ctrl-Space", SDLK_SPACE, SDL_SCANCODE_SPACE, KMOD_LCTRL, 32, 57},
    {"Enter", SDLK_RETURN, SDL_SCANCODE_RETURN, KMOD_NONE, 13, 28},
    {"keypad Enter", SDLK_KP_ENTER, SDL_SCANCODE_KP_ENTER, KMOD_NONE, 13, 28},
    {"Ctrl-Enter", SDLK_RETURN, SDL_SCANCODE_RETURN, KMOD_LCTRL, 10, 28},
    {"Backspace", SDLK_BACKSPACE, SDL_SCANCODE_BACKSPACE, KMOD_NONE, 8, 14},
    {"Ctrl-Backspace", SDLK_BACKSPACE, SDL_SCANCODE_BACKSPACE, KMOD_LCTRL, 127, 14},
    {"Tab", SDLK_TAB, SDL_SCANCODE_TAB, KMOD_NONE, 9, 15},
    {"Shift-Tab", SDLK_TAB, SDL_SCANCODE_TAB, KMOD_LSHIFT, 0, 15},
    {"Esc", SDLK_ESCAPE, SDL_SCANCODE_ESCAPE, KMOD_NONE, 27, 1},
    {"F1", SDLK_F1, SDL_SCANCODE_F1, KMOD_NONE, 0, 59},
    {"F10", SDLK_F10, SDL_SCANCODE_F10, KMOD_NONE, 0, 68},
    {"Shift-F1", SDLK_F1, SDL_SCANCODE_F1, KMOD_LSHIFT, 0, 84},
    {"Ctrl-F5", SDLK_F5, SDL_SCANCODE_F5, KMOD_LCTRL, 0, 98},
    {"Alt-F9", SDLK_F9, SDL_SCANCODE_F9, KMOD_LALT, 0, 112},
    {"Alt-F10", SDLK_F10, SDL_SCANCODE_F10, KMOD_RALT, 0, 113},
    {"Home", SDLK_HOME, SDL_SCANCODE_HOME, KMOD_NONE, 0, 71},
    {"Up", SDLK_UP, SDL_SCANCODE_UP, KMOD_NONE, 0, 72},
    {"PgUp", SDLK_PAGEUP, SDL_SCANCODE_PAGEUP, KMOD_NONE, 0, 73},
    {"Left", SDLK_LEFT, SDL_SCANCODE_LEFT, KMOD_NONE, 0, 75},
    {"Right", SDLK_RIGHT, SDL_SCANCODE_RIGHT, KMOD_NONE, 0, 77},
    {"End", SDLK_END, SDL_SCANCODE_END, KMOD_NONE, 0, 79},
    {"Down", SDLK_DOWN, SDL_SCANCODE_DOWN, KMOD_NONE, 0, 80},
    {"PgDn", SDLK_PAGEDOWN, SDL_SCANCODE_PAGEDOWN, KMOD_NONE, 0, 81},
    {"Ins", SDLK_INSERT, SDL_SCANCODE_INSERT, KMOD_NONE, 0, 82},
    {"Del", SDLK_DELETE, SDL_SCANCODE_DELETE, KMOD_NONE, 0, 83},
    {"Ctrl-Left", SDLK_LEFT, SDL_SCANCODE_LEFT, KMOD_LCTRL, 0, 115},
    {"Ctrl-Right", SDLK_RIGHT, SDL_SCANCODE_RIGHT, KMOD_LCTRL, 0, 116},
    {"Ctrl-End", SDLK_END, SDL_SCANCODE_END, KMOD_LCTRL, 0, 117},
    {"Ctrl-PgDn", SDLK_PAGEDOWN, SDL_SCANCODE_PAGEDOWN, KMOD_LCTRL, 0, 118},
    {"Ctrl-Home", SDLK_HOME, SDL_SCANCODE_HOME, KMOD_LCTRL, 0, 119},
    {"Ctrl-PgUp", SDLK_PAGEUP, SDL_SCANCODE_PAGEUP, KMOD_LCTRL, 0, 132},
    {"Shift-Home gives Home", SDLK_HOME, SDL_SCANCODE_HOME, KMOD_LSHIFT, 0, 71},
    {"keypad 7 with Num Lock", SDLK_KP_7, SDL_SCANCODE_KP_7, KMOD_NUM, '7', 71},
    {"keypad . with Num Lock", SDLK_KP_PERIOD, SDL_SCANCODE_KP_PERIOD, KMOD_NUM, '.', 83},
    {"keypad 7 without Num Lock", SDLK_KP_7, SDL_SCANCODE_KP_7, KMOD_NONE, 0, 71},
    {"keypad 2 without Num Lock", SDLK_KP_2, SDL_SCANCODE_KP_2, KMOD_NONE, 0, 80},
    {"keypad /", SDLK_KP_DIVIDE, SDL_SCANCODE_KP_DIVIDE, KMOD_NONE, '/', 53},
    {"keypad *", SDLK_KP_MULTIPLY, SDL_SCANCODE_KP_MULTIPLY, KMOD_NUM, '*', 55},
    {"keypad -", SDLK_KP_MINUS, SDL_SCANCODE_KP_MINUS, KMOD_NONE, '-', 74},
    {"keypad +", SDLK_KP_PLUS, SDL_SCANCODE_KP_PLUS, KMOD_NONE, '+', 78},
    {"Ctrl-Break", SDLK_PAUSE, SDL_SCANCODE_PAUSE, KMOD_LCTRL, 0, 0},
};

// Runs the table with no host text (nullptr), so these pairs must follow from symbol, scan code
// and modifiers alone. Each row must also give no window command: Alt-F10, for one, goes to the
// program as a key and is not taken by the window.
TEST(SdlKeys, EveryPcKeyGivesItsBiosPair) {
    for (const KeyCase& c : KEY_CASES) {
        KeyPress p = translate_key(keysym(c.sym, c.scan, c.mod), nullptr);
        EXPECT_EQ(p.command, WindowCommand::None) << c.what;
        // Ctrl-3 is such a row. Its pc_scan is not looked at, and the loop must go on here because
        // there is no key to read below.
        if (c.ch < 0) {
            EXPECT_FALSE(p.key) << c.what;
            continue;
        }
        // Has to stop the test when the key is absent, since the next lines read through p.key. An
        // EXPECT would carry on and read an empty value.
        ASSERT_TRUE(p.key) << c.what;
        EXPECT_EQ(int(p.key->ch), c.ch) << c.what;
        EXPECT_EQ(int(p.key->scan), c.pc_scan) << c.what;
        EXPECT_TRUE(p.takes_text) << c.what; // whatever text the host adds is not typed again
    }
}

// For plain characters translate_key gives neither a key nor a claim on the text, so the character
// arrives once, through the host's text input. A key here as well would type it twice; takes_text
// set would lose it.
TEST(SdlKeys, PrintableKeysWithoutCtrlOrAltAreLeftToTheTextInput) {
    // Scan code and text stay the same for all four symbols, so what is tested is that the symbol
    // and the modifiers decide, even where the scan code belongs to another key.
    for (SDL_Keycode sym : {SDLK_a, SDLK_1, SDLK_SPACE, SDLK_SLASH}) {
        KeyPress p = translate_key(keysym(sym, SDL_SCANCODE_A, KMOD_NONE), "a");
        EXPECT_FALSE(p.key) << sym;
        EXPECT_FALSE(p.takes_text) << sym;
        p = translate_key(keysym(sym, SDL_SCANCODE_A, KMOD_LSHIFT), "A");
        EXPECT_FALSE(p.key) << sym;
    }
}

// Both presses are the same key with the same modifier, Right Alt. Only the text differs, "@"
// against "q", so translate_key has to compare the text with the key's own character to tell AltGr
// from Alt.
TEST(SdlKeys, AltGrCharactersAreTypedAsTextAndAltLettersAsAltKeys) {
    // AltGr-Q on a German keyboard gives '@': the text, not Alt-Q.
    KeyPress altgr = translate_key(keysym(SDLK_q, SDL_SCANCODE_Q, KMOD_RALT), "@");
    EXPECT_FALSE(altgr.key);
    EXPECT_FALSE(altgr.takes_text);
    // Right Alt that adds nothing to the character is Alt.
    KeyPress alt = translate_key(keysym(SDLK_q, SDL_SCANCODE_Q, KMOD_RALT), "q");
    // Checked before the reads of alt.key below. The pair must be 0 and 16, the one the table has
    // for Alt-Shift-Q.
    ASSERT_TRUE(alt.key);
    EXPECT_EQ(alt.key->ch, 0);
    EXPECT_EQ(alt.key->scan, 16);
    // The host still sends "q" as text for this press. Claiming it keeps a plain q from being
    // typed after Alt-Q.
    EXPECT_TRUE(alt.takes_text);
}

// A press the window keeps must give no PC key, or the program would act on it too. The modifier
// makes the difference: Shift-Ins pastes here, while Ins alone is the PC key 0, 82 in the table
// above.
TEST(SdlKeys, WindowCommandsAreNotPcKeys) {
    struct Case {
        SDL_Keycode sym;
        SDL_Scancode scan;
        uint16_t mod;
        WindowCommand command;
    };
    // Left and right modifiers count alike, and keypad 0 with Shift stands for Shift-Ins. The rows
    // with None, Alt-F12 and Ctrl-Shift-F11, are combinations that do nothing: they must not fall
    // back to the command of F12, F11 or Shift-F11, nor become a PC key.
    const Case cases[] = {
        {SDLK_RETURN, SDL_SCANCODE_RETURN, KMOD_LALT, WindowCommand::Fullscreen},
        {SDLK_KP_ENTER, SDL_SCANCODE_KP_ENTER, KMOD_RALT, WindowCommand::Fullscreen},
        {SDLK_PRINTSCREEN, SDL_SCANCODE_PRINTSCREEN, KMOD_LSHIFT, WindowCommand::PrintScreen},
        {SDLK_INSERT, SDL_SCANCODE_INSERT, KMOD_LSHIFT, WindowCommand::Paste},
        {SDLK_KP_0, SDL_SCANCODE_KP_0, KMOD_LSHIFT, WindowCommand::Paste},
        {SDLK_F12, SDL_SCANCODE_F12, KMOD_NONE, WindowCommand::HangUp},
        {SDLK_F12, SDL_SCANCODE_F12, KMOD_RSHIFT, WindowCommand::Reconnect},
        {SDLK_F12, SDL_SCANCODE_F12, KMOD_LCTRL, WindowCommand::Download},
        {SDLK_F12, SDL_SCANCODE_F12, KMOD_RCTRL | KMOD_LSHIFT, WindowCommand::Upload},
        {SDLK_F12, SDL_SCANCODE_F12, KMOD_LALT, WindowCommand::None},
        {SDLK_F11, SDL_SCANCODE_F11, KMOD_NONE, WindowCommand::Fit},
        {SDLK_F11, SDL_SCANCODE_F11, KMOD_LSHIFT, WindowCommand::Help},
        {SDLK_F11, SDL_SCANCODE_F11, KMOD_LSHIFT | KMOD_LCTRL, WindowCommand::None},
    };
    for (const Case& c : cases) {
        KeyPress p = translate_key(keysym(c.sym, c.scan, c.mod), nullptr);
        EXPECT_EQ(p.command, c.command) << c.sym;
        EXPECT_FALSE(p.key) << c.sym;
    }
}

// The second argument of keys_for_window_text tells a paste (true) from typed text (false). It
// decides what becomes of control characters: Tab gives 9, 15 in a paste and nothing in typed
// text.
TEST(SdlKeys, TextBecomesCodePage437Keys) {
    // Turns the keys into pairs of int, which compare as whole lists and are printed as numbers
    // when a check fails.
    auto pairs = [](const std::vector<PcKey>& keys) {
        std::vector<std::pair<int, int>> out;
        for (const PcKey& k : keys) out.emplace_back(k.ch, k.scan);
        return out;
    };
    // Letters with their US scan codes; é and ░ by their code page bytes with scan 0; the euro
    // sign, which the code page lacks, is not typed.
    EXPECT_EQ(
        pairs(keys_for_window_text("aZ!é€░", false)),
        (std::vector<std::pair<int, int>>{{'a', 30}, {'Z', 44}, {'!', 2}, {0x82, 0}, {0xB0, 0}}));
    // A paste types line ends (any of CR LF, LF, CR) as Enter and tabs as Tab.
    EXPECT_EQ(pairs(keys_for_window_text("x\r\ny\nz\r\t", true)),
              (std::vector<std::pair<int, int>>{
                  {'x', 45}, {13, 28}, {'y', 21}, {13, 28}, {'z', 44}, {13, 28}, {9, 15}}));
    // Typed text has no line ends; control characters in it are dropped.
    EXPECT_EQ(pairs(keys_for_window_text("a\tb", false)),
              (std::vector<std::pair<int, int>>{{'a', 30}, {'b', 48}}));
}

// One filter serves both halves of the test, because it must remember an unfinished character from
// one feed to the next.
TEST(SdlChildOutput, ShowsCodePage437AndDropsEscapeSequences) {
    ConsoleOutputFilter f;
    std::string out;
    // The colour sequence and the title vanish, the title together with the \x07 that ends it,
    // while the later \x07 on its own is kept and \x01 is dropped. The literal is split before "c"
    // because \x07c would be read as one hex escape.
    f.feed("a\x1b[1;31mb\x1b]0;title\x07"
           "c\xc3\xa9\xe2\x82\xac\r\n\t\x07\x01",
           out);
    // é becomes its code page byte 0x82. The euro sign becomes '?' here, unlike in typed text,
    // where it is left out.
    EXPECT_EQ(out, std::string("abc\x82?\r\n\t\x07"));
    // A character split over two reads still comes out whole.
    out.clear();
    // These are the first two of the three UTF-8 bytes of ░. They must be held back, not shown as
    // '?'; the \x91 of the next feed completes the character as 0xB0.
    f.feed("\xe2\x96", out);
    f.feed("\x91!", out);
    EXPECT_EQ(out, std::string("\xb0!"));
}

// The factor is the largest whole one at which 704x528 fits both ways, and what is left over is
// halved for the margins. For 1500x1100 it is 2: the frame is 1408x1056 at (46, 22), and the
// picture starts 2 * 32 and 2 * 24 further in, at (110, 70).
TEST(SdlLayout, WholeFactorsOfTheFourByThreeAreaCentred) {
    struct Case {
        int w, h, factor;
        LayoutRect frame, picture;
    };
    const Case cases[] = {
        {704, 528, 1, {0, 0, 704, 528}, {32, 24, 640, 480}},
        {1408, 1056, 2, {0, 0, 1408, 1056}, {64, 48, 1280, 960}},
        {1500, 1100, 2, {46, 22, 1408, 1056}, {110, 70, 1280, 960}},
        {1280, 528, 1, {288, 0, 704, 528}, {320, 24, 640, 480}},
        {2112, 1600, 3, {0, 8, 2112, 1584}, {96, 80, 1920, 1440}},
    };
    for (const Case& c : cases) {
        WindowLayout l = layout_for_window(c.w, c.h);
        EXPECT_EQ(l.factor, c.factor) << c.w << "x" << c.h;
        // std::tie compares the four numbers at once, so LayoutRect needs no comparison of its
        // own.
        EXPECT_EQ(std::tie(l.frame.x, l.frame.y, l.frame.w, l.frame.h),
                  std::tie(c.frame.x, c.frame.y, c.frame.w, c.frame.h))
            << c.w << "x" << c.h;
        EXPECT_EQ(std::tie(l.picture.x, l.picture.y, l.picture.w, l.picture.h),
                  std::tie(c.picture.x, c.picture.y, c.picture.w, c.picture.h))
            << c.w << "x" << c.h;
    }
    // Below one unit the shape is kept and the area still fits.
    WindowLayout small = layout_for_window(400, 400);
    // 400 is less than both 704 and 528, so no whole factor fits and 0 says that the area is
    // scaled down instead.
    EXPECT_EQ(small.factor, 0);
    EXPECT_LE(small.frame.w, 400);
    // Sizes are whole pixels, so the shape can be off by a fraction; hence the tolerance. The cast
    // keeps the division from being done in integers.
    EXPECT_NEAR(double(small.frame.w) / small.frame.h, 4.0 / 3.0, 0.01);
    EXPECT_NEAR(double(small.picture.w) / small.picture.h, 4.0 / 3.0, 0.01);
}

// With a strip the area to fit is 704x552, the 528 of the frame and 24 below it, and both are
// centred as one block. For 1500x1200 the factor is 2 and the block 1408x1104, so the frame starts
// at y = 48 and the strip at 48 + 1056 = 1104.
TEST(SdlLayout, TheStripRunsUnderTheFrameAndScalesWithIt) {
    struct Case {
        int w, h;
        bool fit;
        LayoutRect frame, strip;
    };
    const Case cases[] = {
        {704, 552, false, {0, 0, 704, 528}, {0, 528, 704, 24}},
        {1408, 1104, false, {0, 0, 1408, 1056}, {0, 1056, 1408, 48}},
        {1500, 1200, false, {46, 48, 1408, 1056}, {46, 1104, 1408, 48}},
        // Fit: the area of frame and strip keeps its 704:552 shape.
        {1000, 800, true, {0, 8, 1000, 749}, {0, 757, 1000, 35}},
    };
    for (const Case& c : cases) {
        WindowLayout l = layout_for_window(c.w, c.h, c.fit, STRIP_UNITS_H);
        EXPECT_EQ(std::tie(l.frame.x, l.frame.y, l.frame.w, l.frame.h),
                  std::tie(c.frame.x, c.frame.y, c.frame.w, c.frame.h))
            << c.w << "x" << c.h;
        // The strip must begin where the frame ends, with no gap or overlap even when fitting
        // rounds. In the 1000x800 row the block is 784 high: the frame takes 749 from y = 8, and
        // the strip has the remaining 35 from 757.
        EXPECT_EQ(std::tie(l.strip.x, l.strip.y, l.strip.w, l.strip.h),
                  std::tie(c.strip.x, c.strip.y, c.strip.w, c.strip.h))
            << c.w << "x" << c.h;
        // The picture sits in the frame as without a strip.
        EXPECT_EQ(l.picture.y - l.frame.y, layout_for_window(l.frame.w, l.frame.h, c.fit).picture.y)
            << c.w << "x" << c.h;
    }
    // Without a strip there is none.
    EXPECT_EQ(layout_for_window(704, 552).strip.h, 0);
}
} // namespace
#endif
