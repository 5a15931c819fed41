#pragma once
// The host line in the emulation loops: each step shows at most one byte from the line as
// host output, and the keys that a loop does not keep go to the line instead of the screen.
// The step functions run only while bytes from a line wait (serial_has_input); the Atari
// screen's key function only with a line open.
#include "core/glyphex.h"
#include "core/key_code.h"

// A loop starts: the line hears which terminal it talks to. The VT100 screen's output port
// points at the line while one is open, else at the screen; the steps below follow the line
// when it closes or opens again.
void line_enter_atascii(Glyphex& g);
void line_enter_ascii(Glyphex& g);
// One received byte on the Atari screen, shown the way atascii_put shows a dump byte of
// translation None, or by the line's translation (CR-LF, All) without touching inverse.
void atascii_line_step(Glyphex& g);
// A typed key: the ATASCII code it would have shown goes to the line (and to the screen with
// echo on).
void atascii_line_key(Glyphex& g, KeyCode key);
// One received byte into the VT100 parser as it is; the replies it asks for go to the line.
void ascii_line_step(Glyphex& g);
// A typed key on the VT100 screen, with or without a line: the encoder's byte or sequence
// goes out through the port, to the line (and into the parser with echo on) or into the
// parser. Typing waits while the host does not read.
void ascii_key(Glyphex& g, KeyCode key);
