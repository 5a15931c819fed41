// Both FLIPTX conversions in every translation mode over arbitrary bytes: the output never
// exceeds its bound, and a block split anywhere converts to the same bytes as the whole.
#include "fliptx/convert.h"
#include "fuzz_support.h"
#include <cstring>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    Direction direction = (data[0] & 1) ? Direction::ToAtascii : Direction::ToAscii;
    TranslationMode mode = TranslationMode(((data[0] >> 1) % 2) + 1);
    const uint8_t* in = data + 1;
    size_t n = size - 1;
    Conversion conversion = make_conversion(direction, mode);
    std::vector<uint8_t> whole(max_converted_size(n) + 1);
    size_t whole_size = convert_block(conversion, in, n, whole.data());
    FUZZ_CHECK(whole_size <= max_converted_size(n));
    size_t split = n ? data[0] % (n + 1) : 0;
    std::vector<uint8_t> parts(max_converted_size(n) + 1);
    size_t a = convert_block(conversion, in, split, parts.data());
    size_t b = convert_block(conversion, in + split, n - split, parts.data() + a);
    FUZZ_CHECK(a + b == whole_size);
    FUZZ_CHECK(std::memcmp(whole.data(), parts.data(), whole_size) == 0);
    return 0;
}
