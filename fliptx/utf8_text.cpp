/*
 * Converts ATASCII bytes to UTF-8 and UTF-8 text to ATASCII, a block at a time. Towards UTF-8, the
 * constructor folds the options into one packed entry per byte value, so feeding is a table
 * lookup, with escape sequences added where runs of inverse characters begin and end. Towards
 * ATASCII, decoded units pass through a small state machine that holds back a CR or an escape
 * sequence until what follows settles it. Both directions carry state from block to block, so
 * finish must follow the last feed.
 */
#include "fliptx/utf8_text.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <vector>

#include "fonts/fonts.h"
#include "fonts/inverse_glyphs.h"
#include "fonts/utf8.h"

namespace {
constexpr uint8_t EOL = 0x9B;
const char SGR_INVERSE[] = "\x1b[7m";
const char SGR_NORMAL[] = "\x1b[27m";

} // namespace

// Packs each translation into one word: bits 0 to 31 hold the bytes, bits 32 to 39 their number,
// bit 40 marks an inverse character and bit 48 one that falls back to its normal form. With crlf,
// 0x9B gives 0x0000000200000A0D: CR lowest, LF above it, length 2.
AtasciiToUtf8::AtasciiToUtf8(Utf8Options options) : options_(options) {
    static_assert(std::endian::native == std::endian::little, "the sequence's first byte is low");
    for (unsigned b = 0; b < 256; ++b) {
        // The line end has its top bit set but is not inverse, so in ANSI mode an inverse run is
        // closed before it.
        const bool inverse = b >= 0x80 && b != EOL;
        bool normal = false;
        std::string bytes;
        if (b == EOL) {
            bytes = options_.crlf ? "\r\n" : "\n";
        } else {
            char32_t c = atascii_unicode[b & 0x7F];
            if (inverse && !options_.ansi_inverse) {
                if (atascii_inverse_unicode[b & 0x7F])
                    c = atascii_inverse_unicode[b & 0x7F];
                else
                    normal = true;
            }
            append_utf8(options_.common_glyphs ? common_form(c) : c, bytes);
        }
        uint64_t entry = 0;
        memcpy(&entry, bytes.data(), std::min<std::size_t>(bytes.size(), 4));
        entry |= uint64_t(bytes.size()) << 32;
        if (inverse) entry |= uint64_t(1) << 40;
        if (normal) entry |= uint64_t(1) << 48;
        table_[b] = entry;
    }
}

std::size_t AtasciiToUtf8::feed(const uint8_t* data, std::size_t n, uint8_t* out) {
    if (options_.ansi_inverse) return feed_ansi(data, n, out);
    uint64_t table[256]; // a local copy, which the compiler may keep apart from `out`
    memcpy(table, table_, sizeof table);
    std::size_t o = 0;
    uint64_t normal = 0;
    for (std::size_t i = 0; i < n; ++i) {
        const uint64_t e = table[data[i]];
        const uint32_t bytes = uint32_t(e);
        // Four bytes are stored whatever the length, and the next store overwrites the surplus;
        // `out` therefore needs room beyond the bytes that count.
        memcpy(out + o, &bytes, 4);
        // The mask keeps the inverse flag at bit 40 out of the length.
        o += (e >> 32) & 0xFF;
        normal += e >> 48;
    }
    normal_inverse_ += normal;
    return o;
}

// `inverse_` outlives the call, so a run that spans two blocks is opened only once. No fallbacks
// are counted here, because the constructor sets that flag only without ansi_inverse.
std::size_t AtasciiToUtf8::feed_ansi(const uint8_t* data, std::size_t n, uint8_t* out) {
    std::size_t o = 0;
    for (std::size_t i = 0; i < n; ++i) {
        const uint64_t e = table_[data[i]];
        const bool inverse = (e >> 40) & 1;
        if (inverse != inverse_) {
            const char* sgr = inverse ? SGR_INVERSE : SGR_NORMAL;
            const std::size_t size = inverse ? sizeof SGR_INVERSE - 1 : sizeof SGR_NORMAL - 1;
            memcpy(out + o, sgr, size);
            o += size;
            inverse_ = inverse;
        }
        const uint32_t bytes = uint32_t(e);
        memcpy(out + o, &bytes, 4);
        o += (e >> 32) & 0xFF;
    }
    return o;
}

// Closes an inverse run left open by the last feed, which takes five bytes of `out`; a second call
// adds nothing.
std::size_t AtasciiToUtf8::finish(uint8_t* out) {
    if (!inverse_) return 0;
    inverse_ = false;
    memcpy(out, SGR_NORMAL, sizeof SGR_NORMAL - 1);
    return sizeof SGR_NORMAL - 1;
}

// Counts each loss but keeps the place of the first alone, read from `line_` and `column_` as they
// stand at the call.
void Utf8ToAtascii::skip(char32_t c) {
    if (skipped_.count++ == 0) {
        skipped_.first_line = line_;
        skipped_.first_column = column_;
        skipped_.first = c;
    }
}

