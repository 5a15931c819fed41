// A dump of more than 10 MB of mixed ATASCII played through the ATASCII emulation loop under
// the headless front end (delay 0), in characters a second; and the loop's own share of the
// time (the dump read and the key poll of each step) against the drawing, found by feeding the
// same bytes straight to atascii_put (translation None) or atascii_put_key (translation All)
// on the same screen. The loop's own time is measured directly: the same number of steps with
// a dump of line feeds that translation All reads and drops, so that nothing is drawn. Times
// are this thread's processor time, in pairs (paired.h).
//
// The run fails (exit status 1) when the loop's own steps take a quarter or more of the
// drawing's time.
//
//   atascii_loop_bench [megabytes]      (default 10)
#include "dump_setup.h"
#include "paired.h"
#include "shell/atascii_loop.h"
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

namespace {
constexpr uint8_t ATASCII_CLEAR = 0x7D, ATASCII_BELL = 0xFD;
constexpr double OVERHEAD_BOUND = 0.25; // of the drawing's time

// Mixed ATASCII: mostly characters (plain and inverse graphics, letters, digits), line ends
// that scroll the screen, tabs, cursor moves, and now and then an insert or delete of a
// character or a line. No clear screen and no bell. The same bytes every run.
std::string mixed_atascii(std::size_t size) {
    std::string s;
    s.reserve(size);
    uint32_t state = 12345;
    auto next = [&state] {
        state = state * 1103515245u + 12345u;
        return (state >> 16) & 0x7FFF;
    };
    while (s.size() < size) {
        unsigned r = next() % 1000;
        uint8_t code;
        if (r < 800)
            code = uint8_t(0x20 + next() % 0x5D); // 0x20..0x7C
        else if (r < 900)
            code = uint8_t(0xA0 + next() % 0x5D); // inverse
        else if (r < 940)
            code = ATASCII_EOL;
        else if (r < 960)
            code = 0x7F; // tab
        else if (r < 985)
            code = uint8_t(0x1C + next() % 4); // cursor moves
        else if (r < 992)
            code = uint8_t(next() % 0x1C); // graphics characters 0..27
        else
            code = uint8_t(0xFE + next() % 2); // delete, insert character
        if (code == ATASCII_CLEAR || code == ATASCII_BELL) continue;
        s += char(code);
    }
    return s;
}

// The same bytes for translation All: ASCII text whose top bit marks inverse video, no line
// feeds (they would be dropped), CR for the line ends.
std::string mixed_ascii(const std::string& atascii) {
    std::string s = atascii;
    for (char& c : s) {
        uint8_t b = uint8_t(c);
        if (b == ATASCII_EOL)
            c = '\r';
        else if (b == 0x0A || b == 0x8A || b == 0x7D || b == 0xFD)
            c = 'x';
        else if ((b & 0x7F) == 0x7D)
            c = char(b ^ 1);
    }
    return s;
}

// The ATASCII screen as the loop sets it up.
void set_up_screen(Glyphex& g) {
    dump_setup::start_up_screen(g);
    atascii_screen_set_up(g);
}

uint64_t screen_checksum(const Glyphex& g) {
    uint64_t sum = 0;
    for (auto& row : g.atascii.cells)
        for (uint8_t c : row) sum = sum * 31 + c;
    return sum;
}

struct Machine {
    std::unique_ptr<HeadlessFrontend> fe;
    Pc pc;
    Glyphex g{pc};
};

// The loop with the dump playing: Alt-F5, then no key for as many polls as there are bytes,
// then F10. Returns the seconds inside atascii_emulation_loop.
double play_through_loop(const std::string& path, TranslationMode translation, std::size_t bytes,
                         uint64_t& checksum) {
    Machine m;
    m.fe = dump_setup::dump_playing_frontend(path.substr(0, path.rfind('/')), bytes);
    m.pc.frontend = m.fe.get();
    std::snprintf(m.g.settings.dump_name, NAME_SIZE, "%s", path.c_str());
    m.g.settings.translation = translation;
    m.g.settings.dump_delay_ms = 0;
    dump_setup::start_up_screen(m.g);
    double start = paired::thread_cpu_seconds();
    atascii_emulation_loop(m.g);
    double t = paired::thread_cpu_seconds() - start;
    if (m.g.run.dump_on != 0) {
        std::fprintf(stderr, "the dump did not finish inside the loop\n");
        std::exit(2);
    }
    checksum = screen_checksum(m.g);
    return t;
}

// The same bytes fed straight to the screen, as the dump step would hand them on.
double feed_straight(const std::string& bytes, TranslationMode translation, uint64_t& checksum) {
    Machine m;
    dump_setup::QuietFrontend quiet;
    m.pc.frontend = &quiet;
    dump_setup::start_up_screen(m.g);
    set_up_screen(m.g);
    Glyphex& g = m.g;
    double start = paired::thread_cpu_seconds();
    if (translation == TRANSLATION_NONE) {
        for (char c : bytes) atascii_put(g, uint8_t(c));
    } else {
        for (char c : bytes) {
            uint8_t b = uint8_t(c);
            if (b == 10) continue;
            g.term.inverse = b > 127 ? 1 : 0;
            atascii_put_key(g, b & 0x7F);
        }
    }
    double t = paired::thread_cpu_seconds() - start;
    cursor_hide(g);
    checksum = screen_checksum(g);
    return t;
}

// The loop's own time for a dump of this many steps: a dump of line feeds under translation
// All, which the dump step reads and drops, so each step is the dump read and the key poll and
// nothing is drawn.
double loop_overhead(const std::string& lf_path, std::size_t steps) {
    uint64_t sum = 0;
    return play_through_loop(lf_path, TRANSLATION_ALL, steps, sum);
}

// The bound: the loop's own steps against the drawing (the straight feed), in pairs. Then,
// printed only, the whole loop against the straight feed, which must leave the same screen.
bool measure(const char* label, const std::string& bytes, const std::string& path,
             const std::string& lf_path, TranslationMode translation) {
    const double n = double(bytes.size());
    std::printf("%s, %.2f MB\n", label, n / 1e6);
    uint64_t sum_loop = 0, sum_straight = 0;
    const paired::Side straight{"the drawing",
                                [&] { return feed_straight(bytes, translation, sum_straight); }};
    paired::Result own = paired::compare(
        {std::string(label) + ", processor time",
         paired::Bound::at_most(OVERHEAD_BOUND),
         {3, 9},
         "s"},
        paired::Ratio::Cost,
        {"the loop's own steps", [&] { return loop_overhead(lf_path, bytes.size()); }}, straight);
    paired::Result whole = paired::compare(
        {std::string(label) + ", processor time (noisy)", paired::Bound::none(), {3, 3}, "s"},
        paired::Ratio::Cost,
        {"the whole loop",
         [&] { return play_through_loop(path, translation, bytes.size(), sum_loop); }},
        straight);
    if (sum_loop != sum_straight) {
        std::fprintf(stderr, "%s: the loop and the straight feed left different screens\n", label);
        std::exit(2);
    }
    std::printf("  through the loop %.0f chars/s, straight to the screen %.0f chars/s, the loop's "
                "own steps %.1f ns a step\n",
                n / paired::median(whole.subject), n / paired::median(whole.reference),
                1e9 * paired::median(own.subject) / n);
    return own.held;
}
} // namespace

