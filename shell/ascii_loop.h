#pragma once
// The ASCII (VT100) emulation loop.
#include "core/glyphex.h"

void ascii_emulation_loop(Glyphex& g);
