#include "fliptx/convert.h"

#include <bit>
#include <cstring>

namespace {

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
    // Local copies of the tables: the compiler may then keep them apart from `out`.
    uint8_t first[256], count[256];
    memcpy(first, c.first, sizeof first);
    memcpy(count, c.count, sizeof count);
    const uint8_t second = c.second;
    if (c.special < 0) {
        for (size_t i = 0; i < n; ++i) out[i] = first[in[i]];
        return n;
    }

    // Every byte but the one value that changes the length maps to one byte. Eight bytes at a
    // time are tested for that value at once; eight without it go straight through the table.
    // Eight bytes at a time: all eight are translated and stored; where the special value
    // stands among them, the output keeps the bytes before it and the special's own
    // translation (one byte, two, or none), and the next step starts just after it. The lowest
    // byte that the zero-byte test flags is always a real zero, so the first special is exact.
    static_assert(std::endian::native == std::endian::little, "the word's low byte comes first");
    constexpr uint64_t ONES = 0x0101010101010101ull, HIGHS = 0x8080808080808080ull;
    const uint8_t special = uint8_t(c.special);
    const uint64_t pattern = ONES * special;
    const size_t special_count = count[special];
    size_t i = 0, o = 0;
    while (i + 8 <= n) {
        uint64_t word;
        memcpy(&word, in + i, sizeof word);
        for (size_t k = 0; k < 8; ++k) out[o + k] = first[in[i + k]];
        const uint64_t x = word ^ pattern; // a zero byte where the special value stands
        const uint64_t zeros = (x - ONES) & ~x & HIGHS;
        if (zeros == 0) {
            i += 8;
            o += 8;
            continue;
        }
        const size_t k = size_t(std::countr_zero(zeros)) / 8; // the first in memory order
        out[o + k + 1] = second;
        o += k + special_count;
        i += k + 1;
    }
    for (; i < n; ++i) {
        const uint8_t b = in[i];
        out[o] = first[b];
        out[o + 1] = second;
        o += count[b];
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
