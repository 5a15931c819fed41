// A dump played through each emulation loop of the real glyphex binary, headless, delay 0,
// against a small C program that does the same drawing the plain way, in the same run:
//
// - VT100: 16 MiB of text lines with CR LF, now and then a cursor position, bold and reverse
//   on and off, and an erase to the end of the line, played in the ASCII loop; the reference
//   feeds the same file to libvterm's screen layer in pieces of 4096 bytes.
// - ATASCII: 16 MiB of printable ATASCII codes (plain and inverse) played in the ATASCII loop
//   (translation None); the reference draws the same characters pixel by pixel with the same
//   font at the same cells, three glyphs a character, scrolling as the screen does.
//
// The programs run in turns, ROUNDS rounds; the figures are the medians of each one's
// processor time (user and system) and wall-clock time, and the ratio that is held to its bound
// is the median of the rounds' ratios (each of a run of glyphex and the reference's run next to
// it, which share the machine's state of the moment). Both sides must end on the same
// screen: the text of the VT100 rows, the frame buffer of the ATASCII text rows. Exits with
// status 1 when the VT100 dump is not at least twice as fast as libvterm's screen layer, the
// ATASCII dump not at least three times as fast as the per-pixel drawing (in processor time),
// or a glyphex run's peak resident size is 16 MiB or more.
//
//   dump_play_bench [megabytes] [rounds]      (default 16 and 9)
#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {
constexpr double VT100_BOUND = 2.0;
constexpr double ATASCII_BOUND = 3.0;
constexpr long PEAK_KIB_BOUND = 16 * 1024;

struct Run {
    double cpu = 0, wall = 0;
    long peak_kib = 0;
};

[[noreturn]] void fail(const std::string& message) {
    std::fprintf(stderr, "dump_play_bench: %s\n", message.c_str());
    std::exit(2);
}

// Runs argv in dir with standard output to out_path (when given); its processor time, wall
// time and peak resident size.
Run run(const std::vector<std::string>& argv, const std::string& dir,
        const std::string& out_path = "") {
    auto start = std::chrono::steady_clock::now();
    pid_t pid = fork();
    if (pid < 0) fail(std::string("fork: ") + std::strerror(errno));
    if (pid == 0) {
        if (chdir(dir.c_str()) != 0) _exit(126);
        if (!out_path.empty()) {
            int fd = open(out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            if (fd < 0) _exit(126);
            dup2(fd, 1);
        }
        std::vector<char*> args;
        for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
        args.push_back(nullptr);
        execv(args[0], args.data());
        _exit(127);
    }
    int status = 0;
    struct rusage usage {};
    if (wait4(pid, &status, 0, &usage) != pid) fail("wait4 failed");
    Run r;
    r.wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    r.cpu = double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
            double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
    r.peak_kib = usage.ru_maxrss;
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        fail(argv[0] + " failed (status " + std::to_string(status) + ")");
    return r;
}

void write_file(const std::string& path, const std::string& data) {
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f || std::fwrite(data.data(), 1, data.size(), f) != data.size() || std::fclose(f) != 0)
        fail("cannot write " + path);
}

std::string read_file(const std::string& path) {
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) fail("cannot read " + path);
    std::string s;
    char buffer[65536];
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, f)) > 0;) s.append(buffer, n);
    std::fclose(f);
    return s;
}

struct Random {
    uint32_t state;
    uint32_t next() {
        state = state * 1103515245u + 12345u;
        return (state >> 8) & 0xFFFFFF;
    }
};

// A stream written to its file as it is made, in pieces: the parent never holds the whole of
// it, since a child forked from a big parent counts the parent's memory in its peak resident
// size until its exec.
class StreamFile {
  public:
    explicit StreamFile(const std::string& path) : path_(path), f_(std::fopen(path.c_str(), "wb")) {
        if (!f_) fail("cannot write " + path);
    }
    ~StreamFile() {
        flush();
        if (std::fclose(f_) != 0) fail("cannot write " + path_);
    }
    std::string& bytes() { return piece_; }
    std::size_t size() const { return written_ + piece_.size(); }
    void flush() {
        if (std::fwrite(piece_.data(), 1, piece_.size(), f_) != piece_.size())
            fail("cannot write " + path_);
        written_ += piece_.size();
        piece_.clear();
    }

