#pragma once
// What the menus use of standard input and output: text and answers through the DOS console,
// and the number rule for answers.
#include "core/glyphex.h"
#include <cstddef>
#include <cstdint>

void print(Glyphex& g, const char* text);
void printf_out(Glyphex& g, const char* format, ...) __attribute__((format(printf, 2, 3)));
// Ring the bell by writing BEL to standard output.
void beep(Glyphex& g);
// Read one answer line into buffer (at most size - 1 characters, line end not kept).
void read_answer(Glyphex& g, char* buffer, std::size_t size);
// The number of an answer: blanks and tabs skipped, an optional sign, digits up to the first
// non-digit, held in 16 bits; 0 without digits.
int16_t answer_number(const char* text);
