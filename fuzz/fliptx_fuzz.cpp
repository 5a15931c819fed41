// Both FLIPTX conversions in every translation mode over arbitrary bytes: the output never
// exceeds its bound, it is the bytes' translations one by one, and a block split anywhere
// converts to the same bytes as the whole.
#include "fliptx/convert.h"
#include "fuzz_support.h"
#include <algorithm>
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
    FUZZ_CHECK(whole_size <= 2 * n); // the room beyond is for whole-step stores only
    std::vector<uint8_t> one_by_one;
    for (size_t i = 0; i < n; ++i) {
        const uint8_t byte = in[i];
        if (conversion.count[byte] >= 1) one_by_one.push_back(conversion.first[byte]);
        if (conversion.count[byte] >= 2) one_by_one.push_back(conversion.second);
    }
    FUZZ_CHECK(one_by_one.size() == whole_size);
    FUZZ_CHECK(std::equal(one_by_one.begin(), one_by_one.end(), whole.begin()));
    size_t split = n ? data[0] % (n + 1) : 0;
    std::vector<uint8_t> parts(max_converted_size(n) + 1);
    size_t a = convert_block(conversion, in, split, parts.data());
    size_t b = convert_block(conversion, in + split, n - split, parts.data() + a);
    FUZZ_CHECK(a + b == whole_size);
    FUZZ_CHECK(std::memcmp(whole.data(), parts.data(), whole_size) == 0);
    return 0;
}