int main(int argc, char** argv) {
    double megabytes = argc > 1 ? std::atof(argv[1]) : 10;
    std::size_t size = std::size_t(megabytes * 1024 * 1024);
    char tmpl[] = "/tmp/glyphex-loop-bench-XXXXXX";
    if (!mkdtemp(tmpl)) return 2;
    std::string dir = tmpl;
    std::string atascii = mixed_atascii(size), ascii = mixed_ascii(atascii);
    std::string line_feeds(size, '\n');
    std::string atascii_path = dir + "/mixed.atascii", ascii_path = dir + "/mixed.ascii";
    std::string lf_path = dir + "/line-feeds";
    for (auto [path, data] : {std::pair{atascii_path, &atascii}, std::pair{ascii_path, &ascii},
                              std::pair{lf_path, &line_feeds}})
        dump_setup::write_bytes(path, *data);
    std::printf("A dump of mixed ATASCII through the ATASCII loop, headless, delay 0\n"
                "(processor time of the run)\n");
    bool ok = measure("translation 0 (None)", atascii, atascii_path, lf_path, TRANSLATION_NONE);
    ok = measure("translation 2 (All)", ascii, ascii_path, lf_path, TRANSLATION_ALL) && ok;
    for (const std::string& p : {atascii_path, ascii_path, lf_path, dir + "/play.script"})
        std::remove(p.c_str());
    rmdir(dir.c_str());
    return ok ? 0 : 1;
}
