#pragma once
// The key reader: the one non-blocking read of the PC keyboard, and the wait for any key.
#include "core/glyphex.h"

KeyCode read_key(Glyphex& g);
void wait_key(Glyphex& g);
// The KeyCode of a key whose character byte is 0, by its scan code.
KeyCode key_code_for_scan(uint8_t scan);
