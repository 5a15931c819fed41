// Scaffolding while the ASCII loop is being built: goes away when the real one lands.
#include "pc/dos.h"
#include "shell/ascii_loop.h"

void ascii_emulation_loop(Glyphex& g) {
    dos_write(g.pc, "ASCII emulation is not built yet\n");
}
