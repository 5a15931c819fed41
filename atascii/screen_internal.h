#pragma once
// Helpers shared by the files of the ATASCII screen; not for other subsystems.
#include "core/glyphex.h"

// The last column a cell operation may use: the right margin, kept within the 40 columns.
int atascii_last_column(const Glyphex& g);
// A write over the cell of the shown cursor replaces the cursor's inverted code, so the cursor
// no longer stands there: it counts as hidden, and a later hide does not flip the new code.
void atascii_forget_cursor_over(Glyphex& g, int row, int col);
