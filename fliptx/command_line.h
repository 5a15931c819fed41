// FLIPTX without questions: `fliptx [--to-ascii | --to-atascii] [--crlf | --all] INPUT OUTPUT`,
// `fliptx --help` and `fliptx --version`. Returns the program's exit status.
#pragma once

// Exit statuses of both ways of use.
constexpr int EXIT_CONVERTED = 0; // a conversion completed (or the help or version was shown)
constexpr int EXIT_FAILED = 1;    // a file could not be opened, read or written
constexpr int EXIT_USAGE = 2;     // bad command-line arguments

int run_command_line(int argc, char** argv);
