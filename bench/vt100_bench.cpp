// The VT100 screen against libvterm, side by side in one run, on two streams of 10 MiB: plain
// text in lines, and a stream dense with cursor addressing, erases and attribute changes.
// GLYPHEX takes the bytes one at a time through vt_input onto the emulated PC's text screen;
// libvterm takes them through vterm_input_write into its screen layer (25 x 80). A side's cost
// is this thread's processor time for the whole stream, in alternating pairs (paired.h); exits
// non-zero when GLYPHEX is the slower one on either stream.
//
// Run by hand: build-dir/bench/vt100_bench
#include "core/glyphex.h"
#include "paired.h"
#include "pc/pc.h"
#include "pc/video_bios.h"
#include "vt100/input.h"
#include "vt100/reset.h"

#include <algorithm>
#include <cstdio>
#include <memory>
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

// The emulated PC's VT100 screen, fed the whole stream at each run.
struct GlyphexScreen {
    NoKeys fe;
    Pc pc;
    Glyphex g{pc};
    GlyphexScreen() {
        pc.frontend = &fe;
        bios_set_mode(pc, 3);
        vt_startup(g);
    }
    double feed(const std::string& bytes) {
        const double start = paired::thread_cpu_seconds();
        for (char c : bytes) vt_input(g, uint8_t(c));
        paired::keep(pc.video.memory[0]);
        return paired::thread_cpu_seconds() - start;
    }
};

#ifdef GLYPHEX_HAVE_VTERM
// libvterm's screen layer, fed the whole stream at each run.
struct VtermScreen {
    VTerm* vt = vterm_new(25, 80);
    VTermScreen* screen = nullptr;
    VtermScreen() {
        vterm_set_utf8(vt, 0);
        screen = vterm_obtain_screen(vt);
        vterm_screen_reset(screen, 1);
    }
    ~VtermScreen() { vterm_free(vt); }
    VtermScreen(const VtermScreen&) = delete;
    VtermScreen& operator=(const VtermScreen&) = delete;
    double feed(const std::string& bytes) {
        char discard[256];
        const double start = paired::thread_cpu_seconds();
        // In the pieces a terminal's read would deliver; libvterm 0.1.4 crashes on one write
        // of many megabytes.
        for (size_t at = 0; at < bytes.size(); at += CHUNK) {
            vterm_input_write(vt, bytes.data() + at, std::min(CHUNK, bytes.size() - at));
            while (vterm_output_read(vt, discard, sizeof discard) > 0) {
            }
        }
        VTermScreenCell cell;
        vterm_screen_get_cell(screen, VTermPos{0, 0}, &cell);
        paired::keep(cell.chars[0]);
        return paired::thread_cpu_seconds() - start;
    }
};
#endif

} // namespace

int main() {
    std::printf("streams: plain text %zu bytes, dense with sequences %zu bytes\n", stream(0).size(),
                stream(1).size());
#ifdef GLYPHEX_HAVE_VTERM
    int status = 0;
    const char* names[] = {"plain text", "dense with sequences"};
    for (int which = 0; which < 2; ++which) {
        const std::string& bytes = stream(which);
        auto ours = std::make_unique<GlyphexScreen>();
        auto theirs = std::make_unique<VtermScreen>();
        const paired::Result r =
            paired::compare({std::string("VT100 screen, ") + names[which] + ", processor time",
                             paired::Bound::at_least(1.0),
                             {5, 15}},
                            paired::Ratio::Speed, {"GLYPHEX", [&] { return ours->feed(bytes); }},
                            {"libvterm", [&] { return theirs->feed(bytes); }});
        std::printf("  GLYPHEX %.0f million bytes a second\n",
                    double(bytes.size()) / paired::median(r.subject) / 1e6);
        if (!r.held) status = 1;
    }
    if (status) std::printf("GLYPHEX is slower than libvterm\n");
    return status;
#else
    std::printf("libvterm is not installed: no comparison (apt-get install libvterm-dev)\n");
    return 0;
#endif
}
