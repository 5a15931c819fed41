// GLYPHEX's start-up against png_hello (bench/reference/png_hello.c), a C program that links
// libc and libpng only: `glyphex --headless` with an empty script against png_hello reading the
// same 1 KB file and writing an 8x8 PNG, and `glyphex render` of that file to a PNG of the
// screen (320x200) against png_hello writing a picture of the same size and colours with
// libpng, so that what is compared is what GLYPHEX adds to libpng's own work: its start-up and
// the play. Each side is a batch of runs of the real program; the pairs alternate (paired.h)
// and the bound is on the median ratio of the batches' processor time (user and system, the
// exec and the dynamic loader's work included): the headless run and the render each at most
// twice their reference. Then the render against the 8x8 reference as a plain figure, and the
// shared objects each run maps, as the dynamic loader reports them (LD_DEBUG=files): the
// window, the terminal and SSH are modules that only their runs load.
//
// Run by hand: build-dir/bench/startup_bench
#include "paired.h"
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace {
constexpr double BOUND = 2.0; // times the reference's start-up
constexpr int BATCH = 20;     // runs a side in each pair
const paired::Rounds ROUNDS{5, 15};
// The render's start-up is the headless run's; its own work is the play, the picture made
// from the video memory straight in packed palette indices (libpng's compression of them is
// png_hello's work too), and the output written beside its name, synced and moved over it. It
// then ends the process without unwinding the emulated PC. 1.4 to 1.6 times png_hello's here.
const paired::Bound RENDER_BOUND = paired::Bound::at_most(BOUND);

// The shared objects a run maps: the names the dynamic loader reports loading (a "generating
// link map" line each), from its report in `dir`.
std::set<std::string> mapped_objects(const std::vector<std::string>& argv, const std::string& dir,
                                     bool& ran) {
    std::filesystem::path report = std::filesystem::path(dir) / "ld";
    // The runs' own messages (no display, no terminal) are not the report's.
    std::vector<std::string> traced = {"/bin/sh",
                                       "-c",
                                       "exec \"$@\" 2>/dev/null",
                                       "sh",
                                       "/usr/bin/env",
                                       "-u",
                                       "DISPLAY",
                                       "-u",
                                       "WAYLAND_DISPLAY",
                                       "LD_DEBUG=files",
                                       "LD_DEBUG_OUTPUT=" + report.string()};
    traced.insert(traced.end(), argv.begin(), argv.end());
    paired::run_child(traced, dir, "/dev/null", "/dev/null");
    std::set<std::string> objects;
    ran = false;
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(dir, ec)) {
        if (entry.path().filename().string().rfind("ld.", 0) != 0) continue;
        std::ifstream in(entry.path());
        for (std::string line; std::getline(in, line);) {
            std::size_t at = line.find("file=");
            if (at == std::string::npos || line.find("generating link map") == std::string::npos)
                continue;
            at += 5;
            std::string name = line.substr(at, line.find_first_of(" [", at) - at);
            objects.insert(name.substr(name.rfind('/') + 1));
        }
        ran = true;
        std::filesystem::remove(entry.path(), ec);
    }
    return objects;
}
} // namespace

int main() {
    std::string dir = (std::filesystem::temp_directory_path() / "startup_bench.XXXXXX").string();
    if (!mkdtemp(dir.data())) {
        perror("startup_bench: mkdtemp");
        return 1;
    }
    std::ofstream(dir + "/empty.txt").flush();
    {
        // 1 KB of ATASCII: lines of drawable codes ended by EOL.
        std::string art;
        for (int i = 0; art.size() < 1024; ++i)
            art += (i % 40 == 39) ? char(0x9B) : char(0x21 + (i * 7) % 90);
        art.resize(1024);
        std::ofstream(dir + "/art.atr", std::ios::binary) << art;
    }
    bool ok = true;
    // A batch of runs of argv; its processor time. A failed run fails the bench.
    auto batch = [&](const std::vector<std::string>& argv) {
        return [&, argv] {
            double cpu = 0;
            for (int i = 0; i < BATCH; ++i) {
                const paired::ChildRun r = paired::run_child(argv, dir, "/dev/null", "/dev/null");
                if (!r.ok()) {
                    std::fprintf(stderr, "startup_bench: %s %s failed (status %d)\n",
                                 argv[0].c_str(), argv.size() > 1 ? argv[1].c_str() : "", r.status);
                    ok = false;
                }
                cpu += r.cpu;
            }
            return cpu;
        };
    };
    const std::vector<std::string> headless = {GLYPHEX_BINARY, "--headless", "--script",
                                               "empty.txt"};
    // The whole screen with its status line at scale 1, unstretched: 320x200.
    const std::vector<std::string> render = {
        GLYPHEX_BINARY, "render",   "art.atr", "-o", "art.png",
        "--force",      "--status", "--scale", "1",  "--no-aspect"};
    const std::vector<std::string> reference = {PNG_HELLO, "art.atr", "hello.png"};
    const std::vector<std::string> screen = {PNG_HELLO, "art.atr", "screen.png", "320", "200"};
    const paired::Result h =
        paired::compare({"start-up of glyphex --headless with an empty script, processor time",
                         paired::Bound::at_most(BOUND), ROUNDS},
                        paired::Ratio::Cost, {"glyphex --headless", batch(headless)},
                        {"png_hello", batch(reference)});
    const paired::Result r = paired::compare(
        {"glyphex render of 1 KB to a 320x200 PNG, processor time", RENDER_BOUND, ROUNDS},
        paired::Ratio::Cost, {"glyphex render", batch(render)},
        {"png_hello 320x200", batch(screen)});
    std::printf("figure glyphex render of 1 KB / png_hello's 8x8 PNG: %s (the medians of the two "
                "comparisons' batches)\n",
                paired::number(paired::median(r.subject) / paired::median(h.reference)).c_str());

    // What each run maps. The window's and the terminal's runs find no display and no terminal
    // here: they load their module and stop.
    struct Run {
        const char* what;
        std::vector<std::string> argv;
    } runs[] = {
        {"png_hello", reference},
        {"glyphex --headless", headless},
        {"glyphex render", render},
        {"glyphex --frontend tty", {GLYPHEX_BINARY, "--frontend", "tty"}},
        {"glyphex --frontend sdl", {GLYPHEX_BINARY, "--frontend", "sdl"}},
    };
    for (const Run& run : runs) {
        bool ran = false;
        std::set<std::string> objects = mapped_objects(run.argv, dir, ran);
        if (!ran) {
            std::fprintf(stderr, "startup_bench: no loader report for %s\n", run.what);
            ok = false;
            continue;
        }
        std::ostringstream names;
        for (const std::string& name : objects) names << ' ' << name;
        std::printf("  %s maps %zu shared objects:%s\n", run.what, objects.size(),
                    names.str().c_str());
    }
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
    ok = ok && h.held && r.held;
    if (!ok) std::fprintf(stderr, "startup_bench: FAILED\n");
    return ok ? 0 : 1;
}
