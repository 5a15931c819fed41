// ATASCII text to UTF-8 and back, through the Unicode map of the Atari characters (the one the
// renderer and the terminal view use): end of line 0x9B against LF (or CR LF), inverse
// characters as the characters of their inverse shapes (their normal forms where Unicode has
// none) or as SGR 7 runs. Both directions work block by block.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include "fonts/utf8.h"

struct Utf8Options {
    bool crlf = false;         // end of line written as CR LF
    bool ansi_inverse = false; // inverse characters inside ESC [7m ... ESC [27m
    // Written: the characters common fonts have in place of the few they lack (common_form);
    // read: both forms.
    bool common_glyphs = true;
};

// ATASCII to UTF-8 in blocks: every byte value's UTF-8 sequence is worked out once, so that a
// byte costs one table load and one store.
class AtasciiToUtf8 {
  public:
    explicit AtasciiToUtf8(Utf8Options options);
    // The room that feed needs in `out` for n bytes: the longest a byte can give, an SGR that
    // changes the inverse state and a four-byte character (each byte's four bytes are stored
    // whole before its length counts, which that room holds too). finish needs FINISH_ROOM.
    static constexpr std::size_t BYTE_ROOM = 9;
    static constexpr std::size_t FINISH_ROOM = 8;
    static constexpr std::size_t max_size(std::size_t n) { return n * BYTE_ROOM + 8; }
    // Converts n bytes into out; returns the bytes written.
    std::size_t feed(const uint8_t* data, std::size_t n, uint8_t* out);
    // Ends an inverse run still open; returns the bytes written.
    std::size_t finish(uint8_t* out);
    // Inverse characters written in their normal form (without ansi_inverse, those whose
    // inverse shape Unicode has no character for).
    uint64_t normal_inverse() const { return normal_inverse_; }

  private:
    std::size_t feed_ansi(const uint8_t* data, std::size_t n, uint8_t* out);

    // A byte's output: up to four bytes of UTF-8 in the low bytes (in memory order), their
    // count in bits 32 to 39, bit 40 set for an inverse character (the SGR runs), bit 48 for
    // one written in its normal form.
    uint64_t table_[256];
    Utf8Options options_;
    bool inverse_ = false;
    uint64_t normal_inverse_ = 0;
};

// What could not be converted: characters with no Atari code, malformed UTF-8 (each invalid
// unit of the one decoder counts once), escape sequences other than the inverse ones, a CR not
// before a LF.
struct SkippedText {
    uint64_t count = 0;
    uint64_t first_line = 0, first_column = 0; // from 1
    char32_t first = 0;                        // U+FFFD for malformed UTF-8
};

class Utf8ToAtascii {
  public:
    explicit Utf8ToAtascii(Utf8Options options) : options_(options) {}
    void feed(const uint8_t* data, std::size_t n, std::string& out);
    void finish(std::string& out);
    const SkippedText& skipped() const { return skipped_; }

  private:
    void unit(const Utf8Unit& u, std::string& out);
    void character(char32_t c, std::string& out);
    void skip(char32_t c);
    void escape_byte(uint8_t b, std::string& out);

    Utf8Options options_;
    Utf8Stream utf8_; // a character cut off at the end of a block waits for the next
    // escape sequences (with ansi_inverse)
    enum { Text, Escape, Csi } escape_ = Text;
    std::string csi_;
    bool inverse_ = false;
    bool cr_pending_ = false;
    uint64_t line_ = 1, column_ = 0;
    SkippedText skipped_;
};

enum class Utf8Direction { ToUtf8, FromUtf8 };
enum class Utf8Status { Done, ReadError, WriteError };
// Converts in to its end into out and flushes out; errno tells the cause of an error.
// normal_inverse: as AtasciiToUtf8::normal_inverse (0 from UTF-8).
Utf8Status convert_utf8_stream(Utf8Direction direction, Utf8Options options, FILE* in, FILE* out,
                               SkippedText& skipped, uint64_t& normal_inverse);
