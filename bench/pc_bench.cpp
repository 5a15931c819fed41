// The cost of the PC services that the program calls in its tightest loops: a keyboard poll
// with no key waiting, and one character through the teletype. Printed only: nanoseconds of
// this thread's processor time a call, the median of rounds of batches (paired.h).
#include "core/glyphex.h"
#include "paired.h"
#include "pc/dos.h"
#include "pc/video_bios.h"
#include "shell/key_reader.h"

namespace {
// A front end that never has a key and returns at once, as a busy window would.
struct NoKeys : Frontend {
    void poll(Pc&, bool) override {}
    void wait_key(Pc&) override {}
    void delay(Pc& pc, uint32_t ms) override { pc.clock_ms += ms; }
    int run_child(Pc&, const std::vector<std::string>&) override { return -1; }
};
} // namespace

int main() {
    const paired::Rounds rounds{5, 5};
    {
        NoKeys fe;
        Pc pc;
        pc.frontend = &fe;
        Glyphex g(pc);
        paired::repeat({"a keyboard poll with no key waiting", paired::Bound::none(), rounds, "ns"},
                       paired::per_iteration([&](std::size_t n) {
                           for (; n > 0; --n) paired::keep(read_key(g));
                       }));
    }
    {
        NoKeys fe;
        Pc pc;
        pc.frontend = &fe;
        bios_set_mode(pc, 3);
        // Text with line ends, so the cost includes the wraps and scrolls of a console that
        // fills.
        const char text[] = "The quick brown fox jumps over the lazy dog. 0123456789\n";
        std::size_t i = 0;
        paired::repeat({"one character through the teletype", paired::Bound::none(), rounds, "ns"},
                       paired::per_iteration([&](std::size_t n) {
                           for (; n > 0; --n) {
                               dos_putc(pc, text[i]);
                               if (++i == sizeof text - 1) i = 0;
                           }
                       }));
    }
    return 0;
}
