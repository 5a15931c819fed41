#pragma once
#include <cstdint>

// A key from the key reader: -1 no key, 0..255 a key, 0x8045..0x804E the cursor-block keys.
using KeyCode = int16_t;

constexpr KeyCode KEY_NONE = -1;
constexpr KeyCode KEY_INS = 206;
constexpr KeyCode KEY_DEL = 207;
constexpr KeyCode KEY_F1 = 210; // F1..F10 are 210..219
constexpr KeyCode KEY_F2 = 211;
constexpr KeyCode KEY_F3 = 212;
constexpr KeyCode KEY_F4 = 213;
constexpr KeyCode KEY_F5 = 214;
constexpr KeyCode KEY_F6 = 215;
constexpr KeyCode KEY_F7 = 216;
constexpr KeyCode KEY_F10 = 219;
constexpr KeyCode KEY_ALT_F1 = 220; // Alt-F1..Alt-F10 are 220..229
constexpr KeyCode KEY_ALT_F4 = 223;
constexpr KeyCode KEY_ALT_F5 = 224;
constexpr KeyCode KEY_ALT_F6 = 225;
constexpr KeyCode KEY_ALT_F9 = 228;
constexpr KeyCode KEY_ALT_F10 = 229;
constexpr KeyCode KEY_SHIFT_F1 = 230; // Shift-F1..Shift-F10 are 230..239
constexpr KeyCode KEY_CTRL_F1 = 240;  // Ctrl-F1..Ctrl-F10 are 240..249
constexpr KeyCode KEY_UP = 240;
constexpr KeyCode KEY_DOWN = 241;
constexpr KeyCode KEY_RIGHT = 242;
constexpr KeyCode KEY_LEFT = 243;
constexpr KeyCode KEY_UNKNOWN = 255;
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
