// The terminal's module (glyphex-tty.so): its one exported entry.
#include "frontends/module.h"

extern "C" __attribute__((visibility("default"))) const FrontendModule* glyphex_frontend_module() {
    static const FrontendModule table{.make = make_tty_frontend};
    return &table;
}
