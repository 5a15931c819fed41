#pragma once
// What the fuzz targets share: a front end with no keys, a fresh record over a fresh PC, and
// aborting on a broken invariant.
#include "core/glyphex.h"
#include "pc/frontend.h"
#include "pc/pc.h"
#include <cstdio>
#include <cstdlib>

struct NoKeysFrontend : Frontend {
    void poll(Pc&, bool) override {}
    void wait_key(Pc&) override { throw PowerOff{0}; }
    void delay(Pc& pc, uint32_t ms) override { pc.clock_ms += ms; }
    int run_child(Pc&, const std::vector<std::string>&) override { return -1; }
};

// One run's record over its PC, with the front end that has no keys.
struct FuzzMachine {
    NoKeysFrontend fe;
    Pc pc;
    Glyphex g{pc};
    FuzzMachine() { pc.frontend = &fe; }
};

#define FUZZ_CHECK(condition)                                                                      \
    do {                                                                                           \
        if (!(condition)) {                                                                        \
            std::fprintf(stderr, "invariant broken: %s (%s:%d)\n", #condition, __FILE__,           \
                         __LINE__);                                                                \
            std::abort();                                                                          \
        }                                                                                          \
    } while (0)
