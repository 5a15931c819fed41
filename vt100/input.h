#pragma once
// The one entry point of the VT100 screen: every byte that reaches the terminal goes through
// vt_input, whether it comes from a typed key, a dump file or a reply.
//
// vt_input is re-entered on purpose: without a host, the status and identity replies (DSR,
// DA, ESC Z) are fed back into it from inside the control function that the parser called for
// the asking sequence (see vt100/control.cpp and vt100/port.h). The parser leaves its state as
// it is until that function returns, so the reply's ESC ends the asking sequence and the rest
// shows as text.
#include "core/glyphex.h"
#include <cstdint>

// Capture the byte, then run it through the escape-sequence state machine.
void vt_input(Glyphex& g, uint8_t byte);
// A byte outside a sequence: BEL, HT, or shown by vt_put_char.
void vt_ground_byte(Glyphex& g, uint8_t byte);
// Show a byte: pending wrap, scroll below the region, LF/VT/FF, CR, or a character.
void vt_put_char(Glyphex& g, uint8_t byte);
