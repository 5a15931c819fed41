// glyphex's options: what its command line takes and its --help shows (the manual page's
// OPTIONS section names the same).
#pragma once

#include "fliptx/option_table.h"

namespace glyphex_options {
// Names the command line's options once, as data that both the parser and the help text read. Each
// row of TABLE carries one of these ids, the names that select it, the form of its value and its
// help. The parser looks an argument up in TABLE and switches on the id it finds, while usage()
// prints SYNOPSIS and then the rows. A new option therefore needs an id, a row and a case in that
// switch. The ids follow a different order from the rows, so an id must not be used as an index
// into TABLE.
enum Id {
    OPERAND, // a row of --help that is no option: FILE, render
    FRONTEND,
    // Sets the same string as --frontend, so the later of the two on the command line wins.
    HEADLESS,
    SCRIPT,
    ASCII,
    // Takes a digit and needs a FILE, whereas LINE_TRANSLATION takes a word and needs a line.
    TRANSLATION,
    DELAY,
    SAUCE,
    LOAD,
    LINE,
    MENU,
    LINE_ECHO,
    LINE_TRANSLATION,
    // Serves both a line and a FILE. When it is absent the pace is 0 for a line but 2400 for a
    // FILE, so the parser also records whether it was given.
    BAUD,
    FIT,
    ALT_UTF8,
    GLYPHS,
    GRAPHICS,
    PALETTE,
    DOWNLOADS,
    KNOWN_HOSTS,
    // Shares its case with KNOWN_HOSTS in the parser, which looks at the id again to choose the
    // field to fill.
    IDENTITY,
    ACCEPT_NEW_HOST_KEY,
    // Acts as soon as the parser reaches it, so arguments after it are not checked, while a
    // mistake before it still ends in a usage error.
    HELP,
    VERSION,
};

// The third string does more than fill the help: when it is not empty, the parser takes the next
// argument as the value, whatever that looks like. With "--baud --fit", the text "--fit" becomes
// the value of --baud and is refused as a number. Options that are plain switches must keep it
// empty, or they would swallow the argument after them. OPERAND rows have no name and exist for
// their help text alone.
inline constexpr Option TABLE[] = {
    {FRONTEND, "--frontend", "sdl|tty|headless",
     "--frontend sdl\tshow the PC in a window (the default when a display is there)\n"
     "--frontend tty\tshow the PC in this terminal (the default without a display)\n"
     "--frontend headless\tno screen: keys come from the script, snapshots go to files"},
    {HEADLESS, "--headless", "", "the same as --frontend headless"},
    {SCRIPT, "--script", "FILE", "the headless script to run (required with --headless)"},
    {OPERAND, "", "",
     "FILE\tview FILE: straight into the ATASCII loop with FILE playing as\n"
     "the dump (for this run; the configuration file is not changed)"},
    {ASCII, "--ascii", "", "view FILE, or call the line, on the VT100 screen instead"},
    {TRANSLATION, "--translation", "0|1|2",
     "the dump translation of FILE: 0 None (default), 1 CR-LF, 2 All"},
    {DELAY, "--delay", "MS", "the delay after each byte of FILE (default: the configured one)"},
    {SAUCE, "--sauce", "skip|draw",
     "FILE's SAUCE record (its title, author...) left out of what\n"
     "plays (skip, the default) or played with it (draw)"},
    {LOAD, "--load", "FILE[:N]",
     "straight into the ATASCII loop with screen N (default the last)\n"
     "of a screen file on the screen; F4 appends to that file"},
    {OPERAND, "", "", "render\twrite a file's screen as PNG, GIF, text or HTML (render --help)"},
    {LINE, "--line", "SPEC",
     "call a host: straight into the ATASCII loop (--ascii: the VT100\n"
     "loop), which shows what the host sends and sends it the keys;\n"
     "SPEC is telnet://HOST[:PORT], raw://HOST:PORT,\n"
     "ssh://[USER@]HOST[:PORT], serial:/dev/DEVICE[,SPEED][,rtscts],\n"
     "exec:COMMAND or modem. A telnet://, raw://, ssh:// or serial:\n"
     "SPEC may stand alone, as a FILE would. F10 leads to the menu and\n"
     "back; F12 hangs up, Shift-F12 reconnects (headless: the script's\n"
     "hangup and reconnect)"},
    {MENU, "--menu", "",
     "with a line: start on the main menu instead; the line opens\n"
     "when a loop is first entered (F10)"},
    {LINE_ECHO, "--line-echo", "", "show typed keys on the screen as well as sending them"},
    {LINE_TRANSLATION, "--line-translation", "none|crlf|all",
     "\n"
     "how the Atari screen shows the host's bytes (default none)"},
    {BAUD, "--baud", "N",
     "show the bytes from the line and from a dump at N bits a\n"
     "second, 10 bits a byte; 0 as fast as they come (the default,\n"
     "but 2400 for a FILE to view)"},
    {DOWNLOADS, "--downloads", "DIR",
     "with a line: where files received by XMODEM, YMODEM and ZMODEM\n"
     "go (default the current folder)"},
    {KNOWN_HOSTS, "--known-hosts", "FILE",
     "ssh://: the known hosts file (default ~/.ssh/known_hosts)"},
    {IDENTITY, "--identity", "FILE", "ssh://: log in with this private key"},
    {ACCEPT_NEW_HOST_KEY, "--accept-new-host-key", "",
     "ssh://: trust a host key not seen before and add it to the known\n"
     "hosts file (where no one can be asked: headless)"},
    {OPERAND, "", "",
     "call NAME\tcall a board of the phonebook by its name; call --list\n"
     "lists them, call alone asks which (call --help)"},
    {FIT, "--fit", "", "window: scale the picture to fill the window (F11 switches)"},
    {ALT_UTF8, "--alt-utf8", "",
     "terminal: read the characters U+0080 to U+00FF as Alt and a key\n"
     "(an xterm that sends Alt by setting the top bit, in UTF-8)"},
    {GLYPHS, "--glyphs", "exact|common",
     "--glyphs exact\tterminal: draw the Atari graphics with Symbols for Legacy\n"
     "Computing too (sextants, mosaics; few fonts have them)\n"
     "--glyphs common\tterminal: only characters that common fonts have (the default\n"
     "in most terminals)"},
    {GRAPHICS, "--graphics", "auto|sixel|kitty|text",
     "\n"
     "terminal: the window's exact picture in pixels with sixel or the\n"
     "kitty protocol, or text; auto (the default) asks the terminal"},
    {PALETTE, "--palette", "cga|atari",
     "--palette atari\twindow and terminal: the Atari screen in the Atari's light blue\n"
     "on blue (default --palette cga: the CGA's colours)"},
    {HELP, "--help -h", "", "show this text"},
    {VERSION, "--version", "", "show the version"},
};

// The start of --help and of every usage error, before the rows of the options.
inline constexpr const char* SYNOPSIS =
    "usage: glyphex [--frontend sdl|tty|headless] [--script FILE] [--baud N] [--fit]\n"
    "               [--alt-utf8] [--glyphs exact|common] [--palette cga|atari]\n"
    "       glyphex [OPTIONS] [--ascii] [--translation 0|1|2] [--delay MS] FILE\n"
    "       glyphex [OPTIONS] [--ascii | --menu] [--line-echo]\n"
    "               [--line-translation none|crlf|all] --line SPEC | telnet://HOST[:PORT]\n"
    "       glyphex [OPTIONS] --load SCREENFILE[:N]\n"
    "       glyphex call [--phonebook FILE] [--list] [NAME [OPTIONS]]\n"
    "       glyphex render [--help] [OPTIONS] IN... [-o OUT | -o DIR/]\n"
    "       glyphex --headless --script FILE\n"
    "\n"
    "GLYPHEX makes and shows ATARI 8-bit screens (ATASCII) and VT100 screens on an emulated\n"
    "IBM PC with a CGA.\n"
    "\n";
// Where the text of a row starts.
constexpr std::size_t HELP_COLUMN = 23;
} // namespace glyphex_options
