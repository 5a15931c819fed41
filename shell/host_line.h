#pragma once
// The host line in the emulation loops: each step shows at most one byte from the line as
// host output, and the keys that a loop does not keep go to the line instead of the screen.
// Nothing here runs without a line (serial_line_open / serial_has_input).
#include "core/glyphex.h"
#include "core/key_code.h"

// A loop starts: the line hears which terminal it talks to.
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
// A typed key: the encoder's byte or sequence goes to the line (and into the parser with echo
// on).
void ascii_line_key(Glyphex& g, KeyCode key);
