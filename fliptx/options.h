// FLIPTX's options: what its command line takes and its --help shows (the manual page's
// OPTIONS section names the same).
#pragma once

#include "fliptx/option_table.h"

namespace fliptx_options {
enum Id {
    TO_ASCII,
    TO_ATASCII,
    CRLF,
    ALL,
    HELP,
    VERSION,
    TO_UTF8,
    FROM_UTF8,
    EOL,
    INVERSE,
    GLYPHS,
};
// The lists of --help: the conversions of the translation tables, and those of UTF-8 text.
enum Group { TABLES, UTF8 };

inline constexpr Option TABLE[] = {
    {TO_ASCII, "--to-ascii", "", "ATASCII to ASCII"},
    {TO_ATASCII, "--to-atascii", "", "ASCII to ATASCII"},
    {CRLF, "--crlf", "", "translate only the line ends"},
    {ALL, "--all", "", "translate the line ends and every other byte (the default)"},
    {HELP, "--help -h", "", "show this text"},
    {VERSION, "--version", "", "show the version"},
    {TO_UTF8, "--to-utf8", "", "ATASCII to UTF-8", UTF8},
    {FROM_UTF8, "--from-utf8", "",
     "UTF-8 to ATASCII; characters with no Atari code are left out and\n"
     "counted (exit status 1)",
     UTF8},
    {EOL, "--eol=crlf --eol=lf", "",
     "the end of line 0x9B is CR LF (default --eol=lf: LF); UTF-8 to\n"
     "ATASCII takes both",
     UTF8},
    {INVERSE, "--inverse=ansi --inverse=plain", "",
     "inverse characters inside ESC [7m ... ESC [27m (default\n"
     "--inverse=plain: the characters of their inverse shapes, the full\n"
     "block for the inverse blank; the normal form where Unicode has\n"
     "none, counted on standard error); UTF-8 to ATASCII takes both",
     UTF8},
    // Also --glyphs=exact, as --eol= is given.
    {GLYPHS, "--glyphs", "exact|common",
     "--glyphs exact\tevery Atari character as its own Unicode character\n"
     "--glyphs common\t(the default) the few that common fonts lack as block characters\n"
     "they have: the right and upper one quarter blocks as one eighth\n"
     "blocks, three inverse shapes as the largest block within them;\n"
     "UTF-8 to ATASCII takes both",
     UTF8},
};

// The synopsis: the start of --help and of every usage error.
inline constexpr const char* USAGE =
    "usage: fliptx [--to-ascii | --to-atascii] [--crlf | --all] INPUT OUTPUT\n"
    "       fliptx --to-utf8 | --from-utf8 [--eol=lf|crlf] [--inverse=plain|ansi]\n"
    "              [--glyphs exact|common] INPUT OUTPUT\n"
    "       fliptx --help | --version\n"
    "       fliptx\n";
// --help after the synopsis: the two ways of use, before the list of TABLES.
inline constexpr const char* ABOUT =
    "\n"
    "FLIPTX converts a text file between ATASCII (the ATARI 8-bit character set, line end 0x9B)\n"
    "and ASCII as used on the PC (line end carriage return and line feed).\n"
    "\n"
    "Run without arguments, it asks for the direction and the translation by single keys,\n"
    "then for the names of the input and output files. When standard input is not a\n"
    "terminal, the next byte of it is each key and the next lines are the file names:\n"
    "    printf '12in.txt\\nout.txt\\n' | fliptx\n"
    "\n"
    "With arguments it converts without asking:\n"
    "    fliptx --to-ascii | --to-atascii [--crlf | --all] INPUT OUTPUT\n";
// Before the list of UTF8.
inline constexpr const char* ABOUT_UTF8 =
    "\n"
    "Between ATASCII and UTF-8 text (the Atari characters as the Unicode characters closest\n"
    "to their shapes):\n"
    "    fliptx --to-utf8 | --from-utf8 [--eol=lf|crlf] [--inverse=plain|ansi]\n"
    "           [--glyphs exact|common] INPUT OUTPUT\n";
inline constexpr const char* CLOSING =
    "INPUT or OUTPUT may be - for standard input or output; -- ends the options.\n"
    "The output file is created or truncated; it may not be the input file.\n"
    "\n"
    "Exit status: 0 when the conversion completed, 1 when a file could not be opened,\n"
    "read or written (or the dialogue got an illegal choice, or UTF-8 text held characters\n"
    "with no Atari code), 2 for bad arguments.\n";
// Where the text of a row starts in each list.
constexpr std::size_t TABLES_COLUMN = 16, UTF8_COLUMN = 19;
} // namespace fliptx_options
