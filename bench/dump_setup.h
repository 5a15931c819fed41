#pragma once
// What the benchmarks of the ATASCII loop set up alike: the dump's files, the headless front
// end that plays a dump through the loop, a front end that does nothing, and the screen as the
// program starts it. A set-up that fails ends the run with exit status 2.
#include "atascii/screen.h"
#include "display/gfx.h"
#include "frontends/headless/headless.h"
#include "pc/pc.h"
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace dump_setup {

inline void write_bytes(const std::string& path, const std::string& bytes) {
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f || std::fwrite(bytes.data(), 1, bytes.size(), f) != bytes.size()) {
        std::fprintf(stderr, "cannot write %s\n", path.c_str());
        std::exit(2);
    }
    std::fclose(f);
}

// The headless front end of a script in dir (play.script) that starts the dump (Alt-F5), lets
// as many polls as there are bytes go by without a key, and leaves the loop (F10).
inline std::unique_ptr<HeadlessFrontend> dump_playing_frontend(const std::string& dir,
                                                               std::size_t bytes) {
    const std::string script_path = dir + "/play.script";
    write_bytes(script_path, "key Alt-F5\nidle " + std::to_string(bytes + 2) + "\nkey F10\n");
    std::string error;
    std::unique_ptr<HeadlessFrontend> fe = load_headless_script(script_path, error);
    if (!fe) {
        std::fprintf(stderr, "%s\n", error.c_str());
        std::exit(2);
    }
    return fe;
}

// Takes no key and waits for none.
struct QuietFrontend : Frontend {
    void poll(Pc&, bool) override {}
    void wait_key(Pc&) override {}
    void delay(Pc& pc, uint32_t ms) override { pc.clock_ms += ms; }
    int run_child(Pc&, const std::vector<std::string>&) override { return -1; }
};

// The screen as at start-up, then the menu's mode, as the loop finds it.
inline void start_up_screen(Glyphex& g) {
    gfx_set_mode(g, 4);
    atascii_clear(g);
    gfx_set_mode(g, 2);
}

} // namespace dump_setup
