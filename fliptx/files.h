// Opening the files of a conversion so that no failure can cost data: a directory is no input,
// and an output that is the input file itself is refused before anything is truncated.
#pragma once

#include <cstdio>

// Opens `name` for reading as raw bytes, or returns nullptr with errno set.
FILE* open_input_file(const char* name);

enum class OutputStatus { Opened, Failed, IsInput };

// Creates or truncates `name` for writing as raw bytes, unless it is the same file as the open
// `input`. Returns nullptr with the reason in `status` (and errno for Failed).
FILE* open_output_file(const char* name, FILE* input, OutputStatus* status);

// True when the stream `out` and the open `input` are one file.
bool same_file(FILE* input, FILE* out);
