// The cost of the PC services that the program calls in its tightest loops: a keyboard poll
// with no key waiting, and one character through the teletype.
#include "core/glyphex.h"
#include "pc/dos.h"
#include "pc/video_bios.h"
#include "shell/key_reader.h"
#include <benchmark/benchmark.h>

namespace {
// A front end that never has a key and returns at once, as a busy window would.
struct NoKeys : Frontend {
    void poll(Pc&, bool) override {}
    void wait_key(Pc&) override {}
    void delay(Pc& pc, uint32_t ms) override { pc.clock_ms += ms; }
    int run_child(Pc&, const std::vector<std::string>&) override { return -1; }
};

void BM_ReadKeyNoKeyWaiting(benchmark::State& state) {
    NoKeys fe;
    Pc pc;
    pc.frontend = &fe;
    Glyphex g(pc);
    for (auto _ : state) benchmark::DoNotOptimize(read_key(g));
}
BENCHMARK(BM_ReadKeyNoKeyWaiting);

void BM_TeletypeCharacter(benchmark::State& state) {
    NoKeys fe;
    Pc pc;
    pc.frontend = &fe;
    bios_set_mode(pc, 3);
    // Text with line ends, so the cost includes the wraps and scrolls of a console that fills.
    const char text[] = "The quick brown fox jumps over the lazy dog. 0123456789\n";
    std::size_t i = 0;
    for (auto _ : state) {
        dos_putc(pc, text[i]);
        if (++i == sizeof text - 1) i = 0;
    }
    state.SetItemsProcessed(int64_t(state.iterations()));
}
BENCHMARK(BM_TeletypeCharacter);
} // namespace

BENCHMARK_MAIN();
