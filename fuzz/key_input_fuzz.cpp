// The terminal's input decoder over any bytes the host terminal may send: nothing crashes, the
// keys do not depend on where the reads were cut, and what a bracketed paste holds comes out
// as pasted text only, exactly its bytes.
#include "fuzz_support.h"
#ifdef GLYPHEX_HAVE_TTY
#include "frontends/tty/key_input.h"
#include <string>
#include <vector>

namespace {
struct Decoded {
    std::vector<int> typed; // ch << 8 | scan
    std::string pasted;     // the pasted text, all pieces one after the other
    int bells = 0;
    bool pasted_before_typed_ends = false;
};

// Feed the bytes in reads cut where cuts says (each byte of it the length of the next read).
Decoded decode(const std::string& bytes, bool utf8, bool alt_utf8, const char* term,
               const std::string& cuts) {
    KeyInput in(term, utf8, alt_utf8);
    FUZZ_CHECK(in.ok());
    std::size_t at = 0, k = 0;
    while (at < bytes.size()) {
        std::size_t n =
            cuts.empty() ? bytes.size() : std::size_t(uint8_t(cuts[k++ % cuts.size()])) + 1;
        n = std::min(n, bytes.size() - at);
        in.feed(bytes.data() + at, n);
        at += n;
    }
    in.force();
    Decoded d;
    for (const InputKey& k2 : in.keys) {
        if (k2.pasted)
            d.pasted += k2.text;
        else
            d.typed.push_back(k2.key.ch << 8 | k2.key.scan);
    }
    d.bells = in.bells;
    return d;
}

// s with no marker left in it: taking one out can join the bytes around it into another.
std::string without(std::string s, const std::vector<std::string>& markers) {
    for (bool found = true; found;) {
        found = false;
        for (const std::string& marker : markers)
            for (std::size_t at; (at = s.find(marker)) != std::string::npos; found = true)
                s.erase(at, marker.size());
    }
    return s;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2) return 0;
    bool utf8 = data[0] & 1;
    const char* term = (data[0] & 2) ? "linux" : "xterm";
    bool alt_utf8 = utf8 && (data[0] & 4);
    std::size_t cut_bytes = std::min<std::size_t>(data[1] % 16, size - 2);
    std::string cuts(reinterpret_cast<const char*>(data + 2), cut_bytes);
    std::string bytes(reinterpret_cast<const char*>(data + 2 + cut_bytes), size - 2 - cut_bytes);

    // Where the reads are cut changes nothing.
    Decoded whole = decode(bytes, utf8, alt_utf8, term, "");
    Decoded cut = decode(bytes, utf8, alt_utf8, term, cuts);
    FUZZ_CHECK(whole.typed == cut.typed);
    FUZZ_CHECK(whole.pasted == cut.pasted);
    FUZZ_CHECK(whole.bells == cut.bells);

    // Typed bytes, then a paste of the rest: the paste gives exactly its text, and the typed
    // bytes the keys they give alone.
    if (utf8) {
        const std::string start = "\x1b[200~", end = "\x1b[201~";
        std::string typed = without(bytes.substr(0, bytes.size() / 2), {start, end});
        std::string text = without(bytes.substr(bytes.size() / 2), {end});
        if (text.find(start) == std::string::npos) {
            Decoded alone = decode(typed, utf8, alt_utf8, term, "");
            Decoded both = decode(typed + start + text + end, utf8, alt_utf8, term, cuts);
            FUZZ_CHECK(both.typed == alone.typed);
            FUZZ_CHECK(both.pasted == text);
        }
    }
    return 0;
}
#else
extern "C" int LLVMFuzzerTestOneInput(const uint8_t*, size_t) {
    return 0; // built without the terminal front end
}
#endif
