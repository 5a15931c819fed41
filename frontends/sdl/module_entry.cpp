// The window's module (glyphex-sdl.so): its one exported entry.
#include "frontends/module.h"
#include "frontends/sdl/board_list.h"

extern "C" __attribute__((visibility("default"))) const FrontendModule* glyphex_frontend_module() {
    static const FrontendModule table{.make = make_sdl_frontend, .choose = sdl_choose};
    return &table;
}