  private:
    std::string path_;
    FILE* f_;
    std::string piece_;
    std::size_t written_ = 0;
};

// Lines of printable ASCII ended by CR LF; now and then a line starts with a cursor position,
// turns bold and reverse on or off, or ends with an erase to the end of the line. No line
// reaches the last column, so no line wraps. Returns the size written.
std::size_t write_vt100_stream(const std::string& path, std::size_t size) {
    Random random{1978};
    StreamFile out(path);
    std::string& s = out.bytes();
    char buffer[32];
    while (out.size() < size) {
        unsigned start = 1;
        if (random.next() % 8 == 0) {
            start = 1 + random.next() % 40;
            std::snprintf(buffer, sizeof buffer, "\x1b[%u;%uH", 1 + random.next() % 24, start);
            s += buffer;
        }
        unsigned r = random.next() % 16;
        if (r == 0) s += "\x1b[1;7m";
        if (r == 1) s += "\x1b[0m";
        unsigned length = random.next() % (80 - start);
        for (unsigned i = 0; i < length; ++i) s += char(0x20 + random.next() % 95);
        if (random.next() % 8 == 0) s += "\x1b[K";
        s += "\r\n";
        if (s.size() >= 65536) out.flush();
    }
    return out.size();
}

// Printable ATASCII codes, a quarter of them inverse; no screen-control code and no end of
// line. The size is no multiple of 40, so the last character leaves the cursor on a text row.
std::size_t write_atascii_stream(const std::string& path, std::size_t size) {
    auto control = [](unsigned c) {
        return (c >= 0x1C && c <= 0x1F) || (c >= 0x7D && c <= 0x7F) || (c >= 0x9B && c <= 0x9F) ||
               c >= 0xFD;
    };
    Random random{1979};
    StreamFile out(path);
    std::string& s = out.bytes();
    while (out.size() < size) {
        unsigned c = random.next() % 128;
        if (random.next() % 4 == 0) c |= 0x80;
        if (!control(c)) s += char(c);
        if (s.size() >= 65536) out.flush();
    }
    return out.size();
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

struct Figures {
    std::vector<double> cpu, wall;
    long peak_kib = 0;
    void add(const Run& r) {
        cpu.push_back(r.cpu);
        wall.push_back(r.wall);
        peak_kib = std::max(peak_kib, r.peak_kib);
    }
};

// The frame buffer's scan lines 0..191 (text rows 0..23), two banks of 80-byte lines.
std::string text_rows_of_frame_buffer(const std::string& fb) {
    if (fb.size() != 0x4000) fail("a frame buffer of " + std::to_string(fb.size()) + " bytes");
    std::string rows;
    for (int s = 0; s < 192; ++s) rows += fb.substr((s & 1) * 0x2000 + (s >> 1) * 80, 80);
    return rows;
}

// The first 24 lines of a text snapshot.
std::string first_rows(const std::string& text, int rows) {
    std::size_t at = 0;
    for (int i = 0; i < rows && at != std::string::npos; ++i) {
        at = text.find('\n', at);
        if (at != std::string::npos) ++at;
    }
    return text.substr(0, at);
}

bool report(const char* what, const Figures& ours, const Figures& theirs, const char* reference,
            double bound, std::size_t bytes) {
    std::vector<double> ratios, wall_ratios;
    for (std::size_t i = 0; i < ours.cpu.size(); ++i) {
        ratios.push_back(theirs.cpu[i] / ours.cpu[i]);
        wall_ratios.push_back(theirs.wall[i] / ours.wall[i]);
    }
    double cpu_ratio = median(ratios);
    double wall_ratio = median(wall_ratios);
    double rate = double(bytes) / median(ours.cpu) / 1e6;
    std::printf("%s: glyphex %.2f s (%.1f million bytes a second, wall %.2f s), %s %.2f s "
                "(wall %.2f s): %.2fx as fast (wall %.2fx), bound %.1fx; peak %ld KiB\n",
                what, median(ours.cpu), rate, median(ours.wall), reference, median(theirs.cpu),
                median(theirs.wall), cpu_ratio, wall_ratio, bound, ours.peak_kib);
    bool ok = true;
    if (cpu_ratio < bound) {
        std::printf("  FAILED: below %.1fx\n", bound);
        ok = false;
    }
    if (ours.peak_kib >= PEAK_KIB_BOUND) {
        std::printf("  FAILED: peak resident size %ld KiB, bound %ld KiB\n", ours.peak_kib,
                    PEAK_KIB_BOUND);
        ok = false;
    }
    return ok;
}
} // namespace

