// The terminal's answers read out of any bytes the terminal may send: nothing crashes, what is
// handed on is the input less whole sequences, input without Esc goes on as it is, and for
// input shorter than the longest sequence read the answers and the keys do not depend on where
// the reads were cut.
#include "fuzz_support.h"
#ifdef GLYPHEX_HAVE_TTY
#include "frontends/tty/terminal_query.h"
#include <string>

namespace {
struct Read {
    TerminalAnswers answers;
    std::string rest;
};

Read read_all(const std::string& bytes, const std::string& cuts) {
    AnswerReader reader;
    Read r;
    std::size_t at = 0, k = 0;
    while (at < bytes.size()) {
        std::size_t n =
            cuts.empty() ? bytes.size() : std::size_t(uint8_t(cuts[k++ % cuts.size()])) % 8 + 1;
        n = std::min(n, bytes.size() - at);
        reader.feed(bytes.data() + at, n, r.rest);
        at += n;
    }
    reader.finish(r.rest);
    r.answers = reader.answers();
    return r;
}

bool same(const TerminalAnswers& a, const TerminalAnswers& b) {
    return a.answered == b.answered && a.sixel == b.sixel && a.kitty == b.kitty &&
           a.cell_width == b.cell_width && a.cell_height == b.cell_height &&
           a.area_width == b.area_width && a.area_height == b.area_height;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    std::size_t cut_bytes = std::min<std::size_t>(data[0] % 8, size - 1);
    std::string cuts(reinterpret_cast<const char*>(data + 1), cut_bytes);
    std::string bytes(reinterpret_cast<const char*>(data + 1 + cut_bytes), size - 1 - cut_bytes);

    Read whole = read_all(bytes, "");
    FUZZ_CHECK(whole.rest.size() <= bytes.size());
    if (bytes.find('\x1b') == std::string::npos) FUZZ_CHECK(whole.rest == bytes);
    // What is handed on comes in the input's order: each byte is found after the one before.
    std::size_t at = 0;
    for (char c : whole.rest) {
        at = bytes.find(c, at);
        FUZZ_CHECK(at != std::string::npos);
        ++at;
    }
    if (bytes.size() < 64 && !cuts.empty()) {
        Read cut = read_all(bytes, cuts);
        FUZZ_CHECK(cut.rest == whole.rest);
        FUZZ_CHECK(same(cut.answers, whole.answers));
    }
    return 0;
}
#else
extern "C" int LLVMFuzzerTestOneInput(const uint8_t*, size_t) {
    return 0; // built without the terminal front end
}
#endif
