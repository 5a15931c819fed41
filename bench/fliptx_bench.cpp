// fliptx against the tools used for the same jobs today, side by side in one run, on files of
// 100 MiB: `tr` with a 256-byte table for the full translation, `unix2dos` and `dos2unix` for
// the line ends. Prints the ratios of processor and wall-clock time and exits non-zero when
// fliptx takes more processor time than the reference.
//
// Run by hand: build-dir/bench/fliptx_bench [Google Benchmark flags]
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <spawn.h>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "atascii/tables.h"

extern char** environ;

namespace {

constexpr size_t FILE_SIZE = 100u * 1024 * 1024;
constexpr int ROUNDS = 5;

std::string work_dir;
std::string path(const char* name) {
    return work_dir + "/" + name;
}

// Runs `argv` with standard input and output on the given files ("" leaves them alone);
// returns its exit status, or -1 when it could not run. cpu receives the processor time the
// program took (user and system).
int run(const std::vector<std::string>& argv, const std::string& in, const std::string& out,
        double* cpu = nullptr) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (!in.empty()) posix_spawn_file_actions_addopen(&actions, 0, in.c_str(), O_RDONLY, 0);
    if (!out.empty())
        posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                         0644);
    std::vector<char*> args;
    for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    pid_t pid;
    const int rc = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) return -1;
    int ws = 0;
    struct rusage usage {};
    wait4(pid, &ws, 0, &usage);
    if (cpu)
        *cpu = double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
               double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
    return WIFEXITED(ws) ? WEXITSTATUS(ws) : -1;
}

// The tr argument that names the bytes of `bytes` in octal, so that every value survives.
std::string tr_set(const std::vector<uint8_t>& bytes) {
    std::string s;
    char buf[8];
    for (uint8_t b : bytes) {
        snprintf(buf, sizeof buf, "\\%03o", b);
        s += buf;
    }
    return s;
}

std::vector<uint8_t> identity() {
    std::vector<uint8_t> v(256);
    for (unsigned b = 0; b < 256; ++b) v[b] = static_cast<uint8_t>(b);
    return v;
}

// The one-byte maps of the full translation; the end of line, which fliptx widens to two
// bytes, becomes a single CR for tr.
std::vector<uint8_t> ascii_map() {
    std::vector<uint8_t> v(256);
    for (unsigned b = 0; b < 256; ++b) v[b] = b == 0x9B ? 0x0D : to_ascii(b & 0x7Fu);
    return v;
}
std::vector<uint8_t> atascii_map() {
    std::vector<uint8_t> v(256);
    for (unsigned b = 0; b < 256; ++b) v[b] = to_atascii(b);
    return v;
}

// Writes the same text three times: with CR LF (a PC file), with LF (a Unix file) and with the
// ATASCII end of line, where some characters are inverse. Each is at least FILE_SIZE bytes.
void make_inputs() {
    std::ofstream dos(path("dos.txt"), std::ios::binary), unix_(path("unix.txt"), std::ios::binary),
        atari(path("atari.txt"), std::ios::binary);
    std::mt19937 rng(6502);
    size_t written = 0;
    std::string line, inverse;
    while (written < FILE_SIZE) {
        line.clear();
        inverse.clear();
        const unsigned length = rng() % 80;
        for (unsigned i = 0; i < length; ++i) {
            const char c = static_cast<char>(0x20 + rng() % 95);
            line.push_back(c);
            inverse.push_back(rng() % 10 == 0 ? static_cast<char>(c | 0x80) : c);
        }
        dos << line << "\r\n";
        unix_ << line << "\n";
        atari << inverse << '\x9B';
        written += line.size() + 1;
    }
}

// The fastest run of each program, by job name: its wall-clock time, and its processor time.
std::map<std::string, double> seconds, cpu_seconds;

struct Job {
    const char* name;
    std::vector<std::string> argv;
    const char* in;  // the input file
    const char* out; // the output file
    bool piped;      // the files are standard input and output rather than arguments
};

std::vector<Job> jobs() {
    const std::string fliptx = FLIPTX_BINARY;
    auto fliptx_job = [&](const char* name, const char* dir, const char* mode, const char* in,
                          const char* out) {
        return Job{name, {fliptx, dir, mode, path(in), path(out)}, in, out, false};
    };
    return {
        fliptx_job("fliptx --to-ascii --all", "--to-ascii", "--all", "atari.txt", "o1"),
        {"tr (ATASCII to ASCII table)",
         {"tr", tr_set(identity()), tr_set(ascii_map())},
         "atari.txt",
         "o2",
         true},
        fliptx_job("fliptx --to-atascii --all", "--to-atascii", "--all", "dos.txt", "o3"),
        {"tr (ASCII to ATASCII table)",
         {"tr", tr_set(identity()), tr_set(atascii_map())},
         "dos.txt",
         "o4",
         true},
        fliptx_job("fliptx --to-ascii --crlf", "--to-ascii", "--crlf", "atari.txt", "o5"),
        {"unix2dos", {"unix2dos", "-q"}, "unix.txt", "o6", true},
        fliptx_job("fliptx --to-atascii --crlf", "--to-atascii", "--crlf", "dos.txt", "o7"),
        {"dos2unix", {"dos2unix", "-q"}, "dos.txt", "o8", true},
    };
}

