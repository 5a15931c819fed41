#pragma once
#include <cstdint>

// A key from the key reader: -1 no key, 0..255 a key, 0x8045..0x804E the cursor-block keys.
using KeyCode = int16_t;

constexpr KeyCode KEY_NONE = -1;
constexpr KeyCode KEY_BACKSPACE = 8; // the character byte of Backspace
// The special-key range from 200: Ins and Del, then the function keys in groups of ten.
constexpr KeyCode KEY_INS = 206;
constexpr KeyCode KEY_DEL = 207;
constexpr KeyCode KEY_F1 = 210;
constexpr KeyCode KEY_F2 = 211;
constexpr KeyCode KEY_F3 = 212;
constexpr KeyCode KEY_F4 = 213;
constexpr KeyCode KEY_F5 = 214;
constexpr KeyCode KEY_F6 = 215;
constexpr KeyCode KEY_F7 = 216;
constexpr KeyCode KEY_F8 = 217;
constexpr KeyCode KEY_F9 = 218;
constexpr KeyCode KEY_F10 = 219;
constexpr KeyCode KEY_ALT_F1 = 220;
constexpr KeyCode KEY_ALT_F2 = 221;
constexpr KeyCode KEY_ALT_F3 = 222;
constexpr KeyCode KEY_ALT_F4 = 223;
constexpr KeyCode KEY_ALT_F5 = 224;
constexpr KeyCode KEY_ALT_F6 = 225;
constexpr KeyCode KEY_ALT_F7 = 226;
constexpr KeyCode KEY_ALT_F8 = 227;
constexpr KeyCode KEY_ALT_F9 = 228;
constexpr KeyCode KEY_ALT_F10 = 229;
constexpr KeyCode KEY_SHIFT_F1 = 230;
constexpr KeyCode KEY_SHIFT_F2 = 231;
constexpr KeyCode KEY_SHIFT_F3 = 232;
constexpr KeyCode KEY_SHIFT_F4 = 233;
constexpr KeyCode KEY_SHIFT_F5 = 234;
constexpr KeyCode KEY_SHIFT_F6 = 235;
constexpr KeyCode KEY_SHIFT_F7 = 236;
constexpr KeyCode KEY_SHIFT_F8 = 237;
constexpr KeyCode KEY_SHIFT_F9 = 238;
constexpr KeyCode KEY_SHIFT_F10 = 239;
constexpr KeyCode KEY_CTRL_F1 = 240;
constexpr KeyCode KEY_CTRL_F2 = 241;
constexpr KeyCode KEY_CTRL_F3 = 242;
constexpr KeyCode KEY_CTRL_F4 = 243;
constexpr KeyCode KEY_CTRL_F5 = 244;
constexpr KeyCode KEY_CTRL_F6 = 245;
constexpr KeyCode KEY_CTRL_F7 = 246;
constexpr KeyCode KEY_CTRL_F8 = 247;
constexpr KeyCode KEY_CTRL_F9 = 248;
constexpr KeyCode KEY_CTRL_F10 = 249;
// The arrows share their codes with Ctrl-F1..Ctrl-F4.
constexpr KeyCode KEY_UP = 240;
constexpr KeyCode KEY_DOWN = 241;
constexpr KeyCode KEY_RIGHT = 242;
constexpr KeyCode KEY_LEFT = 243;
// Every key whose character byte is 0 and whose scan code the key reader does not know.
constexpr KeyCode KEY_UNKNOWN = 255;
// The cursor block: 0x80 in the high byte, the letters E..N in the low byte.
constexpr KeyCode KEY_HOME = KeyCode(0x8045);
constexpr KeyCode KEY_CTRL_HOME = KeyCode(0x8046);
constexpr KeyCode KEY_PGUP = KeyCode(0x8047);
constexpr KeyCode KEY_CTRL_PGUP = KeyCode(0x8048);
constexpr KeyCode KEY_CTRL_RIGHT = KeyCode(0x8049);
constexpr KeyCode KEY_PGDN = KeyCode(0x804A);
constexpr KeyCode KEY_CTRL_PGDN = KeyCode(0x804B);
constexpr KeyCode KEY_END = KeyCode(0x804C);
constexpr KeyCode KEY_CTRL_END = KeyCode(0x804D);
constexpr KeyCode KEY_CTRL_LEFT = KeyCode(0x804E);
