// The conversion core of FLIPTX: ATASCII to ASCII and back, translating only the line ends or
// every byte. Each input byte becomes zero, one or two output bytes independently of its
// neighbours, so a file can be converted in blocks of any size.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "atascii/tables.h"

enum class Direction { ToAscii, ToAtascii };

// One direction and translation mode, laid out as per-byte tables: input byte b becomes
// `first[b]` followed by `second`, of which the first `count[b]` bytes (0, 1 or 2) are kept.
// At most one byte value, `special`, has a count other than 1 (-1 when none has).
struct Conversion {
    uint8_t first[256];
    uint8_t count[256];
    uint8_t second;
    int special;
};

Conversion make_conversion(Direction direction, TranslationMode mode);

// The room `out` of convert_block must have for `n` input bytes: the most they can give, and
// one whole step more, as the converter stores a step's bytes before it knows how many count.
constexpr size_t max_converted_size(size_t n) {
    return 2 * n + 32;
}

// Converts `n` bytes of `in` into `out`, which must hold max_converted_size(n) bytes; returns
// the number of bytes that count.
size_t convert_block(const Conversion& conversion, const uint8_t* in, size_t n, uint8_t* out);

enum class StreamStatus { Done, ReadError, WriteError };

// Converts `in` to its end into `out` through buffered blocks and flushes `out`. Stops at the
// first read or write error; errno then tells the cause.
StreamStatus convert_stream(const Conversion& conversion, FILE* in, FILE* out);
