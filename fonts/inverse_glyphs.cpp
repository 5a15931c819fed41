#include "fonts/inverse_glyphs.h"

char32_t common_form(char32_t c) {
    for (std::size_t i = 0; i < common_form_count; ++i)
        if (common_forms[i].exact == c) return common_forms[i].common;
    return c;
}
