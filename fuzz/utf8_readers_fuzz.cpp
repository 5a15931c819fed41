// Every reader of UTF-8 over any bytes: the same bytes are the same characters everywhere. The
// one decoder's units are the reference (a valid unit re-encodes to its own bytes, and a stream
// fed in pieces gives the same units); each reader is compared with them at the level it maps
// characters to: code page 437 bytes for the pastes, the window's text input, the headless type
// and a child program's output, Atari codes for the Atari screen's paste and FLIPTX, and the
// character keys of what is typed into the terminal.
#include "fliptx/utf8_text.h"
#include "fonts/fonts.h"
#include "fonts/inverse_glyphs.h"
#include "fonts/utf8.h"
#include "frontends/common/paste.h"
#include "frontends/headless/script.h"
#include "fuzz_support.h"
#include <algorithm>
#include <optional>
#include <string>
#include <vector>
#ifdef GLYPHEX_HAVE_SDL
#include "frontends/sdl/keys.h"
#include "frontends/sdl/pty_child.h"
#endif
#ifdef GLYPHEX_HAVE_TTY
#include "frontends/tty/key_input.h"
#endif

namespace {
struct Unit {
    char32_t code; // U+FFFD for an invalid unit
    std::size_t size;
    bool valid;
    bool operator==(const Unit&) const = default;
};

// The whole text through the decoder; a sequence cut off at the end is an invalid unit.
std::vector<Unit> units_of(const std::string& text) {
    std::vector<Unit> out;
    for (std::size_t i = 0; i < text.size();) {
        Utf8Unit u = utf8_decode(text, i);
        out.push_back({u.code, u.size, u.valid});
        i += u.size;
    }
    return out;
}

// The text fed in pieces of `piece` bytes.
template <class Feed> void in_pieces(const std::string& text, std::size_t piece, Feed&& feed) {
    for (std::size_t at = 0; at < text.size(); at += piece)
        feed(reinterpret_cast<const unsigned char*>(text.data()) + at,
             std::min(piece, text.size() - at));
}

std::string without_bytes(const std::string& text, bool (*drop)(unsigned char)) {
    std::string out;
    for (char c : text)
        if (!drop(uint8_t(c))) out += c;
    return out;
}

std::optional<uint8_t> cp437_of(char32_t c) {
    if (c < 0x80) return uint8_t(c);
    return cp437_from_unicode(c);
}

// The Atari code of a character of Atari text: the one map that both readers take it from.
std::optional<uint8_t> atari_code_of(char32_t c) {
    int code = atari_code_of_char(c);
    if (code < 0) return std::nullopt;
    return uint8_t(code);
}

bool same_keys(const std::vector<PcKey>& a, const std::vector<PcKey>& b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](const PcKey& x, const PcKey& y) {
        return x.ch == y.ch && x.scan == y.scan;
    });
}

std::string chars_of(const std::vector<PcKey>& keys) {
    std::string s;
    for (const PcKey& k : keys) s += char(k.ch);
    return s;
}

// The decoder itself: sizes cover the text, a valid unit is the encoder's form of its
// character (so no overlong form), and pieces change nothing.
void check_decoder(const std::string& text, const std::vector<Unit>& units, std::size_t piece) {
    std::size_t at = 0;
    for (const Unit& u : units) {
        FUZZ_CHECK(u.size >= 1 && u.size <= 4 && at + u.size <= text.size());
        if (u.valid) {
            FUZZ_CHECK(u.code <= 0x10FFFF && !(u.code >= 0xD800 && u.code <= 0xDFFF));
            std::string again;
            append_utf8(u.code, again);
            FUZZ_CHECK(again == text.substr(at, u.size));
        } else {
            FUZZ_CHECK(u.code == UTF8_REPLACEMENT);
        }
        at += u.size;
    }
    FUZZ_CHECK(at == text.size());

    std::vector<Unit> streamed;
    std::string bytes;
    auto on = [&](const Utf8Unit& u, const unsigned char* b) {
        streamed.push_back({u.code, u.size, u.valid});
        bytes.append(reinterpret_cast<const char*>(b), u.size);
    };
    Utf8Stream stream;
    in_pieces(text, piece, [&](const unsigned char* p, std::size_t n) { stream.feed(p, n, on); });
    stream.finish(on);
    FUZZ_CHECK(streamed == units);
    FUZZ_CHECK(bytes == text);
}

