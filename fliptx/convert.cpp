#include "fliptx/convert.h"

#include <bit>
#include <cstring>

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#include <immintrin.h>
#define FLIPTX_HAVE_AVX2_PATH 1
#endif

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

namespace {

#ifdef FLIPTX_HAVE_AVX2_PATH
// Thirty-two bytes at a time, where the processor has AVX2. The tables change few bytes, so a
// byte's translation is the byte itself with the bits that the table changes flipped; those
// bits are looked up only in the sixteen-byte parts of the table (one for each high half of a
// byte) where some byte changes. For part j, the byte less 16 j with 0x70 added under
// saturation stays below 0x80 (a lookup by its low half) only for the bytes whose high half is
// j; the others give 0x80 or more, which the lookup turns into zero. A table that treats a
// byte and the byte with its top bit cleared alike looks at the seven low bits only. Where the
// special value stands among the 32, each stretch between specials is stored in turn (as a
// whole 32-byte store, of which only the stretch counts) with the special's translation after
// it. Leaves the last bytes, fewer than 32, to the caller; returns how far it went in `*i_out`
// and `*o_out`.
__attribute__((target("avx2"))) void convert_avx2(const Conversion& c, const uint8_t* in, size_t n,
                                                  uint8_t* out, size_t* i_out, size_t* o_out) {
    const bool has_special = c.special >= 0;
    bool low_bits_only = true;
    for (unsigned b = 0x80; b < 256; ++b)
        if (int(b) != c.special && c.first[b] != c.first[b & 0x7F]) low_bits_only = false;
    __m256i parts[16], offsets[16];
    int part_count = 0;
    for (unsigned j = 0; j < (low_bits_only ? 8u : 16u); ++j) {
        alignas(16) uint8_t flips[16];
        bool any = false;
        for (unsigned k = 0; k < 16; ++k) {
            const unsigned b = 16 * j + k;
            flips[k] = int(b) == c.special ? 0 : uint8_t(c.first[b] ^ b);
            any = any || flips[k] != 0;
        }
        if (!any) continue;
        parts[part_count] =
            _mm256_broadcastsi128_si256(_mm_load_si128(reinterpret_cast<const __m128i*>(flips)));
        offsets[part_count] = _mm256_set1_epi8(char(16 * j));
        ++part_count;
    }
    const __m256i seventy = _mm256_set1_epi8(0x70);
    const __m256i low_bits = _mm256_set1_epi8(char(low_bits_only ? 0x7F : 0xFF));
    const __m256i special = _mm256_set1_epi8(char(has_special ? c.special : 0));
    const uint8_t special_first = has_special ? c.first[c.special] : 0;
    const size_t special_count = has_special ? c.count[c.special] : 1;
    const uint8_t second = c.second;
    alignas(32) uint8_t translated[64] = {};
    size_t i = 0, o = 0;
    for (; i + 32 <= n; i += 32) {
        const __m256i x = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(in + i));
        const __m256i v = _mm256_and_si256(x, low_bits);
        __m256i flips = _mm256_setzero_si256();
        for (int p = 0; p < part_count; ++p) {
            const __m256i index = _mm256_adds_epu8(_mm256_sub_epi8(v, offsets[p]), seventy);
            flips = _mm256_or_si256(flips, _mm256_shuffle_epi8(parts[p], index));
        }
        const __m256i result = _mm256_xor_si256(v, flips);
        uint32_t specials =
            has_special ? uint32_t(_mm256_movemask_epi8(_mm256_cmpeq_epi8(x, special))) : 0;
        if (specials == 0) {
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + o), result);
            o += 32;
            continue;
        }
        _mm256_store_si256(reinterpret_cast<__m256i*>(translated), result);
        size_t start = 0;
        while (specials != 0) {
            const size_t k = size_t(std::countr_zero(specials));
            specials &= specials - 1;
            _mm256_storeu_si256(
                reinterpret_cast<__m256i*>(out + o),
                _mm256_loadu_si256(reinterpret_cast<const __m256i*>(translated + start)));
            o += k - start;
            out[o] = special_first;
            out[o + 1] = second;
            o += special_count;
            start = k + 1;
        }
        _mm256_storeu_si256(
            reinterpret_cast<__m256i*>(out + o),
            _mm256_loadu_si256(reinterpret_cast<const __m256i*>(translated + start)));
        o += 32 - start;
    }
    *i_out = i;
    *o_out = o;
}

bool have_avx2() {
    static const bool yes = __builtin_cpu_supports("avx2");
    return yes;
}
#endif

size_t convert_block_portable(const Conversion& c, const uint8_t* in, size_t n, uint8_t* out) {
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

} // namespace

size_t convert_block(const Conversion& c, const uint8_t* in, size_t n, uint8_t* out) {
#ifdef FLIPTX_HAVE_AVX2_PATH
    if (n >= 32 && have_avx2()) {
        size_t i = 0, o = 0;
        convert_avx2(c, in, n, out, &i, &o);
        return o + convert_block_portable(c, in + i, n - i, out + o);
    }
#endif
    return convert_block_portable(c, in, n, out);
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
