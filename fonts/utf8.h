#pragma once
// UTF-8 both ways. The one encoder, for what writes characters as text (the snapshots, the
// terminal, the render, FLIPTX), and the one decoder, for everything that reads UTF-8 (pastes,
// the headless script, the window's and the terminal's text input, a child program's output,
// FLIPTX), so that the same bytes are the same characters everywhere.
#include <cstddef>
#include <string>
#include <string_view>

void append_utf8(char32_t c, std::string& out);

constexpr char32_t UTF8_REPLACEMENT = 0xFFFD;

// One step of decoding: a character, or an invalid unit. Only well-formed UTF-8 is a
// character: no overlong form, no surrogate (U+D800 to U+DFFF), nothing above U+10FFFF. An
// invalid unit is the longest start of a well-formed sequence found there, or else the one
// byte (a stray continuation byte, C0, C1, F5 to FF): what Unicode replaces by one U+FFFD, so
// that E0 80 AF is three invalid units and E2 82 followed by 'x' is one.
struct Utf8Unit {
    char32_t code = UTF8_REPLACEMENT; // the character; U+FFFD for an invalid unit
    std::size_t size = 1;             // bytes taken, 1 to 4
    bool valid = false;
    // Invalid only because the bytes ended inside a well-formed sequence: a reader of a stream
    // that comes in pieces waits for the rest instead.
    bool cut = false;
};

// The unit that starts at p; n (the bytes there) must be at least 1.
Utf8Unit utf8_decode(const unsigned char* p, std::size_t n);
// The unit that starts at text[at], at < text.size().
inline Utf8Unit utf8_decode(std::string_view text, std::size_t at) {
    return utf8_decode(reinterpret_cast<const unsigned char*>(text.data()) + at, text.size() - at);
}

// The decoder over a stream read in pieces: a sequence cut off at the end of a piece is held
// until the next piece completes it (or shows that it is invalid), so that the units never
// depend on where the reads were cut.
class Utf8Stream {
  public:
    // Calls on(const Utf8Unit&, const unsigned char* bytes) for every unit of the stream so far
    // that is complete, in order; bytes are the unit's own (unit.size of them).
    template <class On> void feed(const unsigned char* data, std::size_t n, On&& on);
    // The end of the stream: a sequence still held is an invalid unit.
    template <class On> void finish(On&& on);

  private:
    unsigned char held_[4] = {};
    std::size_t held_size_ = 0;
};

template <class On> void Utf8Stream::feed(const unsigned char* data, std::size_t n, On&& on) {
    if (held_size_ > 0 && n > 0) {
        // The held bytes are a well-formed start, so the unit goes on at least over them.
        unsigned char joined[4];
        std::size_t have = held_size_;
        for (std::size_t k = 0; k < have; ++k) joined[k] = held_[k];
        std::size_t more = n < 4 - have ? n : 4 - have;
        for (std::size_t k = 0; k < more; ++k) joined[have + k] = data[k];
        Utf8Unit u = utf8_decode(joined, have + more);
        if (u.cut) {
            for (std::size_t k = 0; k < have + more; ++k) held_[k] = joined[k];
            held_size_ = have + more;
            return;
        }
        held_size_ = 0;
        on(u, static_cast<const unsigned char*>(joined));
        data += u.size - have;
        n -= u.size - have;
    }
    for (std::size_t i = 0; i < n;) {
        Utf8Unit u = utf8_decode(data + i, n - i);
        if (u.cut) {
            for (std::size_t k = 0; k < u.size; ++k) held_[k] = data[i + k];
            held_size_ = u.size;
            return;
        }
        on(u, data + i);
        i += u.size;
    }
}

template <class On> void Utf8Stream::finish(On&& on) {
    if (held_size_ == 0) return;
    Utf8Unit u;
    u.size = held_size_;
    held_size_ = 0;
    on(u, static_cast<const unsigned char*>(held_));
}
