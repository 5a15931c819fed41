#pragma once
// Append the ATASCII screen to the screen file: 25 rows of 40 cell bytes, each followed by EOL
// (1025 bytes). When the file cannot be opened, the bell sounds and "Could not open screen file "
// stands on the status line.
#include "core/glyphex.h"

void screen_save(Glyphex& g);
