#pragma once
// The keys of the PC keyboard as (character byte, scan code) pairs, the way the keyboard BIOS
// reports them, for the front ends that turn host keys and script key names into PC keys.
#include <cstdint>
#include <optional>
#include <string>

struct PcKey {
    uint8_t ch;
    uint8_t scan;
};

enum PcModifier : unsigned { MOD_NONE = 0, MOD_SHIFT = 1, MOD_CTRL = 2, MOD_ALT = 4 };

// Keys without a character of their own.
enum class PcNamedKey {
    Enter,
    Esc,
    Backspace,
    Tab,
    Space,
    Up,
    Down,
    Left,
    Right,
    Home,
    End,
    PgUp,
    PgDn,
    Ins,
    Del,
    F1,
    F2,
    F3,
    F4,
    F5,
    F6,
    F7,
    F8,
    F9,
    F10,
    Break,
};

// The pair for a named key with modifiers; nothing when the PC gives no key for it.
std::optional<PcKey> pc_named_key(PcNamedKey key, unsigned modifiers);
// The pair for the key that carries a printable ASCII character on a US keyboard, typed with
// the modifiers (Shift is implied by the character itself); nothing when there is none.
std::optional<PcKey> pc_char_key(char c, unsigned modifiers = MOD_NONE);
// A script key name: a printable character, a named key (Enter, F1, PgUp ...) with Shift-,
// Ctrl- and Alt- prefixes, or CC:SS for a raw pair in decimal or 0x hex.
std::optional<PcKey> pc_key_from_name(const std::string& name);
// Code page 437 byte of a Unicode character, or nothing when the code page lacks it.
std::optional<uint8_t> cp437_from_unicode(char32_t c);
