/*
 * Passes the menus' text, bell and answers through the DOS console calls on g.pc, and reads a
 * 16-bit number from an answer's text.
 */
#include "shell/menu_io.h"
#include "display/text_console.h"
#include "pc/dos.h"
#include <cstdarg>
#include <cstdio>

void print(Glyphex& g, const char* text) {
    dos_write(g.pc, text);
}

void printf_out(Glyphex& g, const char* format, ...) {
    char buffer[512];
    va_list args;
    va_start(args, format);
    // Text past 511 characters is cut off; the result still ends in a zero.
    std::vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);
    dos_write(g.pc, buffer);
}

void beep(Glyphex& g) {
    dos_putc(g.pc, 7);
}

void read_answer(Glyphex& g, char* buffer, std::size_t size) {
    dos_read_line(g.pc, buffer, size);
}

int16_t answer_number(const char* text) {
    const char* p = text;
    while (*p == ' ' || *p == '\t') ++p;
    bool negative = false;
    if (*p == '+' || *p == '-') negative = *p++ == '-';
    uint16_t value = 0;
    // Overflow wraps modulo 65536: "65537" gives 1, "40000" returns as -25536.
    for (; *p >= '0' && *p <= '9'; ++p) value = uint16_t(value * 10 + (*p - '0'));
    return int16_t(negative ? uint16_t(0u - value) : value);
}
