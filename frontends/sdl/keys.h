#pragma once
// Keys pressed in the window as the PC keyboard BIOS would report them. Keys with Ctrl or Alt
// and the keys without a character (function keys, cursor block, Enter, Esc ...) are read from
// the key press; printable characters come from the host's text input, so that they follow
// the host's keyboard layout, and are turned into code page 437.
#include "frontends/common/pc_keys.h"
#include <SDL.h>
#include <optional>
#include <string>
#include <vector>

// What the window does itself with a key; the PC never sees these.
enum class WindowCommand {
    None,
    Fullscreen,
    PrintScreen,
    Paste,
    Fit,
    HangUp,
    Reconnect,
    Help,
    Download,
    Upload,
    // Reading back the rows that scrolled off the top: a page back, a page on, the history
    // emptied.
    ScrollBack,
    ScrollOn,
    ClearHistory
};

struct KeyPress {
    WindowCommand command = WindowCommand::None;
    std::optional<PcKey> key; // the PC key the press types
    // The text input that the press also produced belongs to it and must not be typed again.
    bool takes_text = false;
};

// A key press. next_text is the text of the text-input event queued right behind it (the host
// sends both for one press), or nullptr; it tells AltGr characters from Alt-keys.
KeyPress translate_key(const SDL_Keysym& key, const char* next_text);

// The digit of a keypad key, or -1. With Alt held these type a byte by its decimal number.
int keypad_digit(SDL_Keycode sym);

// Text as PC keys: each character that code page 437 has, as (byte, scan code) with the US
// keyboard's scan code for ASCII and scan 0 (Alt and the keypad) for the rest. Characters the
// code page lacks are skipped. A paste also types its line ends as Enter and tabs as Tab.
std::vector<PcKey> keys_for_window_text(const std::string& utf8, bool paste);