uintmax_t size_of(const char* name) {
    return std::filesystem::file_size(path(name));
}

// The reference tools must have done the same job, or the comparison means nothing.
bool outputs_agree() {
    bool ok = true;
    auto expect = [&](bool cond, const char* what) {
        if (!cond) fprintf(stderr, "fliptx_bench: %s\n", what);
        ok = ok && cond;
    };
    expect(size_of("o2") == size_of("atari.txt") && size_of("o4") == size_of("dos.txt"),
           "tr did not translate byte for byte");
    expect(size_of("o6") == size_of("o5"), "unix2dos and fliptx --crlf differ in size");
    expect(size_of("o8") == size_of("o7"), "dos2unix and fliptx --crlf differ in size");
    // The bytes of tr's table must be those of fliptx's table, byte for byte.
    std::ofstream(path("bytes"), std::ios::binary)
        .write(reinterpret_cast<const char*>(identity().data()), 256);
    run({"tr", tr_set(identity()), tr_set(atascii_map())}, path("bytes"), path("tr_bytes"));
    run({FLIPTX_BINARY, "--to-atascii", "--all", path("bytes"), path("fliptx_bytes")}, "", "");
    std::ifstream a(path("tr_bytes"), std::ios::binary), b(path("fliptx_bytes"), std::ios::binary);
    std::string ta((std::istreambuf_iterator<char>(a)), {}),
        tb((std::istreambuf_iterator<char>(b)), {});
    // fliptx drops the LF (0x0A); tr keeps it.
    if (ta.size() == 256) ta.erase(0x0A, 1);
    expect(ta == tb, "tr's table is not fliptx's table");
    return ok;
}

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    std::string pattern = (std::filesystem::temp_directory_path() / "fliptx_bench.XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) {
        perror("fliptx_bench: mkdtemp");
        return 1;
    }
    work_dir = pattern;
    make_inputs();
    printf("inputs: %ju bytes (CR LF), %ju (LF), %ju (ATASCII) in %s\n", size_of("dos.txt"),
           size_of("unix.txt"), size_of("atari.txt"), work_dir.c_str());

    // Each pair (fliptx, then its reference) runs in turns, ROUNDS times, and each side keeps
    // its fastest run: a load that comes and goes on the machine then touches both alike.
    const std::vector<Job> all = jobs();
    for (size_t i = 0; i + 1 < all.size(); i += 2) {
        const Job pair[2] = {all[i], all[i + 1]};
        benchmark::RegisterBenchmark(
            (std::string(pair[0].name) + " | " + pair[1].name).c_str(),
            [pair](benchmark::State& state) {
                for (auto _ : state) {
                    for (int round = 0; round < ROUNDS; ++round)
                        for (const Job& job : pair) {
                            const auto start = std::chrono::steady_clock::now();
                            double cpu = 0;
                            const int rc = job.piped
                                               ? run(job.argv, path(job.in), path(job.out), &cpu)
                                               : run(job.argv, "", "", &cpu);
                            const double t = std::chrono::duration<double>(
                                                 std::chrono::steady_clock::now() - start)
                                                 .count();
                            if (rc != 0) {
                                state.SkipWithError("a program failed");
                                return;
                            }
                            auto best = seconds.find(job.name);
                            if (best == seconds.end() || t < best->second) seconds[job.name] = t;
                            auto best_cpu = cpu_seconds.find(job.name);
                            if (best_cpu == cpu_seconds.end() || cpu < best_cpu->second)
                                cpu_seconds[job.name] = cpu;
                        }
                }
            })
            ->Iterations(1)
            ->UseRealTime()
            ->Unit(benchmark::kMillisecond);
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();

    bool ok = outputs_agree();
    // The bound is on the processor time, the work each program does. The wall-clock time is
    // shown too; on top of that work it holds the kernel's write-back of the output file, the
    // same for both programs, which varies from run to run by more than their difference.
    printf("\ntime of fliptx / time of the reference, best of %d (below 1 means fliptx is "
           "faster):\n",
           ROUNDS);
    printf("  %-28s    %-30s %9s %9s\n", "", "", "processor", "wall");
    for (size_t i = 0; i + 1 < all.size(); i += 2) {
        const auto f = cpu_seconds.find(all[i].name), r = cpu_seconds.find(all[i + 1].name);
        if (f == cpu_seconds.end() || r == cpu_seconds.end() || r->second <= 0) {
            printf("  %-28s no result\n", all[i].name);
            ok = false;
            continue;
        }
        const double ratio = f->second / r->second;
        const double wall = seconds[all[i].name] / seconds[all[i + 1].name];
        printf("  %-28s vs %-30s %9.3f %9.3f%s\n", all[i].name, all[i + 1].name, ratio, wall,
               ratio > 1.0 ? "  SLOWER" : "");
        if (ratio > 1.0) ok = false;
    }
    std::error_code ec;
    std::filesystem::remove_all(work_dir, ec);
    if (!ok) fprintf(stderr, "fliptx_bench: FAILED\n");
    return ok ? 0 : 1;
}
