#pragma once
// A paste: text that the front end types into the PC at the pace the keyboard buffer takes it.
// A paste only ever types characters. A character whose key code is the code of a command of
// the menus or the emulation loops (what F2 to F10, Alt-F4 to Alt-F6, Alt-F9 and Alt-F10 give)
// is dropped and counted, so a paste can never leave a loop, start a dump, a capture or a
// screen save, reset the screen, open a shell or end the program. A key typed by hand or a
// change of the video mode ends the paste and what is left of it is discarded. When a paste
// ends, one notice off the emulated screen says what it did not type.
#include "frontends/common/pc_keys.h"
#include <cstdint>
#include <deque>
#include <string>
#include <vector>

struct Pc;

// The key codes of the PC's function keys that the menus and loops take as commands.
const std::vector<uint8_t>& paste_command_codes();
// Whether a pasted key would not be a character but a command (or is no character at all).
bool paste_drops(PcKey key);
// The keys that type pasted text: line ends (CR LF, LF or CR) as Enter, tabs as Tab, every
// other character that code page 437 has as that character; control characters and the
// characters the code page lacks are left out (and counted in skipped when it is given).
std::vector<PcKey> paste_keys_for_text(const std::string& utf8, std::size_t* skipped = nullptr);

// What a paste on a screen leaves out, by reason.
struct PasteSkips {
    std::size_t unmapped = 0; // no character of that screen
    std::size_t acting = 0;   // the code would act instead of being drawn
};
// The keys that type pasted text onto the Atari screen: each character the Atari character
// set shows (through the Unicode map of its glyphs, the vertical bar taken for the Atari's),
// as the key whose code the screen turns into that ATASCII code, and line ends as Enter.
// Characters whose code is a control code of the screen (cursor moves, clear, backspace, tab,
// the line and tab codes, the bell) and tabs are left out, as are characters it lacks.
std::vector<PcKey> paste_atari_keys_for_text(const std::string& utf8, PasteSkips& skipped);
// The keys for a text screen (code page 437), without the glyphs whose bytes are controls
// that the VT100 screen or a line input acts on (backspace, tab, line feed, carriage return,
// escape and the like) and those that the VT100 screen's key encoder would send as key
// sequences (F1, Shift-F1 to Shift-F10, the arrows, Home, Del).
std::vector<PcKey> paste_text_screen_keys_for_text(const std::string& utf8, PasteSkips& skipped);

class Paste {
  public:
    // Keys of a paste; they follow a paste that is still being typed.
    void add(Pc& pc, const std::vector<PcKey>& keys);
    // Pasted text, typed as the characters the screen now showing has: the Atari screen's
    // (the 320x200 graphics modes) or code page 437 (text modes).
    void add_text(Pc& pc, const std::string& utf8);
    // Put what fits into the keyboard buffer, leaving room for one key typed by hand. A
    // change of the video mode since the paste began ends it first.
    void feed(Pc& pc);
    // A key was typed by hand: the paste ends here.
    void typed(Pc& pc);
    // The paste ends without another key (a child program takes the keyboard).
    void discard(Pc& pc);
    bool active() const { return !keys_.empty(); }

  private:
    void end(Pc& pc, const char* why);

    std::deque<PcKey> keys_;
    uint8_t mode_ = 0;
    uint64_t dropped_ = 0;
    PasteSkips skipped_;
};
