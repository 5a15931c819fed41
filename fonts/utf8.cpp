#include "fonts/utf8.h"

void append_utf8(char32_t c, std::string& out) {
    if (c < 0x80) {
        out += char(c);
    } else if (c < 0x800) {
        out += char(0xC0 | (c >> 6));
        out += char(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += char(0xE0 | (c >> 12));
        out += char(0x80 | ((c >> 6) & 0x3F));
        out += char(0x80 | (c & 0x3F));
    } else {
        out += char(0xF0 | (c >> 18));
        out += char(0x80 | ((c >> 12) & 0x3F));
        out += char(0x80 | ((c >> 6) & 0x3F));
        out += char(0x80 | (c & 0x3F));
    }
}

Utf8Unit utf8_decode(const unsigned char* p, std::size_t n) {
    Utf8Unit u;
    unsigned char b = p[0];
    if (b < 0x80) {
        u.code = b;
        u.valid = true;
        return u;
    }
    // The lead byte gives the length and the range of the second byte; the ranges leave out
    // the overlong forms (E0 80..9F, F0 80..8F), the surrogates (ED A0..BF) and what lies
    // above U+10FFFF (F4 90..BF). C0, C1 and F5 to FF lead nothing.
    std::size_t more;
    char32_t code;
    unsigned char low = 0x80, high = 0xBF;
    if (b >= 0xC2 && b <= 0xDF) {
        more = 1;
        code = b & 0x1F;
    } else if (b >= 0xE0 && b <= 0xEF) {
        more = 2;
        code = b & 0x0F;
        if (b == 0xE0) low = 0xA0;
        if (b == 0xED) high = 0x9F;
    } else if (b >= 0xF0 && b <= 0xF4) {
        more = 3;
        code = b & 0x07;
        if (b == 0xF0) low = 0x90;
        if (b == 0xF4) high = 0x8F;
    } else {
        return u;
    }
    for (std::size_t k = 1; k <= more; ++k) {
        if (k == n) {
            u.size = k;
            u.cut = true;
            return u;
        }
        unsigned char t = p[k];
        if (t < low || t > high) {
            u.size = k;
            return u;
        }
        code = (code << 6) | (t & 0x3F);
        low = 0x80;
        high = 0xBF;
    }
    u.code = code;
    u.size = more + 1;
    u.valid = true;
    return u;
}
