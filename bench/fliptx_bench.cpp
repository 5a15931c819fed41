// fliptx against the tools used for the same jobs today, side by side in one run, on files of
// 100 MiB: `tr` with a 256-byte table for the full translation, `unix2dos` and `dos2unix` for
// the line ends; and on a file of 256 MiB, `iconv -f CP437 -t UTF-8` for the conversion to
// UTF-8. Each pair of programs runs in alternating pairs (paired.h), decided on the median
// ratio of their processor time (user and system); the wall-clock ratio is printed beside.
// Exits non-zero when fliptx takes more processor time than the reference (for UTF-8, more
// than half of it).
//
// Run by hand: build-dir/bench/fliptx_bench
#include "atascii/tables.h"
#include "paired.h"
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

constexpr size_t FILE_SIZE = 100u * 1024 * 1024;
constexpr size_t UTF8_FILE_SIZE = 256u * 1024 * 1024;
constexpr double UTF8_BOUND = 0.5; // of iconv's processor time

std::string work_dir;
std::string path(const char* name) {
    return work_dir + "/" + name;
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

// The ATASCII text of make_inputs, at least `size` bytes, alone (for the UTF-8 conversion).
void make_atascii(const char* name, size_t size) {
    std::ofstream atari(path(name), std::ios::binary);
    std::mt19937 rng(6502);
    std::string text;
    text.reserve(1 << 20);
    size_t written = 0;
    while (written < size) {
        const unsigned length = rng() % 80;
        for (unsigned i = 0; i < length; ++i) {
            const char c = static_cast<char>(0x20 + rng() % 95);
            text.push_back(rng() % 10 == 0 ? static_cast<char>(c | 0x80) : c);
        }
        text.push_back('\x9B');
        if (text.size() >= (1 << 20) || written + text.size() >= size) {
            atari.write(text.data(), std::streamsize(text.size()));
            written += text.size();
            text.clear();
        }
    }
}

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
    paired::run_child({"tr", tr_set(identity()), tr_set(atascii_map())}, "", path("bytes"),
                      path("tr_bytes"));
    paired::run_child(
        {FLIPTX_BINARY, "--to-atascii", "--all", path("bytes"), path("fliptx_bytes")});
    std::ifstream a(path("tr_bytes"), std::ios::binary), b(path("fliptx_bytes"), std::ios::binary);
    std::string ta((std::istreambuf_iterator<char>(a)), {}),
        tb((std::istreambuf_iterator<char>(b)), {});
    // fliptx drops the LF (0x0A); tr keeps it.
    if (ta.size() == 256) ta.erase(0x0A, 1);
    expect(ta == tb, "tr's table is not fliptx's table");
    return ok;
}

// A job as one side of a comparison: its processor time, its wall time kept beside.
paired::Side side(const Job& job, std::vector<double>& wall, bool& ok) {
    return {job.name, [&job, &wall, &ok] {
                const paired::ChildRun r =
                    job.piped ? paired::run_child(job.argv, "", path(job.in), path(job.out))
                              : paired::run_child(job.argv);
                if (!r.ok()) {
                    std::fprintf(stderr, "fliptx_bench: %s failed (status %d)\n",
                                 job.argv[0].c_str(), r.status);
                    ok = false;
                }
                wall.push_back(r.wall);
                return r.cpu;
            }};
}

// fliptx's job against the reference's in pairs, held to at most `bound` times its processor
// time; the median wall-clock ratio printed beside.
bool compare_jobs(const char* what, double bound, const Job& ours, const Job& theirs, bool& ok) {
    std::vector<double> wall_ours, wall_theirs;
    const paired::Result r =
        paired::compare({what, paired::Bound::at_most(bound), {3, 9}}, paired::Ratio::Cost,
                        side(ours, wall_ours, ok), side(theirs, wall_theirs, ok));
    std::vector<double> wall_ratios;
    for (size_t k = 0; k < wall_ours.size(); ++k)
        wall_ratios.push_back(wall_ours[k] / wall_theirs[k]);
    printf("  wall clock: %s / %s %.3f\n", ours.name, theirs.name, paired::median(wall_ratios));
    return r.held;
}

} // namespace

int main() {
    std::string pattern = (std::filesystem::temp_directory_path() / "fliptx_bench.XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) {
        perror("fliptx_bench: mkdtemp");
        return 1;
    }
    work_dir = pattern;
    make_inputs();
    printf("inputs: %ju bytes (CR LF), %ju (LF), %ju (ATASCII) in %s\n", size_of("dos.txt"),
           size_of("unix.txt"), size_of("atari.txt"), work_dir.c_str());

    // The bound is on the processor time, the work each program does. The wall-clock time is
    // shown too; on top of that work it holds the kernel's write-back of the output file, the
    // same for both programs, which varies from run to run by more than their difference.
    bool ok = true, runs_ok = true;
    const std::vector<Job> all = jobs();
    for (size_t i = 0; i + 1 < all.size(); i += 2)
        ok = compare_jobs("processor time", 1.0, all[i], all[i + 1], runs_ok) && ok;
    ok = outputs_agree() && runs_ok && ok;

    // To UTF-8: the other files are gone first, to spare the disk.
    for (const char* name :
         {"dos.txt", "unix.txt", "atari.txt", "o1", "o2", "o3", "o4", "o5", "o6", "o7", "o8"})
        std::filesystem::remove(path(name));
    make_atascii("utf8_in.atr", UTF8_FILE_SIZE);
    printf("input: %ju bytes of ATASCII\n", size_of("utf8_in.atr"));
    const Job to_utf8{"fliptx --to-utf8",
                      {FLIPTX_BINARY, "--to-utf8", path("utf8_in.atr"), path("u1")},
                      "utf8_in.atr",
                      "u1",
                      false};
    const Job iconv{"iconv -f CP437 -t UTF-8",
                    {"iconv", "-f", "CP437", "-t", "UTF-8"},
                    "utf8_in.atr",
                    "u2",
                    true};
    ok = compare_jobs("to UTF-8, processor time", UTF8_BOUND, to_utf8, iconv, runs_ok) && ok;
    // Every byte gives at least one: a side that stopped short fails.
    if (size_of("u1") < UTF8_FILE_SIZE || size_of("u2") < UTF8_FILE_SIZE) {
        fprintf(stderr, "fliptx_bench: a conversion to UTF-8 stopped short\n");
        ok = false;
    }
    ok = ok && runs_ok;
    std::error_code ec;
    std::filesystem::remove_all(work_dir, ec);
    if (!ok) fprintf(stderr, "fliptx_bench: FAILED\n");
    return ok ? 0 : 1;
}
