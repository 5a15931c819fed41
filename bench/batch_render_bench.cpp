// A collection in one run: `glyphex render` of a folder of 200 files of 2000 bytes into PNGs,
// against Debian's ansilove rendering 200 ANSI files of the same size to PNG one by one (a
// process a file, as a script over a collection runs it). Alternating pairs of wall time
// (paired.h): with -j 4 GLYPHEX must be at least three times as fast, with -j 1 at most as slow
// per file. With fewer than 4 cores the -j 4 figure is printed with the count of cores and
// holds no bound. Exits non-zero when a bound is missed, 2 when ansilove is not installed.
//
// Run by hand: build-dir/bench/batch_render_bench
#include "paired.h"
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <unistd.h>
#include <vector>

namespace {
namespace fs = std::filesystem;
constexpr int FILES = 200;
constexpr std::size_t FILE_BYTES = 2000;

// ATASCII: printable characters, control graphics and line ends, after a clear.
std::string atascii_file(std::mt19937& rng) {
    std::string s = "\x7D";
    while (s.size() < FILE_BYTES) {
        unsigned r = rng() % 40;
        s += r == 0 ? '\x9B' : r < 6 ? char(rng() % 0x1B) : char(0x20 + rng() % 0x5D);
    }
    return s;
}

// ANSI art of the same size: colour changes, blocks and line ends.
std::string ansi_file(std::mt19937& rng) {
    std::string s;
    while (s.size() < FILE_BYTES) {
        unsigned r = rng() % 40;
        if (r == 0)
            s += "\r\n";
        else if (r < 3)
            s += "\x1b[" + std::to_string(30 + rng() % 8) + ";" + std::to_string(40 + rng() % 8) +
                 "m";
        else
            s += r < 10 ? char(0xB0 + rng() % 4) : char(0x20 + rng() % 0x5E);
    }
    s.resize(FILE_BYTES);
    return s;
}

void write(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}
} // namespace

int main() {
    std::string ansilove = "/usr/bin/ansilove";
    if (!fs::exists(ansilove)) {
        std::fprintf(stderr,
                     "batch_render_bench: ansilove is not installed (tools/deps.sh test)\n");
        return 2;
    }
    std::string root =
        fs::temp_directory_path() / ("glyphex-batch-bench-" + std::to_string(getpid()));
    fs::create_directories(root + "/atr");
    fs::create_directories(root + "/ans");
    fs::create_directories(root + "/out");
    fs::create_directories(root + "/ansout");
    std::mt19937 rng(1);
    for (int i = 0; i < FILES; ++i) {
        write(root + "/atr/" + std::to_string(i) + ".atr", atascii_file(rng));
        write(root + "/ans/" + std::to_string(i) + ".ans", ansi_file(rng));
    }
    auto glyphex = [&](const char* jobs) {
        return [&root, jobs]() {
            paired::ChildRun r = paired::run_child({GLYPHEX_BINARY, "render", "-j", jobs, "--force",
                                                    root + "/atr", "-o", root + "/out/"},
                                                   "", "", "/dev/null");
            if (!r.ok()) std::fprintf(stderr, "batch_render_bench: glyphex render failed\n");
            return r.wall;
        };
    };
    auto one_by_one = [&]() {
        double start = paired::wall_seconds();
        for (int i = 0; i < FILES; ++i) {
            std::string n = std::to_string(i);
            paired::ChildRun r = paired::run_child(
                {ansilove, "-q", "-o", root + "/ansout/" + n + ".png", root + "/ans/" + n + ".ans"},
                "", "", "/dev/null");
            if (!r.ok())
                std::fprintf(stderr, "batch_render_bench: ansilove failed on %s\n", n.c_str());
        }
        return paired::wall_seconds() - start;
    };
    long cores = sysconf(_SC_NPROCESSORS_ONLN);
    bool ok = true;
    paired::Measure four{"200 files, glyphex render -j 4 against ansilove one by one (wall, " +
                             std::to_string(cores) + " cores)",
                         cores >= 4 ? paired::Bound::at_least(3) : paired::Bound::none()};
    ok &= paired::compare(four, paired::Ratio::Speed, {"glyphex -j 4", glyphex("4")},
                          {"ansilove", one_by_one})
              .held;
    paired::Measure one{"200 files, glyphex render -j 1 against ansilove one by one (wall cost)",
                        paired::Bound::at_most(1)};
    ok &= paired::compare(one, paired::Ratio::Cost, {"glyphex -j 1", glyphex("1")},
                          {"ansilove", one_by_one})
              .held;
    fs::remove_all(root);
    return ok ? 0 : 1;
}
