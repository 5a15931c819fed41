#include "frontends/sdl/keys.h"
#include "fonts/utf8.h"

namespace {
struct NamedSym {
    SDL_Keycode sym;
    PcNamedKey key;
};
constexpr NamedSym NAMED[] = {
    {SDLK_RETURN, PcNamedKey::Enter},  {SDLK_KP_ENTER, PcNamedKey::Enter},
    {SDLK_ESCAPE, PcNamedKey::Esc},    {SDLK_BACKSPACE, PcNamedKey::Backspace},
    {SDLK_TAB, PcNamedKey::Tab},       {SDLK_UP, PcNamedKey::Up},
    {SDLK_DOWN, PcNamedKey::Down},     {SDLK_LEFT, PcNamedKey::Left},
    {SDLK_RIGHT, PcNamedKey::Right},   {SDLK_HOME, PcNamedKey::Home},
    {SDLK_END, PcNamedKey::End},       {SDLK_PAGEUP, PcNamedKey::PgUp},
    {SDLK_PAGEDOWN, PcNamedKey::PgDn}, {SDLK_INSERT, PcNamedKey::Ins},
    {SDLK_DELETE, PcNamedKey::Del},    {SDLK_F1, PcNamedKey::F1},
    {SDLK_F2, PcNamedKey::F2},         {SDLK_F3, PcNamedKey::F3},
    {SDLK_F4, PcNamedKey::F4},         {SDLK_F5, PcNamedKey::F5},
    {SDLK_F6, PcNamedKey::F6},         {SDLK_F7, PcNamedKey::F7},
    {SDLK_F8, PcNamedKey::F8},         {SDLK_F9, PcNamedKey::F9},
    {SDLK_F10, PcNamedKey::F10},
};

// The keypad: its character with Num Lock on, its scan code, and the cursor key it is with
// Num Lock off (Break standing for "none").
struct KeypadSym {
    SDL_Keycode sym;
    char ch;
    uint8_t scan;
    PcNamedKey cursor;
};
constexpr KeypadSym KEYPAD[] = {
    {SDLK_KP_7, '7', 71, PcNamedKey::Home},     {SDLK_KP_8, '8', 72, PcNamedKey::Up},
    {SDLK_KP_9, '9', 73, PcNamedKey::PgUp},     {SDLK_KP_4, '4', 75, PcNamedKey::Left},
    {SDLK_KP_5, '5', 76, PcNamedKey::Break},    {SDLK_KP_6, '6', 77, PcNamedKey::Right},
    {SDLK_KP_1, '1', 79, PcNamedKey::End},      {SDLK_KP_2, '2', 80, PcNamedKey::Down},
    {SDLK_KP_3, '3', 81, PcNamedKey::PgDn},     {SDLK_KP_0, '0', 82, PcNamedKey::Ins},
    {SDLK_KP_PERIOD, '.', 83, PcNamedKey::Del},
};
struct KeypadOperator {
    SDL_Keycode sym;
    char ch;
    uint8_t scan;
};
constexpr KeypadOperator KEYPAD_OPERATORS[] = {
    {SDLK_KP_DIVIDE, '/', 53},
    {SDLK_KP_MULTIPLY, '*', 55},
    {SDLK_KP_MINUS, '-', 74},
    {SDLK_KP_PLUS, '+', 78},
};

// The character of a key's place on the US keyboard, for keys whose own character the PC
// keyboard has no key for.
char us_char_of_scancode(SDL_Scancode sc) {
    if (sc >= SDL_SCANCODE_A && sc <= SDL_SCANCODE_Z) return char('a' + (sc - SDL_SCANCODE_A));
    if (sc >= SDL_SCANCODE_1 && sc <= SDL_SCANCODE_9) return char('1' + (sc - SDL_SCANCODE_1));
    switch (sc) {
    case SDL_SCANCODE_0:
        return '0';
    case SDL_SCANCODE_MINUS:
        return '-';
    case SDL_SCANCODE_EQUALS:
        return '=';
    case SDL_SCANCODE_LEFTBRACKET:
        return '[';
    case SDL_SCANCODE_RIGHTBRACKET:
        return ']';
    case SDL_SCANCODE_BACKSLASH:
    case SDL_SCANCODE_NONUSBACKSLASH:
        return '\\';
    case SDL_SCANCODE_SEMICOLON:
        return ';';
    case SDL_SCANCODE_APOSTROPHE:
        return '\'';
    case SDL_SCANCODE_GRAVE:
        return '`';
    case SDL_SCANCODE_COMMA:
        return ',';
    case SDL_SCANCODE_PERIOD:
        return '.';
    case SDL_SCANCODE_SLASH:
        return '/';
    case SDL_SCANCODE_SPACE:
        return ' ';
    default:
        return 0;
    }
}

// The character that names a key pressed with Ctrl or Alt: letters and punctuation as the
// host's layout labels them, digits by their place in the digit row (which every layout has).
char char_of_key(const SDL_Keysym& k) {
    if (k.scancode >= SDL_SCANCODE_1 && k.scancode <= SDL_SCANCODE_0)
        return us_char_of_scancode(k.scancode);
    if (k.sym >= 'a' && k.sym <= 'z') return char(k.sym);
    if (k.sym > ' ' && k.sym < 127 && pc_char_key(char(k.sym))) return char(k.sym);
    return us_char_of_scancode(k.scancode);
}

bool is_printable_key(const SDL_Keysym& k) {
    return (k.sym >= ' ' && k.sym < 127) || (k.sym > 127 && !(k.sym & SDLK_SCANCODE_MASK)) ||
           us_char_of_scancode(k.scancode) != 0;
}
} // namespace

