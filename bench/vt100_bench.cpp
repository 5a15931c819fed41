// The VT100 screen against libvterm, side by side in one run, on two streams of 10 MiB: plain
// text in lines, and a stream dense with cursor addressing, erases and attribute changes.
// GLYPHEX takes the bytes one at a time through vt_input onto the emulated PC's text screen;
// libvterm takes them through vterm_input_write into its screen layer (25 x 80). Prints the
// time ratios and exits non-zero when GLYPHEX is the slower one on either stream.
//
// Run by hand: build-dir/bench/vt100_bench [Google Benchmark flags]
#include "bench_reporter.h"
#include <benchmark/benchmark.h>

#include "core/glyphex.h"
#include "pc/pc.h"
#include "pc/video_bios.h"
#include "vt100/input.h"
#include "vt100/reset.h"

#include <algorithm>
#include <cstdio>
#include <map>
#include <random>
#include <string>

#ifdef GLYPHEX_HAVE_VTERM
#include <vterm.h>
#endif

namespace {

constexpr size_t STREAM_SIZE = 10u * 1024 * 1024;
constexpr size_t CHUNK = 4096;

// Lines of 0 to 79 printable characters, each ended by CR LF.
std::string plain_stream() {
    std::mt19937 rng(1978);
    std::string s;
    s.reserve(STREAM_SIZE + 100);
    while (s.size() < STREAM_SIZE) {
        unsigned length = rng() % 80;
        for (unsigned i = 0; i < length; ++i) s.push_back(char(0x20 + rng() % 95));
        s += "\r\n";
    }
    return s;
}

// Short runs of text between cursor positions, relative moves, line and screen erases and
// attribute changes: what a full-screen program sends.
std::string dense_stream() {
    std::mt19937 rng(1982);
    std::string s;
    s.reserve(STREAM_SIZE + 100);
    const char* attributes[] = {"\x1b[m",    "\x1b[1m", "\x1b[7m",
                                "\x1b[1;7m", "\x1b[4m", "\x1b[0;5m"};
    const char* erases[] = {"\x1b[K", "\x1b[1K", "\x1b[2K", "\x1b[J", "\x1b[1J"};
    const char moves[] = {'A', 'B', 'C', 'D'};
    char buffer[32];
    while (s.size() < STREAM_SIZE) {
        std::snprintf(buffer, sizeof buffer, "\x1b[%u;%uH", unsigned(1 + rng() % 24),
                      unsigned(1 + rng() % 80));
        s += buffer;
        s += attributes[rng() % 6];
        unsigned length = 1 + rng() % 12;
        for (unsigned i = 0; i < length; ++i) s.push_back(char(0x20 + rng() % 95));
        switch (rng() % 4) {
        case 0:
            s += erases[rng() % 5];
            break;
        case 1:
            std::snprintf(buffer, sizeof buffer, "\x1b[%u%c", unsigned(1 + rng() % 10),
                          moves[rng() % 4]);
            s += buffer;
            break;
        default:
            break;
        }
        if (rng() % 500 == 0) s += "\x1b[2J";
    }
    return s;
}

const std::string& stream(int which) {
    static const std::string plain = plain_stream(), dense = dense_stream();
    return which == 0 ? plain : dense;
}

// A front end with no keys and no waiting: the bench never polls.
class NoKeys : public Frontend {
  public:
    void poll(Pc&, bool) override {}
    void wait_key(Pc&) override { throw PowerOff{1}; }
    void delay(Pc&, uint32_t) override {}
    int run_child(Pc&, const std::vector<std::string>&) override { return -1; }
};

void BM_glyphex(benchmark::State& state) {
    const std::string& bytes = stream(int(state.range(0)));
    NoKeys fe;
    Pc pc;
    pc.frontend = &fe;
    Glyphex g(pc);
    bios_set_mode(pc, 3);
    vt_startup(g);
    for (auto _ : state) {
        for (char c : bytes) vt_input(g, uint8_t(c));
        benchmark::DoNotOptimize(pc.video.memory[0]);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes.size()));
}

#ifdef GLYPHEX_HAVE_VTERM
void BM_libvterm(benchmark::State& state) {
    const std::string& bytes = stream(int(state.range(0)));
    VTerm* vt = vterm_new(25, 80);
    vterm_set_utf8(vt, 0);
    VTermScreen* screen = vterm_obtain_screen(vt);
    vterm_screen_reset(screen, 1);
    char discard[256];
    for (auto _ : state) {
        // In the pieces a terminal's read would deliver; libvterm 0.1.4 crashes on one write
        // of many megabytes.
        for (size_t at = 0; at < bytes.size(); at += CHUNK) {
            vterm_input_write(vt, bytes.data() + at, std::min(CHUNK, bytes.size() - at));
            while (vterm_output_read(vt, discard, sizeof discard) > 0) {
            }
        }
        VTermScreenCell cell;
        vterm_screen_get_cell(screen, VTermPos{0, 0}, &cell);
        benchmark::DoNotOptimize(cell.chars[0]);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes.size()));
    vterm_free(vt);
}
#endif

} // namespace

BENCHMARK(BM_glyphex)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();
#ifdef GLYPHEX_HAVE_VTERM
BENCHMARK(BM_libvterm)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();
#endif

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    std::printf("streams: plain text %zu bytes, dense with sequences %zu bytes\n", stream(0).size(),
                stream(1).size());
    TimesReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    std::map<std::string, double> seconds; // real time per run, by benchmark name and stream
    for (const auto& [name, ns] : reporter.ns_per_iteration) seconds[name] = ns / 1e9;
#ifdef GLYPHEX_HAVE_VTERM
    int status = 0;
    const char* names[] = {"plain text", "dense with sequences"};
    for (int which = 0; which < 2; ++which) {
        std::string arg = "/";
        arg += std::to_string(which);
        arg += "/real_time";
        auto ours = seconds.find("BM_glyphex" + arg), theirs = seconds.find("BM_libvterm" + arg);
        if (ours == seconds.end() || theirs == seconds.end()) continue; // filtered out
        double ratio = theirs->second / ours->second;
        std::printf("%-22s GLYPHEX %.1f ms, libvterm %.1f ms: GLYPHEX %.2fx as fast\n",
                    names[which], ours->second * 1e3, theirs->second * 1e3, ratio);
        if (ratio < 1.0) status = 1;
    }
    if (status) std::printf("GLYPHEX is slower than libvterm\n");
    return status;
#else
    std::printf("libvterm is not installed: no comparison (apt-get install libvterm-dev)\n");
    return 0;
#endif
}
