// The console of the dialogue: single keys with echo, and lines. On a terminal a key is taken
// without waiting for Enter; otherwise the next byte of standard input is the key.
#pragma once

#include <cstddef>

// Reads one key and echoes it to standard output. Returns the byte, or -1 at the end of input.
int read_key();

// Reads one line of standard input into `buf` (of `size` bytes) without its line end. A line
// that does not fit is read to its end all the same and reported by `too_long`, with `buf`
// left empty. Returns false when the input had ended before the line.
bool read_line(char* buf, size_t size, bool* too_long);
