#pragma once
// The one C entry of a front end's module (glyphex-sdl.so, glyphex-tty.so): a table of its
// makers. The module holds only its front end's code and the libraries of that front end; the
// PC, the fonts and the common front-end code it calls are the executable's (exported to it), so
// that a run has one copy of every global.
#include "frontends/frontends.h"
#include "pc/pc.h"
#include <cstddef>
#include <memory>
#include <string>
#include <vector>

struct FrontendModule {
    // Raised when the table's shape or meaning changes; with the sizes below it turns away a
    // module built from other sources than the executable.
    static constexpr unsigned ABI = 1;
    unsigned abi = ABI;
    std::size_t options_size = sizeof(FrontendOptions);
    std::size_t pc_size = sizeof(Pc);
    std::unique_ptr<Frontend> (*make)(const FrontendOptions& options,
                                      std::string& why_not) = nullptr;
    // The window's list to choose from (frontends/sdl/board_list.h); nullptr in the terminal's.
    int (*choose)(const std::string& title, const std::vector<std::string>& lines,
                  bool& unavailable) = nullptr;
};

// The entry's name in both modules, and its type.
#define GLYPHEX_FRONTEND_ENTRY "glyphex_frontend_module"
extern "C" using FrontendModuleEntry = const FrontendModule * ();
