#include "fliptx/convert.h"

#include <cstring>

namespace {

constexpr uint8_t ATASCII_EOL = 0x9B;
constexpr uint8_t CR = 0x0D;
constexpr uint8_t LF = 0x0A;

// Input block size; the output block is twice as large, the most that a block can become.
constexpr size_t BLOCK_SIZE = 128 * 1024;
uint8_t in_block[BLOCK_SIZE];
uint8_t out_block[max_converted_size(BLOCK_SIZE)];

} // namespace

Conversion make_conversion(Direction direction, TranslationMode mode) {
    Conversion c{};
    for (unsigned b = 0; b < 256; ++b) {
        c.first[b] = static_cast<uint8_t>(b);
        c.count[b] = 1;
    }
    c.second = LF;
    c.special = -1;
    if (mode != TRANSLATION_CRLF && mode != TRANSLATION_ALL) return c;

    if (direction == Direction::ToAscii) {
        // Under All the inverse-video bit is cleared before the lookup.
        if (mode == TRANSLATION_ALL)
            for (unsigned b = 0; b < 256; ++b) c.first[b] = to_ascii(b & 0x7Fu);
        // An end of line becomes CR and LF; under All the LF takes the same road as any byte.
        c.first[ATASCII_EOL] = CR;
        c.count[ATASCII_EOL] = 2;
        c.special = ATASCII_EOL;
        c.second = mode == TRANSLATION_ALL ? to_ascii(LF) : LF;
    } else {
        // A CR becomes the end of line (under All through the table, which gives 0x9B too),
        // a LF is dropped.
        if (mode == TRANSLATION_ALL)
            for (unsigned b = 0; b < 256; ++b) c.first[b] = to_atascii(b);
        c.first[CR] = mode == TRANSLATION_ALL ? to_atascii(CR) : ATASCII_EOL;
        c.count[LF] = 0;
        c.special = LF;
    }
    return c;
}

size_t convert_block(const Conversion& c, const uint8_t* in, size_t n, uint8_t* out) {
    // A local copy of the table: the compiler may then keep it apart from `out`.
    uint8_t first[256];
    memcpy(first, c.first, sizeof first);

    // Every byte but the one value that changes the length maps to one byte: the runs
    // between two of those go through the table in a plain loop.
    size_t i = 0, o = 0;
    while (i < n) {
        const void* found = c.special >= 0 ? memchr(in + i, c.special, n - i) : nullptr;
        const size_t end =
            found != nullptr ? static_cast<size_t>(static_cast<const uint8_t*>(found) - in) : n;
        const uint8_t* src = in + i;
        uint8_t* dst = out + o;
        const size_t run = end - i;
        for (size_t k = 0; k < run; ++k) dst[k] = first[src[k]];
        i = end;
        o += run;
        if (found != nullptr) {
            const uint8_t b = in[i++];
            out[o] = first[b];
            out[o + 1] = c.second;
            o += c.count[b];
        }
    }
    return o;
}

StreamStatus convert_stream(const Conversion& c, FILE* in, FILE* out) {
    for (;;) {
        const size_t n = fread(in_block, 1, BLOCK_SIZE, in);
        if (n > 0) {
            const size_t m = convert_block(c, in_block, n, out_block);
            if (fwrite(out_block, 1, m, out) != m) return StreamStatus::WriteError;
        }
        if (n < BLOCK_SIZE) {
            if (ferror(in)) return StreamStatus::ReadError;
            break;
        }
    }
    if (fflush(out) != 0) return StreamStatus::WriteError;
    return StreamStatus::Done;
}
