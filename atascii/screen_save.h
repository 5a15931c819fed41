#pragma once
// Append the ATASCII screen to the screen file: 25 rows of 40 cell bytes, each followed by EOL
// (1025 bytes). When the file cannot be opened, the bell sounds and "Could not open screen file "
// stands on the status line.
#include "core/glyphex.h"

void screen_save(Glyphex& g);

// Row 24 of the Atari screen drawn as a plain bar of colour 1 (under the status line and the
// save's message), with the cursor taken off it and the cursor at (24, 0). The row's cells keep
// what they hold: the bar covers them on the screen only, so a loaded screen's status row is
// saved again as it was loaded. In a screen that was not loaded they are blanks.
void status_bar_clear(Glyphex& g);