int main(int argc, char** argv) {
    std::size_t megabytes = argc > 1 ? std::strtoul(argv[1], nullptr, 10) : 16;
    int rounds = argc > 2 ? std::atoi(argv[2]) : 9;
    if (megabytes == 0 || rounds <= 0) fail("usage: dump_play_bench [megabytes] [rounds]");
    std::size_t size = (megabytes << 20) + 7;

    char pattern[] = "/tmp/dump_play_bench.XXXXXX";
    if (!mkdtemp(pattern)) fail("cannot make a temporary folder");
    std::string dir = pattern;
    const std::string glyphex = GLYPHEX_BINARY;
    bool ok = true;

#ifdef VTERM_SCREEN_FEED
    {
        std::size_t bytes = write_vt100_stream(dir + "/vt100.txt", size);
        std::string polls = std::to_string(bytes + 4);
        write_file(dir + "/vt100.script", "key d\nline vt100.txt\nline 0\nkey F10 Alt-F5\nidle " +
                                              polls +
                                              "\nsnapshot text glyphex.txt\nkey F10 Alt-F10\n");
        Figures ours, theirs;
        for (int i = 0; i < rounds; ++i) {
            ours.add(run({glyphex, "--headless", "--script", "vt100.script"}, dir));
            theirs.add(run({VTERM_SCREEN_FEED, "vt100.txt"}, dir, dir + "/vterm.txt"));
        }
        if (first_rows(read_file(dir + "/glyphex.txt"), 24) != read_file(dir + "/vterm.txt")) {
            std::printf("VT100: the two screens differ at the end (see %s)\n", dir.c_str());
            return 1;
        }
        ok = report("VT100 dump", ours, theirs, "libvterm", VT100_BOUND, bytes) && ok;
    }
#else
    std::printf("libvterm is not installed: no VT100 comparison (apt-get install libvterm-dev)\n");
#endif
    {
        std::size_t bytes = write_atascii_stream(dir + "/atascii.bin", size);
        std::string polls = std::to_string(bytes + 4);
        write_file(dir + "/atascii.script",
                   "key a\nkey d\nline atascii.bin\nline 0\nkey F10 Alt-F5\nidle " + polls +
                       "\nsnapshot vram glyphex.fb\nkey F10 Alt-F10\n");
        Figures ours, theirs;
        for (int i = 0; i < rounds; ++i) {
            ours.add(run({glyphex, "--headless", "--script", "atascii.script"}, dir));
            theirs.add(run({PIXEL_GLYPHS, "atascii.bin", "pixels.fb"}, dir));
        }
        if (text_rows_of_frame_buffer(read_file(dir + "/glyphex.fb")) !=
            text_rows_of_frame_buffer(read_file(dir + "/pixels.fb"))) {
            std::printf("ATASCII: the two pictures differ at the end (see %s)\n", dir.c_str());
            return 1;
        }
        ok = report("ATASCII dump", ours, theirs, "per-pixel drawing", ATASCII_BOUND, bytes) && ok;
    }
    std::filesystem::remove_all(dir);
    return ok ? 0 : 1;
}
