/*
 * Loads a front end from its shared module when it is asked for and hands back what the module's
 * table makes. All three loaders go through one check of that table, and a refusal comes back as a
 * null pointer, or as -1 from the chooser, with the reason in the caller's string.
 */
#include "frontends/module.h"
#include "pc/module.h"

namespace {
// The table of the module `file`, checked against this executable; nullptr with the reason.
const FrontendModule* load_frontend_module(const char* file, std::string& why) {
    void* entry = load_module_entry(file, GLYPHEX_FRONTEND_ENTRY, why);
    if (!entry) return nullptr;
    const FrontendModule* table = reinterpret_cast<FrontendModuleEntry*>(entry)();
    // A default table carries the ABI number and sizes this executable was compiled with. The null
    // test comes first because the later ones read the table; choose is not tested, as a module
    // may lack it.
    FrontendModule expected;
    if (!table || table->abi != expected.abi || table->options_size != expected.options_size ||
        table->pc_size != expected.pc_size || !table->make) {
        why = std::string("the module ") + file +
              " was built from other sources than this glyphex (build both again)";
        return nullptr;
    }
    return table;
}
} // namespace

std::unique_ptr<Frontend> load_sdl_frontend(const FrontendOptions& options, std::string& why_not) {
    const FrontendModule* module = load_frontend_module("glyphex-sdl.so", why_not);
    return module ? module->make(options, why_not) : nullptr;
}

std::unique_ptr<Frontend> load_tty_frontend(const FrontendOptions& options, std::string& why_not) {
    const FrontendModule* module = load_frontend_module("glyphex-tty.so", why_not);
    return module ? module->make(options, why_not) : nullptr;
}

int load_sdl_choose(const std::string& title, const std::vector<std::string>& lines,
                    bool& unavailable, std::string& why_not) {
    const FrontendModule* module = load_frontend_module("glyphex-sdl.so", why_not);
    if (!module || !module->choose) {
        // With no module at all, the loader has already given the reason, which must not be
        // overwritten.
        if (module) why_not = "the module glyphex-sdl.so has no list window";
        unavailable = true;
        return -1;
    }
    return module->choose(title, lines, unavailable);
}
