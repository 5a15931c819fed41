#pragma once
// The key reader: the one non-blocking read of the PC keyboard, and the wait for any key.
#include "core/glyphex.h"
#include "pc/keyboard_bios.h"

// The key taken from the buffer as a KeyCode (out of line: a key is rare beside the polls).
KeyCode take_key(Glyphex& g);
// Inline: the loops read a key every step, and nearly always none is waiting.
inline KeyCode read_key(Glyphex& g) {
    if (!bios_key_waiting(g.pc)) return KEY_NONE;
    return take_key(g);
}
void wait_key(Glyphex& g);
// The KeyCode of a key whose character byte is 0, by its scan code.
KeyCode key_code_for_scan(uint8_t scan);
