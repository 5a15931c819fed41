/*
 * Turns a named key, a character or a key's written name into the pair of character byte and scan
 * code that the PC keyboard gives, and a Unicode character into its code page 437 byte.
 * pc_key_from_name strips the modifier prefixes and hands the rest to pc_char_key or pc_named_key;
 * pc_char_key passes letters, digits and punctuation to a helper for each. An empty result means
 * that there is no such key, and a character byte of 0 leaves the scan code to tell the key.
 */
#include "frontends/common/pc_keys.h"
#include "fonts/fonts.h"
#include <cstdlib>
#include <cstring>

namespace {
// Scan codes of the letters a..z.
constexpr uint8_t LETTER_SCAN[26] = {30, 48, 46, 32, 18, 33, 34, 35, 23, 36, 37, 38, 50,
                                     49, 24, 25, 16, 19, 31, 20, 22, 47, 17, 45, 21, 44};
// In the order of the top row, so that index + 2 is the scan code: '1' gives 2 and '0' gives 11.
// SHIFTED_DIGITS must keep the same order, as both share the index.
constexpr const char* DIGITS = "1234567890";
constexpr const char* SHIFTED_DIGITS = "!@#$%^&*()";

struct Punct {
    char plain, shifted;
    uint8_t scan;
};
constexpr Punct PUNCTUATION[] = {{'-', '_', 12}, {'=', '+', 13},  {'[', '{', 26}, {']', '}', 27},
                                 {';', ':', 39}, {'\'', '"', 40}, {'`', '~', 41}, {'\\', '|', 43},
                                 {',', '<', 51}, {'.', '>', 52},  {'/', '?', 53}};

struct Named {
    const char* name;
    PcNamedKey key;
};
constexpr Named NAMES[] = {
    {"Enter", PcNamedKey::Enter},
    {"Esc", PcNamedKey::Esc},
    {"Backspace", PcNamedKey::Backspace},
    {"Tab", PcNamedKey::Tab},
    {"Space", PcNamedKey::Space},
    {"Up", PcNamedKey::Up},
    {"Down", PcNamedKey::Down},
    {"Left", PcNamedKey::Left},
    {"Right", PcNamedKey::Right},
    {"Home", PcNamedKey::Home},
    {"End", PcNamedKey::End},
    {"PgUp", PcNamedKey::PgUp},
    {"PgDn", PcNamedKey::PgDn},
    {"Ins", PcNamedKey::Ins},
    {"Del", PcNamedKey::Del},
    {"F1", PcNamedKey::F1},
    {"F2", PcNamedKey::F2},
    {"F3", PcNamedKey::F3},
    {"F4", PcNamedKey::F4},
    {"F5", PcNamedKey::F5},
    {"F6", PcNamedKey::F6},
    {"F7", PcNamedKey::F7},
    {"F8", PcNamedKey::F8},
    {"F9", PcNamedKey::F9},
    {"F10", PcNamedKey::F10},
    {"Break", PcNamedKey::Break},
};

// The cursor block: plain scan code, and the Ctrl form's scan (0 when Ctrl gives the plain key).
struct CursorKey {
    PcNamedKey key;
    uint8_t scan, ctrl_scan;
};
constexpr CursorKey CURSOR_KEYS[] = {
    {PcNamedKey::Home, 71, 119}, {PcNamedKey::Up, 72, 0},      {PcNamedKey::PgUp, 73, 132},
    {PcNamedKey::Left, 75, 115}, {PcNamedKey::Right, 77, 116}, {PcNamedKey::End, 79, 117},
    {PcNamedKey::Down, 80, 0},   {PcNamedKey::PgDn, 81, 118},  {PcNamedKey::Ins, 82, 0},
    {PcNamedKey::Del, 83, 0},
};

// lower must be 'a' to 'z', since it indexes the scan table. Alt wins over Ctrl and Ctrl over
// Shift; Ctrl-C gives byte 3 with scan code 46.
std::optional<PcKey> letter_key(char lower, unsigned mods, bool upper) {
    uint8_t scan = LETTER_SCAN[lower - 'a'];
    if (mods & MOD_ALT) return PcKey{0, scan};
    if (mods & MOD_CTRL) return PcKey{uint8_t(lower - 'a' + 1), scan};
    return PcKey{uint8_t(upper || (mods & MOD_SHIFT) ? lower - 'a' + 'A' : lower), scan};
}

std::optional<PcKey> digit_key(int index, unsigned mods, bool shifted) {
    uint8_t scan = uint8_t(2 + index);
    // Alt gives the digits scan codes of their own, 120 for Alt-1 to 129 for Alt-0.
    if (mods & MOD_ALT) return PcKey{0, uint8_t(120 + index)};
    if (mods & MOD_CTRL) {
        // Ctrl makes a key of 2 and 6 only. The index is compared, not the character typed, so '@'
        // and '^' with Ctrl give the same keys.
        if (DIGITS[index] == '2') return PcKey{0, 3};
        if (DIGITS[index] == '6') return PcKey{30, 7};
        return std::nullopt;
    }
    return PcKey{uint8_t(shifted || (mods & MOD_SHIFT) ? SHIFTED_DIGITS[index] : DIGITS[index]),
                 scan};
}

std::optional<PcKey> punct_key(const Punct& p, unsigned mods, bool shifted) {
    if (mods & MOD_ALT) {
        // These two carry on from the 129 of Alt-0.
        if (p.plain == '-') return PcKey{0, 130};
        if (p.plain == '=') return PcKey{0, 131};
        return std::nullopt;
    }
    if (mods & MOD_CTRL) {
        // The bytes are the ASCII control codes, the low five bits of the character: '[' is 91 and
        // gives 27. The '-' key gives 31 by way of its shifted '_', which is 95.
        switch (p.plain) {
        case '[':
            return PcKey{27, 26};
        case ']':
            return PcKey{29, 27};
        case '\\':
            return PcKey{28, 43};
        case '-':
            return PcKey{31, 12};
        default:
            return std::nullopt;
        }
    }
    return PcKey{uint8_t(shifted || (mods & MOD_SHIFT) ? p.shifted : p.plain), p.scan};
}

// Base 0 takes decimal, 0x for hex and a leading 0 for octal, so "010" is 8. The number must run
// to the end of the text, and out is left alone on failure.
bool parse_byte(const std::string& text, uint8_t& out) {
    if (text.empty()) return false;
    char* end = nullptr;
    long value = std::strtol(text.c_str(), &end, 0);
    if (*end != 0 || value < 0 || value > 255) return false;
    out = uint8_t(value);
    return true;
}
} // namespace

