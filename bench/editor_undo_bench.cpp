// What the editor's undo costs. A dump of mixed ATASCII played through the ATASCII loop under
// the headless front end, with the undo layer present (the screen's state registered with the
// PC and an undo history watching every key taken) and without it, in pairs of this thread's
// processor time (paired.h). The layer's only work in such a run is the state it saves before
// each key the loop takes (Alt-F5 and F10: nothing runs for the dump's bytes), so the bound, at
// most 1 % of the dump's time, is held on that work measured directly against the dump; the
// whole runs with and without it are printed beside, as on a busy machine they vary by more
// than 1 % from run to run. Then 1,000 steps saved one by one and undone: the time a step and
// the memory they hold (at most 24 MiB).
//
//   editor_undo_bench [megabytes]      (default 4)
#include "atascii/screen_state.h"
#include "dump_setup.h"
#include "frontends/common/editor.h"
#include "paired.h"
#include "shell/atascii_loop.h"
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

namespace {
constexpr double UNUSED_BOUND = 1.01;               // the dump's time with / without
constexpr double MEMORY_BOUND = 24.0 * 1024 * 1024; // 1,000 steps, bytes
constexpr std::size_t STEPS = 1000;

// Printable characters, inverse ones and line ends, the same every run.
std::string mixed_atascii(std::size_t size) {
    std::string s;
    s.reserve(size);
    uint32_t state = 4321;
    while (s.size() < size) {
        state = state * 1103515245u + 12345u;
        unsigned r = (state >> 16) % 100;
        s += char(r < 80 ? 0x20 + r % 0x5D : r < 95 ? 0xA0 + r : ATASCII_EOL);
    }
    return s;
}

struct Machine {
    std::unique_ptr<HeadlessFrontend> fe;
    Pc pc;
    Glyphex g{pc};
    AtasciiScreenState state{g};
    UndoHistory history;
};

// The dump through the loop: Alt-F5, no key for as many polls as bytes, F10. The seconds
// inside the loop.
double play(const std::string& dir, const std::string& dump, std::size_t bytes, bool undo) {
    Machine m;
    m.fe = dump_setup::dump_playing_frontend(dir, bytes);
    m.pc.frontend = m.fe.get();
    if (undo) {
        m.pc.machine_state = &m.state;
        m.pc.key_watch = &m.history;
    }
    std::snprintf(m.g.settings.dump_name, NAME_SIZE, "%s", dump.c_str());
    m.g.settings.translation = TRANSLATION_NONE;
    dump_setup::start_up_screen(m.g);
    double start = paired::thread_cpu_seconds();
    atascii_emulation_loop(m.g);
    double t = paired::thread_cpu_seconds() - start;
    if (m.g.run.dump_on != 0 || (undo && m.history.undo_steps() != 2)) {
        std::fprintf(stderr, "the dump did not play as meant\n");
        std::exit(2);
    }
    return t;
}
} // namespace

int main(int argc, char** argv) {
    double megabytes = argc > 1 ? std::atof(argv[1]) : 4;
    std::size_t size = std::size_t(megabytes * 1024 * 1024);
    char tmpl[] = "/tmp/glyphex-undo-bench-XXXXXX";
    if (!mkdtemp(tmpl)) return 2;
    std::string dir = tmpl, dump = dir + "/mixed.atascii";
    std::string bytes = mixed_atascii(size);
    dump_setup::write_bytes(dump, bytes);

    std::printf("The editor's undo: a dump of %.2f MB through the ATASCII loop, headless, delay "
                "0, with and without the undo layer (processor time)\n",
                double(size) / 1e6);
    const paired::Side without{"the dump", [&] { return play(dir, dump, size, false); }};
    // The layer's work in a run: the state saved before each of its two keys.
    Machine layer;
    layer.pc.machine_state = &layer.state;
    layer.g.term.graphics_screen = 1;
    gfx_set_mode(layer.g, 4);
    paired::Result unused = paired::compare(
        {"unused undo, processor time", paired::Bound::at_most(UNUSED_BOUND - 1), {3, 9}, "s"},
        paired::Ratio::Cost,
        {"the layer's work",
         [&] {
             UndoHistory h;
             double start = paired::thread_cpu_seconds();
             h.before_take(layer.pc, 0, 0x6C); // Alt-F5
             h.before_take(layer.pc, 0, 0x44); // F10
             return paired::thread_cpu_seconds() - start;
         }},
        without);
    paired::compare({"unused undo, processor time (noisy)", paired::Bound::none(), {3, 3}, "s"},
                    paired::Ratio::Cost,
                    {"with the layer", [&] { return play(dir, dump, size, true); }}, without);

    // 1,000 steps: the state saved before each key, then all undone.
    Machine m;
    dump_setup::QuietFrontend quiet;
    m.pc.frontend = &quiet;
    m.pc.machine_state = &m.state;
    dump_setup::start_up_screen(m.g);
    atascii_screen_set_up(m.g);
    UndoHistory history(STEPS);
    paired::Result save = paired::repeat(
        {"one step saved (of 1,000 in the history)", paired::Bound::none(), {3, 3}, "us"}, [&] {
            double start = paired::thread_cpu_seconds();
            for (std::size_t i = 0; i < STEPS; ++i) {
                atascii_put(m.g, uint8_t('A' + i % 26));
                history.before_take(m.pc, 'a', 30);
            }
            return (paired::thread_cpu_seconds() - start) * 1e6 / double(STEPS);
        });
    paired::Result undo =
        paired::repeat({"one step undone and redone", paired::Bound::none(), {3, 3}, "us"}, [&] {
            double start = paired::thread_cpu_seconds();
            int made = history.undo(m.pc, int(STEPS)) + history.redo(m.pc, int(STEPS));
            return (paired::thread_cpu_seconds() - start) * 1e6 / double(made > 0 ? made : 1);
        });
    paired::Result memory =
        paired::judge({"the memory of 1,000 steps", paired::Bound::at_most(MEMORY_BOUND), {}, "B"},
                      {double(history.bytes())});
    std::printf("  a state is %zu bytes\n", m.state.size());
    (void)save;
    (void)undo;
    std::remove(dump.c_str());
    std::remove((dir + "/play.script").c_str());
    rmdir(dir.c_str());
    return unused.held && memory.held ? 0 : 1;
}
