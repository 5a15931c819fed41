#pragma once
// Writing to the capture stream, which the ATASCII screen and the VT100 parser both do.
#include "core/glyphex.h"
#include "pc/dos.h"

inline void capture_byte(Glyphex& g, uint8_t byte) {
    if (g.run.capture) dos_fputc(g.pc, byte, g.run.capture);
}
