// A dump played through each emulation loop of the real glyphex binary, headless, delay 0,
// against a small C program that does the same drawing the plain way, in the same run:
//
// - VT100: 16 MiB of text lines with CR LF, now and then a cursor position, bold and reverse
//   on and off, and an erase to the end of the line, played in the ASCII loop; the reference
//   feeds the same file to libvterm's screen layer in pieces of 4096 bytes.
// - VT100, mixed: 16 MiB of text lines of which one in five starts with a cursor move and an
//   attribute change, against libvterm the same way; it must be at least three times as fast.
// - ATASCII: 16 MiB of printable ATASCII codes (plain and inverse) played in the ATASCII loop
//   (translation None); the reference draws the same characters pixel by pixel with the same
//   font at the same cells, three glyphs a character, scrolling as the screen does.
//
// - ATASCII against its floor: the same file, each byte's 16 glyph bytes copied into a frame
//   buffer and nothing else (no cursor, no scrolling, no model), the least a screen that shows
//   every byte can do.
//
// The programs run in alternating pairs (paired.h), decided on the median of the pairs'
// ratios of processor time (user and system); the wall-clock figures are printed beside. Both
// sides must end on the same screen: the text of the VT100 rows, the frame buffer of the
// ATASCII text rows (not against the floor, which does not scroll). Exits with status 1 when
// the VT100 dump is not at least twice as fast as libvterm's screen layer, the ATASCII dump
// not at least three times as fast as the per-pixel drawing nor 0.25 of the speed of the floor
// (in processor time), or a glyphex run's peak resident size is 16 MiB or more.
//
//   dump_play_bench [megabytes] [most pairs]      (default 16 and 9)
#include "paired.h"
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