void Utf8ToAtascii::character(char32_t c, std::string& out) {
    // This comes before `column_` moves on, so a lone CR is reported at its own column.
    if (cr_pending_) {
        cr_pending_ = false;
        if (c == U'\n') {
            out += char(EOL);
            ++line_;
            column_ = 0;
            return;
        }
        skip(U'\r'); // a CR on its own has no Atari code
    }
    ++column_;
    if (options_.ansi_inverse && (escape_ != Text || c == 0x1B)) {
        if (c < 0x80) {
            escape_byte(uint8_t(c), out);
            return;
        }
        escape_ = Text; // a sequence cut short by a character beyond ASCII
        skip(0x1B);
    }
    if (c == U'\n') {
        out += char(EOL);
        ++line_;
        column_ = 0;
        return;
    }
    if (c == U'\r') {
        cr_pending_ = true;
        return;
    }
    int code = atari_code_of_char(c);
    if (code < 0) {
        skip(c);
        return;
    }
    // Inside SGR 7 a character comes back inverse: the inverse of an inverse shape's character
    // is the normal glyph.
    out += char(inverse_ ? uint8_t(code ^ 0x80) : uint8_t(code));
}

void Utf8ToAtascii::escape_byte(uint8_t b, std::string& out) {
    switch (escape_) {
    case Text: // ESC
        escape_ = Escape;
        return;
    case Escape:
        if (b == '[') {
            escape_ = Csi;
            csi_.clear();
            return;
        }
        // The state goes back to Text first, so that character() takes the byte as ordinary text,
        // or as the start of a new sequence if it is another ESC.
        escape_ = Text;
        skip(0x1B);
        --column_; // the byte is counted again as a character of its own
        character(b, out);
        return;
    case Csi:
        if (b >= 0x40 && b <= 0x7E) {
            escape_ = Text;
            if (b != 'm') {
                skip(0x1B);
                return;
            }
            // SGR: 7 turns inverse on, 27 and 0 (or nothing) off; colours and the rest are no
            // part of ATASCII and pass unseen.
            std::size_t start = 0;
            // Parameters apply from left to right: "0;7" ends inverse, "7;" ends normal because
            // its last parameter is empty.
            do {
                std::size_t end = csi_.find(';', start);
                std::string p =
                    csi_.substr(start, end == std::string::npos ? std::string::npos : end - start);
                if (p == "7")
                    inverse_ = true;
                else if (p == "27" || p == "0" || p.empty() || p == "00")
                    inverse_ = false;
                start = end == std::string::npos ? std::string::npos : end + 1;
            } while (start != std::string::npos);
            return;
        }
        // The cap bounds memory on an endless sequence; further bytes are dropped but still
        // consumed up to the final byte.
        if (csi_.size() < 64) csi_ += char(b);
        return;
    }
}

// An invalid unit takes one column and is recorded as the replacement character, without a search
// for an Atari code.
void Utf8ToAtascii::unit(const Utf8Unit& u, std::string& out) {
    if (u.valid) {
        character(u.code, out);
        return;
    }
    ++column_;
    skip(UTF8_REPLACEMENT);
}

void Utf8ToAtascii::feed(const uint8_t* data, std::size_t n, std::string& out) {
    utf8_.feed(data, n, [&](const Utf8Unit& u, const unsigned char*) { unit(u, out); });
}

// The decoder finishes first, since a unit it still delivers may settle a pending CR or escape
// sequence.
void Utf8ToAtascii::finish(std::string& out) {
    utf8_.finish([&](const Utf8Unit& u, const unsigned char*) { unit(u, out); });
    if (cr_pending_) skip(U'\r');
    cr_pending_ = false;
    if (escape_ != Text) skip(0x1B);
    escape_ = Text;
}

Utf8Status convert_utf8_stream(Utf8Direction direction, Utf8Options options, FILE* in, FILE* out,
                               SkippedText& skipped, uint64_t& normal_inverse) {
    constexpr std::size_t BLOCK = 128 * 1024;
    std::vector<uint8_t> block(BLOCK);
    std::vector<uint8_t> encoded; // to UTF-8: room for a block's worst case
    std::string converted;        // from UTF-8
    AtasciiToUtf8 to(options);
    Utf8ToAtascii from(options);
    if (direction == Utf8Direction::ToUtf8)
        encoded.resize(std::max(AtasciiToUtf8::max_size(BLOCK), AtasciiToUtf8::FINISH_ROOM));
    auto write = [&](const void* data, std::size_t n) {
        return n == 0 || fwrite(data, 1, n, out) == n;
    };
    auto write_converted = [&] {
        bool ok = write(converted.data(), converted.size());
        converted.clear();
        return ok;
    };
    for (;;) {
        const std::size_t n = fread(block.data(), 1, BLOCK, in);
        bool ok;
        if (direction == Utf8Direction::ToUtf8) {
            ok = write(encoded.data(), to.feed(block.data(), n, encoded.data()));
        } else {
            from.feed(block.data(), n, converted);
            ok = write_converted();
        }
        if (!ok) return Utf8Status::WriteError;
        if (n < BLOCK) {
            // A short read is checked for an error only after its bytes have been converted and
            // written.
            if (ferror(in)) return Utf8Status::ReadError;
            break;
        }
    }
    bool ok;
    if (direction == Utf8Direction::ToUtf8) {
        ok = write(encoded.data(), to.finish(encoded.data()));
    } else {
        from.finish(converted);
        ok = write_converted();
    }
    // Reached only once the input has been read to its end; the earlier error returns leave both
    // results as the caller set them.
    skipped = from.skipped();
    normal_inverse = to.normal_inverse();
    if (!ok || fflush(out) != 0) return Utf8Status::WriteError;
    return Utf8Status::Done;
}
