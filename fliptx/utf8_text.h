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

class AtasciiToUtf8 {
  public:
    explicit AtasciiToUtf8(Utf8Options options) : options_(options) {}
    void feed(const uint8_t* data, std::size_t n, std::string& out);
    // Ends an inverse run still open.
    void finish(std::string& out);
    // Inverse characters written in their normal form (without ansi_inverse, those whose
    // inverse shape Unicode has no character for).
    uint64_t normal_inverse() const { return normal_inverse_; }

  private:
    void character(char32_t c, std::string& out);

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