// The pastes on a text screen, the window's text and the headless type: code page 437.
void check_text_screen_readers(const std::string& text, const std::vector<Unit>& units) {
    // A paste types a line end (CR LF, LF or CR) as Enter and a tab as Tab, any other character
    // that is no control as its byte, and leaves out the rest.
    std::string pasted_expected, typed_expected;
    std::size_t left_out = 0;
    bool typeable = true; // the headless type takes printable ASCII and the code page's others
    for (std::size_t i = 0; i < units.size(); ++i) {
        const Unit& u = units[i];
        char32_t c = u.code;
        std::optional<uint8_t> byte = u.valid ? cp437_of(c) : std::nullopt;
        bool control = c < 0x20 || c == 0x7F;
        typeable &= byte && !control;
        if (u.valid && (c == '\r' || c == '\n')) {
            if (c == '\r' && i + 1 < units.size() && units[i + 1].valid &&
                units[i + 1].code == '\n')
                ++i;
            pasted_expected += '\r';
        } else if (u.valid && c == '\t') {
            pasted_expected += '\t';
        } else if (byte && !control) {
            pasted_expected += char(*byte);
            typed_expected += char(*byte);
        } else {
            ++left_out;
        }
    }

    std::size_t skipped = 0;
    std::vector<PcKey> pasted = paste_keys_for_text(text, &skipped);
    FUZZ_CHECK(chars_of(pasted) == pasted_expected);
    FUZZ_CHECK(skipped == left_out);

    // The headless type takes the text only when it types every unit, and then with the keys
    // that the paste types.
    std::vector<PcKey> typed;
    std::string error;
    bool ok = keys_for_text(text, typed, error);
    FUZZ_CHECK(ok == typeable);
    if (ok) FUZZ_CHECK(same_keys(typed, pasted));

#ifdef GLYPHEX_HAVE_SDL
    // The window's paste is the paste; its typed text leaves out line ends and tabs too.
    FUZZ_CHECK(same_keys(keys_for_window_text(text, true), pasted));
    FUZZ_CHECK(chars_of(keys_for_window_text(text, false)) == typed_expected);
#endif
}

#ifdef GLYPHEX_HAVE_SDL
// A child program's output shown on the console: '?' for an invalid unit or a character the
// code page lacks, fed in pieces.
void check_child_output(const std::string& raw, std::size_t piece) {
    std::string text = without_bytes(raw, [](unsigned char b) { return b == 0x1B; });
    std::string expected;
    for (const Unit& u : units_of(text)) {
        std::optional<uint8_t> byte = u.valid ? cp437_of(u.code) : std::nullopt;
        if (!u.valid || u.code >= 0x80)
            expected += char(byte ? *byte : '?');
        else if ((u.code >= 0x20 && u.code < 0x7F) || u.code == '\n' || u.code == '\r' ||
                 u.code == 8 || u.code == 9 || u.code == 7)
            expected += char(u.code);
    }
    ConsoleOutputFilter filter;
    std::string shown;
    in_pieces(text, piece, [&](const unsigned char* p, std::size_t n) {
        filter.feed(std::string(reinterpret_cast<const char*>(p), n), shown);
    });
    filter.finish(shown);
    FUZZ_CHECK(shown == expected);
}
#endif

