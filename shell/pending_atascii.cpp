// Scaffolding while the ATASCII loop, dump and capture and the configuration menu are being
// built: each definition goes away when its real one lands.
#include "pc/dos.h"
#include "shell/atascii_loop.h"
#include "shell/config.h"

void atascii_emulation_loop(Glyphex& g) {
    dos_write(g.pc, "ATASCII emulation is not built yet\n");
}
void config_menu(Glyphex& g) {
    dos_write(g.pc, "configuration menu is not built yet\n");
}
void load_default_config(Glyphex&) {}