std::optional<PcKey> pc_named_key(PcNamedKey key, unsigned mods) {
    bool shift = mods & MOD_SHIFT, ctrl = mods & MOD_CTRL, alt = mods & MOD_ALT;
    switch (key) {
    case PcNamedKey::Enter:
        return PcKey{uint8_t(ctrl ? 10 : 13), 28};
    case PcNamedKey::Esc:
        return PcKey{27, 1};
    case PcNamedKey::Backspace:
        return PcKey{uint8_t(ctrl ? 127 : 8), 14};
    case PcNamedKey::Tab:
        return shift ? PcKey{0, 15} : PcKey{9, 15};
    case PcNamedKey::Space:
        return PcKey{32, 57};
    case PcNamedKey::Break:
        return PcKey{0, 0};
    default:
        break;
    }
    // Relies on F1 to F10 being consecutive in the enum. Shift-F3 has n = 2 and gives scan code
    // 86.
    if (key >= PcNamedKey::F1 && key <= PcNamedKey::F10) {
        int n = int(key) - int(PcNamedKey::F1);
        if (alt) return PcKey{0, uint8_t(104 + n)};
        if (ctrl) return PcKey{0, uint8_t(94 + n)};
        if (shift) return PcKey{0, uint8_t(84 + n)};
        return PcKey{0, uint8_t(59 + n)};
    }
    for (const CursorKey& c : CURSOR_KEYS) {
        if (c.key != key) continue;
        // Shift and Alt make no difference to the cursor block.
        if (ctrl && c.ctrl_scan) return PcKey{0, c.ctrl_scan};
        return PcKey{0, c.scan};
    }
    return std::nullopt;
}

std::optional<PcKey> pc_char_key(char c, unsigned mods) {
    if (c >= 'a' && c <= 'z') return letter_key(c, mods, false);
    if (c >= 'A' && c <= 'Z') return letter_key(char(c - 'A' + 'a'), mods, true);
    // strchr also finds the terminating zero, so a c of 0 has to be ruled out separately.
    if (const char* d = std::strchr(DIGITS, c); d && c)
        return digit_key(int(d - DIGITS), mods, false);
    // A shifted character implies Shift: '!' gives the same key as '1' with MOD_SHIFT.
    if (const char* d = std::strchr(SHIFTED_DIGITS, c); d && c)
        return digit_key(int(d - SHIFTED_DIGITS), mods, true);
    for (const Punct& p : PUNCTUATION) {
        if (c == p.plain) return punct_key(p, mods, false);
        if (c == p.shifted) return punct_key(p, mods, true);
    }
    if (c == ' ') return pc_named_key(PcNamedKey::Space, mods);
    return std::nullopt;
}

std::optional<PcKey> pc_key_from_name(const std::string& full) {
    std::string name = full;
    unsigned mods = MOD_NONE;
    for (;;) {
        // Prefixes may come in any order. The size tests leave at least one character after a
        // prefix, so "Ctrl--" is Ctrl with the '-' key.
        if (name.size() > 6 && name.compare(0, 6, "Shift-") == 0) {
            mods |= MOD_SHIFT;
            name.erase(0, 6);
        } else if (name.size() > 5 && name.compare(0, 5, "Ctrl-") == 0) {
            mods |= MOD_CTRL;
            name.erase(0, 5);
        } else if (name.size() > 4 && name.compare(0, 4, "Alt-") == 0) {
            mods |= MOD_ALT;
            name.erase(0, 4);
        } else {
            break;
        }
    }
    // Without modifiers a key may be written as its two bytes, character then scan code: "0:59" is
    // F1. A lone ":" is still the character, and longer text with a colon that does not parse is
    // refused.
    if (mods == MOD_NONE) {
        std::size_t colon = name.find(':');
        if (colon != std::string::npos && name.size() > 1) {
            PcKey key;
            if (parse_byte(name.substr(0, colon), key.ch) &&
                parse_byte(name.substr(colon + 1), key.scan))
                return key;
            return std::nullopt;
        }
    }
    if (name.size() == 1 && name[0] > ' ' && name[0] < 127) return pc_char_key(name[0], mods);
    for (const Named& n : NAMES)
        if (name == n.name) {
            // pc_named_key ignores the modifiers for Break, so the rule that it needs Ctrl and
            // nothing else is kept here.
            if (n.key == PcNamedKey::Break && mods != MOD_CTRL) return std::nullopt;
            return pc_named_key(n.key, mods);
        }
    return std::nullopt;
}

std::optional<uint8_t> cp437_from_unicode(char32_t c) {
    if (c >= 0x20 && c < 0x7F) return uint8_t(c);
    // The search starts at 1, so byte 0 is never returned; the lowest matching byte wins.
    for (int i = 1; i < 256; ++i)
        if (cp437_unicode[i] == c) return uint8_t(i);
    return std::nullopt;
}