// The Atari screen's paste and FLIPTX: the Atari code of each character.
void check_atari_readers(const std::string& raw, std::size_t piece) {
    // Line ends go their own ways in each (CR LF, a CR alone); the characters are the point.
    std::string text = without_bytes(raw, [](unsigned char b) { return b == '\r' || b == '\n'; });
    std::vector<Unit> units = units_of(text);
    std::string codes;
    std::size_t tabs = 0;
    for (const Unit& u : units) {
        std::optional<uint8_t> code = u.valid ? atari_code_of(u.code) : std::nullopt;
        if (code) codes += char(*code);
        tabs += u.valid && u.code == '\t';
    }

    Utf8ToAtascii fliptx(Utf8Options{});
    std::string converted;
    in_pieces(text, piece,
              [&](const unsigned char* p, std::size_t n) { fliptx.feed(p, n, converted); });
    fliptx.finish(converted);
    FUZZ_CHECK(converted == codes);
    FUZZ_CHECK(fliptx.skipped().count == units.size() - codes.size());

    // The paste types each character with a code, or leaves it out as one that would act (a
    // tab too); the rest, invalid units included, is not on the screen.
    PasteSkips skips;
    // An inverse shape's character (bit 7) is not on the screen for a paste, which does not
    // switch inverse video.
    std::size_t inverse = std::size_t(
        std::count_if(codes.begin(), codes.end(), [](char k) { return uint8_t(k) >= 0x80; }));
    std::vector<PcKey> keys = paste_atari_keys_for_text(text, skips);
    FUZZ_CHECK(keys.size() + skips.acting == codes.size() - inverse + tabs);
    FUZZ_CHECK(skips.unmapped == units.size() - codes.size() + inverse - tabs);
}

#ifdef GLYPHEX_HAVE_TTY
// Keys that type a character: ASCII with its US scan code, any other code page 437 byte with
// scan 0. Keys typed with Alt (the form of a byte that is no UTF-8) have no character byte.
std::string typed_chars(const std::deque<InputKey>& keys) {
    std::string s;
    for (const InputKey& k : keys) {
        if (k.pasted) continue;
        uint8_t ch = k.key.ch;
        if ((k.key.scan == 0 && ch != 0) || (ch >= 0x20 && ch < 0x7F)) s += char(ch);
    }
    return s;
}

// Typed into the terminal: each character of the text is its key; a byte that is no UTF-8
// types no character. Control bytes (and so escape sequences) are left out of the text, and so
// are invalid bytes whose Meta form opens a sequence or a control string (Esc, [, O, ], P, _,
// ^, X) or is the space bar (blank, and NUL for Ctrl-Space), which types a blank with Alt or
// Ctrl held as the PC's does.
void check_terminal(const std::string& raw, std::size_t piece) {
    std::string text = without_bytes(raw, [](unsigned char b) { return b < 0x20 || b == 0x7F; });
    std::vector<Unit> units = units_of(text);
    std::string clean, expected;
    std::size_t at = 0;
    for (const Unit& u : units) {
        std::string bytes = text.substr(at, u.size);
        at += u.size;
        if (!u.valid) {
            bool opens = false;
            for (char b : bytes) {
                char low = char(uint8_t(b) & 0x7F);
                opens |= low == 0x1B || low == 0 ||
                         std::string("[O]P_^X ").find(low) != std::string::npos;
            }
            if (!opens) clean += bytes;
            continue;
        }
        clean += bytes;
        // libtermkey gives U+0080 to U+009F as control keys.
        if (u.code >= 0x80 && u.code < 0xA0) continue;
        if (std::optional<uint8_t> b = cp437_of(u.code)) expected += char(*b);
    }
    KeyInput in("xterm", true, false);
    FUZZ_CHECK(in.ok());
    in_pieces(clean, piece, [&](const unsigned char* p, std::size_t n) {
        in.feed(reinterpret_cast<const char*>(p), n);
    });
    in.force();
    if (typed_chars(in.keys) != expected)
        for (const InputKey& k : in.keys) std::fprintf(stderr, "key %d:%d\n", k.key.ch, k.key.scan);
    FUZZ_CHECK(typed_chars(in.keys) == expected);
}
#endif
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1 || size > 4096) return 0;
    std::size_t piece = 1 + data[0] % 7;
    std::string text(reinterpret_cast<const char*>(data + 1), size - 1);
    std::vector<Unit> units = units_of(text);
    check_decoder(text, units, piece);
    check_text_screen_readers(text, units);
    check_atari_readers(text, piece);
#ifdef GLYPHEX_HAVE_SDL
    check_child_output(text, piece);
#endif
#ifdef GLYPHEX_HAVE_TTY
    check_terminal(text, piece);
#endif
    return 0;
}
