#pragma once
// The ATASCII emulation loop, and the dump and capture commands both loops share.
#include "core/glyphex.h"
#include <cstdint>

void atascii_emulation_loop(Glyphex& g);
