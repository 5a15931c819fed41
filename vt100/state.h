#pragma once
// The values the VT100 state's fields take (the state itself is part of the run record, in
// core/glyphex.h): the parser's states and the format texts of the cursor and keypad keys.
#include "core/glyphex.h"
#include <cstdint>

// Parser states: ground, after ESC, and inside ESC #, ESC (, ESC ), ESC Y and ESC [.
constexpr uint8_t VT_GROUND = 0;
constexpr uint8_t VT_ESCAPE = 27;
constexpr uint8_t VT_HASH = 35;
constexpr uint8_t VT_G0 = 40;
constexpr uint8_t VT_G1 = 41;
constexpr uint8_t VT_VT52_Y = 89;
constexpr uint8_t VT_CSI = 91;
static_assert(Vt100State{}.parser_state == VT_GROUND, "a new record's parser is in ground");

// Format texts in which a backslash and 'e' stand for ESC.
constexpr const char* FORMAT_CURSOR_NORMAL = "\\e[%c";
constexpr const char* FORMAT_CURSOR_APP = "\\eO%c";
constexpr const char* FORMAT_CURSOR_VT52 = "\\e%c";
constexpr const char* FORMAT_KEYPAD_ANSI = "\\eO%c";
constexpr const char* FORMAT_KEYPAD_VT52 = "\\e?%c";
