#include "fonts/inverse_glyphs.h"
#include "fonts/fonts.h"
#include <cstdint>
#include <unordered_map>

char32_t common_form(char32_t c) {
    for (std::size_t i = 0; i < common_form_count; ++i)
        if (common_forms[i].exact == c) return common_forms[i].common;
    return c;
}

int atari_code_of_char(char32_t c) {
    static const std::unordered_map<char32_t, uint8_t> map = [] {
        std::unordered_map<char32_t, uint8_t> m;
        for (int k = 0; k < 128; ++k) m.emplace(atascii_unicode[k], uint8_t(k));
        for (int k = 0; k < 128; ++k) m.emplace(common_form(atascii_unicode[k]), uint8_t(k));
        for (int k = 0; k < 128; ++k)
            if (atascii_inverse_unicode[k])
                m.emplace(atascii_inverse_unicode[k], uint8_t(k | 0x80));
        // Then the common forms that are no glyph's own character (U+2580, the upper half, is
        // the inverse lower half before it is the common form of the upper three quarters).
        for (int k = 0; k < 128; ++k)
            if (atascii_inverse_unicode[k])
                m.emplace(common_form(atascii_inverse_unicode[k]), uint8_t(k | 0x80));
        m.emplace(U'|', uint8_t(0x7C));
        return m;
    }();
    auto it = map.find(c);
    return it == map.end() ? -1 : it->second;
}