namespace {
constexpr double VT100_BOUND = 2.0;
constexpr double VT100_MIXED_BOUND = 3.0;
constexpr double ATASCII_BOUND = 3.0;
// The dump ran at 0.047 to 0.05 of the floor's speed before the cells were drawn from ready
// bytes, 0.07 to 0.11 after, and 0.40 to 0.48 since the bytes that only draw are taken
// together while the front end's polls are quiet.
constexpr double ATASCII_FLOOR_BOUND = 0.25;
constexpr long PEAK_KIB_BOUND = 16 * 1024;

[[noreturn]] void fail(const std::string& message) {
    std::fprintf(stderr, "dump_play_bench: %s\n", message.c_str());
    std::exit(2);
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

// Lines of printable ASCII ended by CR LF; one line in five starts with a cursor position and
// an attribute (bold, reverse, underline, blink, or two of them), which half of those lines turn
// off again part of the way along. No line reaches the last column. Returns the size written.
std::size_t write_mixed_vt100_stream(const std::string& path, std::size_t size) {
    const char* attributes[] = {"\x1b[1m", "\x1b[7m",   "\x1b[4m",
                                "\x1b[5m", "\x1b[1;7m", "\x1b[0;4m"};
    Random random{1982};
    StreamFile out(path);
    std::string& s = out.bytes();
    char buffer[32];
    while (out.size() < size) {
        unsigned start = 1, off = 0;
        if (random.next() % 5 == 0) {
            start = 1 + random.next() % 40;
            std::snprintf(buffer, sizeof buffer, "\x1b[%u;%uH", 1 + random.next() % 24, start);
            s += buffer;
            s += attributes[random.next() % 6];
            off = random.next() % 2 == 0 ? 1 + random.next() % 40 : 0;
        }
        unsigned length = random.next() % (80 - start);
        for (unsigned i = 0; i < length; ++i) {
            if (off != 0 && i == off) s += "\x1b[m";
            s += char(0x20 + random.next() % 95);
        }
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

// One side of a comparison: a program run in dir, its standard output to out_path (when
// given); the cost is its processor time, its wall time and peak resident size are kept.
struct Program {
    std::string name;
    std::vector<std::string> argv;
    std::string out_path{};
    std::vector<double> wall{};
    long peak_kib = 0;
    paired::Side side(const std::string& dir) {
        return {name, [this, dir] {
                    paired::ChildRun r = paired::run_child(argv, dir, "", out_path);
                    if (!r.ok())
                        fail(argv[0] + " failed (status " + std::to_string(r.status) + ")");
                    wall.push_back(r.wall);
                    peak_kib = std::max(peak_kib, r.peak_kib);
                    return r.cpu;
                }};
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

// glyphex against its reference in pairs, and the peak resident size of glyphex's runs.
bool measure(const char* what, Program& ours, Program& theirs, double bound, std::size_t bytes,
             const std::string& dir, int most) {
    paired::Result r = paired::compare({std::string(what) + ", processor time",
                                        paired::Bound::at_least(bound),
                                        {std::min(3, most), most}},
                                       paired::Ratio::Speed, ours.side(dir), theirs.side(dir));
    std::vector<double> wall_ratios;
    for (std::size_t i = 0; i < ours.wall.size(); ++i)
        wall_ratios.push_back(theirs.wall[i] / ours.wall[i]);
    std::printf("  %.1f million bytes a second; wall clock: glyphex %.2f s, %s %.2f s, %.2f times "
                "as fast\n",
                double(bytes) / paired::median(r.subject) / 1e6, paired::median(ours.wall),
                theirs.name.c_str(), paired::median(theirs.wall), paired::median(wall_ratios));
    // Memory does not vary with the machine's load: every run must keep under the bound.
    paired::Result peak = paired::judge({std::string(what) + ", the largest peak of glyphex's runs",
                                         paired::Bound::at_most(PEAK_KIB_BOUND),
                                         {},
                                         "KiB"},
                                        {double(ours.peak_kib)});
    return r.held && peak.held;
}
} // namespace

int main(int argc, char** argv) {
    std::size_t megabytes = argc > 1 ? std::strtoul(argv[1], nullptr, 10) : 16;
    int most = argc > 2 ? std::atoi(argv[2]) : 9;
    if (megabytes == 0 || most <= 0) fail("usage: dump_play_bench [megabytes] [most pairs]");
    std::size_t size = (megabytes << 20) + 7;

    char pattern[] = "/tmp/dump_play_bench.XXXXXX";
    if (!mkdtemp(pattern)) fail("cannot make a temporary folder");
    std::string dir = pattern;
    const std::string glyphex = GLYPHEX_BINARY;
    bool ok = true;

#ifdef VTERM_SCREEN_FEED
    // The stream played to its end, then the text of the screen compared with libvterm's.
    auto vt100_case = [&](const char* what, std::size_t bytes, double bound) {
        std::string polls = std::to_string(bytes + 4);
        write_file(dir + "/vt100.script", "key d\nline vt100.txt\nline 0\nkey F10 Alt-F5\nidle " +
                                              polls +
                                              "\nsnapshot text glyphex.txt\nkey F10 Alt-F10\n");
        Program ours{"glyphex", {glyphex, "--headless", "--script", "vt100.script"}};
        Program theirs{"libvterm", {VTERM_SCREEN_FEED, "vt100.txt"}, dir + "/vterm.txt"};
        ok = measure(what, ours, theirs, bound, bytes, dir, most) && ok;
        if (first_rows(read_file(dir + "/glyphex.txt"), 24) != read_file(dir + "/vterm.txt")) {
            std::printf("%s: the two screens differ at the end (see %s)\n", what, dir.c_str());
            std::exit(1);
        }
    };
    vt100_case("VT100 dump", write_vt100_stream(dir + "/vt100.txt", size), VT100_BOUND);
    vt100_case("VT100 dump, mixed", write_mixed_vt100_stream(dir + "/vt100.txt", size),
               VT100_MIXED_BOUND);
#else
    std::printf("libvterm is not installed: no VT100 comparison (apt-get install libvterm-dev)\n");
#endif
    {
        std::size_t bytes = write_atascii_stream(dir + "/atascii.bin", size);
        std::string polls = std::to_string(bytes + 4);
        write_file(dir + "/atascii.script",
                   "key a\nkey d\nline atascii.bin\nline 0\nkey F10 Alt-F5\nidle " + polls +
                       "\nsnapshot vram glyphex.fb\nkey F10 Alt-F10\n");
        Program ours{"glyphex", {glyphex, "--headless", "--script", "atascii.script"}};
        Program theirs{"the per-pixel drawing", {PIXEL_GLYPHS, "atascii.bin", "pixels.fb"}};
        ok = measure("ATASCII dump", ours, theirs, ATASCII_BOUND, bytes, dir, most) && ok;
        Program ours_again{"glyphex", ours.argv};
        Program floor{"the 16-byte copies", {BLIT_GLYPHS, "atascii.bin", "blit.fb"}};
        ok = measure("ATASCII dump against its floor", ours_again, floor, ATASCII_FLOOR_BOUND,
                     bytes, dir, most) &&
             ok;
        if (text_rows_of_frame_buffer(read_file(dir + "/glyphex.fb")) !=
            text_rows_of_frame_buffer(read_file(dir + "/pixels.fb"))) {
            std::printf("ATASCII: the two pictures differ at the end (see %s)\n", dir.c_str());
            return 1;
        }
    }
    std::filesystem::remove_all(dir);
    return ok ? 0 : 1;
}