int keypad_digit(SDL_Keycode sym) {
    if (sym >= SDLK_KP_1 && sym <= SDLK_KP_9) return int(sym - SDLK_KP_1) + 1;
    if (sym == SDLK_KP_0) return 0;
    return -1;
}

KeyPress translate_key(const SDL_Keysym& k, const char* next_text) {
    KeyPress out;
    bool shift = k.mod & KMOD_SHIFT, ctrl = k.mod & KMOD_CTRL, alt = k.mod & KMOD_ALT;
    unsigned mods = MOD_NONE;
    if (shift) mods |= MOD_SHIFT;
    if (ctrl) mods |= MOD_CTRL;
    if (alt) mods |= MOD_ALT;
    SDL_Keycode sym = k.sym;

    if (alt && !ctrl && (sym == SDLK_RETURN || sym == SDLK_KP_ENTER)) {
        out.command = WindowCommand::Fullscreen;
        out.takes_text = true;
        return out;
    }
    // Shift-PgUp and Shift-PgDn page through the history; Ctrl-F11 empties it.
    if ((sym == SDLK_PAGEUP || sym == SDLK_PAGEDOWN) && shift && !ctrl && !alt) {
        out.command = sym == SDLK_PAGEUP ? WindowCommand::ScrollBack : WindowCommand::ScrollOn;
        out.takes_text = true;
        return out;
    }
    if (sym == SDLK_F11 && ctrl && !shift && !alt) {
        out.command = WindowCommand::ClearHistory;
        out.takes_text = true;
        return out;
    }
    // F11, which the PC keyboard BIOS does not report, switches between whole factors and
    // fitting the window; Shift-F11 shows the window's keys.
    if (sym == SDLK_F11 && !ctrl && !alt) {
        out.command = shift ? WindowCommand::Help : WindowCommand::Fit;
        out.takes_text = true;
        return out;
    }
    // F12, which the PC keyboard BIOS does not report either, hangs the line up; Shift-F12
    // reconnects it. Ctrl-F12 asks for a download, Ctrl-Shift-F12 for an upload.
    if (sym == SDLK_F12 && ctrl && !alt) {
        out.command = shift ? WindowCommand::Upload : WindowCommand::Download;
        out.takes_text = true;
        return out;
    }
    if (sym == SDLK_F12 && !ctrl && !alt) {
        out.command = shift ? WindowCommand::Reconnect : WindowCommand::HangUp;
        out.takes_text = true;
        return out;
    }
    if (sym == SDLK_PRINTSCREEN && !ctrl && !alt) {
        out.command = WindowCommand::PrintScreen;
        return out;
    }
    if ((sym == SDLK_PAUSE || sym == SDLK_SCROLLLOCK || sym == SDLK_CANCEL) && ctrl) {
        out.key = pc_named_key(PcNamedKey::Break, MOD_CTRL);
        out.takes_text = true;
        return out;
    }

    for (const KeypadSym& p : KEYPAD) {
        if (p.sym != sym) continue;
        out.takes_text = true;
        bool numbers = (k.mod & KMOD_NUM) && !shift;
        if (numbers) {
            out.key = PcKey{uint8_t(p.ch), p.scan};
            return out;
        }
        if (p.cursor == PcNamedKey::Break) return out;
        if (p.cursor == PcNamedKey::Ins && shift && !ctrl && !alt) {
            out.command = WindowCommand::Paste;
            return out;
        }
        // Shift with Num Lock on gives the cursor key, which Shift does not change.
        out.key = pc_named_key(p.cursor, mods & ~MOD_SHIFT);
        return out;
    }
    for (const KeypadOperator& p : KEYPAD_OPERATORS) {
        if (p.sym != sym) continue;
        out.takes_text = true;
        out.key = PcKey{uint8_t(p.ch), p.scan};
        return out;
    }
    for (const NamedSym& n : NAMED) {
        if (n.sym != sym) continue;
        if (n.key == PcNamedKey::Ins && shift && !ctrl && !alt) {
            out.command = WindowCommand::Paste;
            return out;
        }
        out.takes_text = true;
        out.key = pc_named_key(n.key, mods);
        return out;
    }

    if (!is_printable_key(k) || (!ctrl && !alt)) return out; // the text input types it
    char c = char_of_key(k);
    if (!c) return out;
    if (alt && !ctrl && next_text && *next_text) {
        // A character that differs from the key's own is AltGr's: let the text type it.
        Utf8Unit first = utf8_decode(std::string_view(next_text), 0);
        char32_t t = first.valid ? first.code : 0;
        auto own = pc_char_key(c);
        auto typed = t < 127 ? pc_char_key(char(t)) : std::nullopt;
        if (!own || !typed || own->scan != typed->scan) return out;
    }
    out.takes_text = true;
    out.key = pc_char_key(c, mods);
    return out;
}

std::vector<PcKey> keys_for_window_text(const std::string& utf8, bool paste) {
    std::vector<PcKey> keys;
    for (std::size_t i = 0; i < utf8.size();) {
        Utf8Unit u = utf8_decode(utf8, i);
        i += u.size;
        if (!u.valid) continue;
        char32_t c = u.code;
        if (paste && (c == '\r' || c == '\n')) {
            if (c == '\r' && i < utf8.size() && utf8[i] == '\n') ++i;
            keys.push_back(*pc_named_key(PcNamedKey::Enter, MOD_NONE));
            continue;
        }
        if (paste && c == '\t') {
            keys.push_back(*pc_named_key(PcNamedKey::Tab, MOD_NONE));
            continue;
        }
        if (c < 0x20 || c == 0x7F) continue;
        std::optional<uint8_t> byte = cp437_from_unicode(c);
        if (!byte) continue;
        std::optional<PcKey> key;
        if (*byte >= 0x20 && *byte < 0x7F) key = pc_char_key(char(*byte));
        keys.push_back(key ? *key : PcKey{*byte, 0});
    }
    return keys;
}
