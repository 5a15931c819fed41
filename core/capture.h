#pragma once
// Writing to the capture stream, which the ATASCII screen and the VT100 parser both do.
#include "core/glyphex.h"
#include "pc/dos.h"

// A write that fails ends the capture there: the file keeps exactly what was written before
// it, capture is off, and the loop shows that on the status line.
inline void capture_byte(Glyphex& g, uint8_t byte) {
    if (g.run.capture && dos_fputc(g.pc, byte, g.run.capture) == EOF) capture_write_failed(g);
}
