#pragma once
// The ATASCII emulation loop: the Atari screen in CGA mode 4, fed by the dump file and the
// keyboard until F10.
#include "core/glyphex.h"
#include <cstdint>

void atascii_emulation_loop(Glyphex& g);
// The loop's set-up of the ATASCII screen: palette 1 on background 3, then graphics mode 4
// (which leaves the colour-select register as a mode set does), right margin 39, terminal
// reset, the model redrawn, the status line.
void atascii_screen_set_up(Glyphex& g);
// The loop's report that the dump file could not be opened: the message in inverse colours at
// the cursor, then the cursor to column 0 of the next row, where it is shown. That row is always
// a text row (0..23): when the message and that row would not fit above the status line, the
// text rows scroll up first, as they do for text that reaches the bottom.
void atascii_dump_report(Glyphex& g);
// One dump step: the next dump byte, if any, fed by translation, then the dump delay.
void atascii_dump_step(Glyphex& g);
