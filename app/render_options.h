// `glyphex render`'s options: what its command line takes and its --help shows (the manual
// page's RENDER section names the same).
#pragma once

#include "fliptx/option_table.h"

namespace render_options {
// One name for each option, shared between the rows of TABLE and the code that acts on a parsed
// command line. A row carries its Id in its first field, so a new option needs an entry here and a
// row there; both lists now run in the same order. Several spellings can share one Id, as --status
// and --no-status do, so the Id alone does not tell which of the two was typed.
enum Id {
    // Covers both forms, -o OUT and -o DIR/: the value tells them apart, not the Id.
    OUTPUT,
    FORMAT,
    FORCE,
    RECURSIVE,
    JOBS,
    ASCII,
    // make_view_request casts its translation number straight to TranslationMode, so the range 0
    // to 2 has to be held before a value gets there.
    TRANSLATION,
    AT,
    CANVAS,
    SCREEN,
    SAUCE,
    INFO,
    STATUS,
    CURSOR,
    // The default depends on the screen so that both come out equally wide: 2 x 320 and 1 x 640
    // are each 640 pixels.
    SCALE,
    // Its row lists the negative spelling first, unlike STATUS and CURSOR. In all three the first
    // spelling is the one that departs from the default, so first does not mean "on".
    ASPECT,
    PALETTE,
    // Works together with BAUD: going from 40 to 80 bytes gives about half the frames, each
    // lasting twice as long, and the playback takes the same time.
    FRAME_BYTES,
    BAUD,
    // The default follows the picture's area: 100000 frames of 320x200 are 6.4 billion pixels, and
    // that divided by 640x461 (295040 pixels) gives 21691, rounded down.
    MAX_FRAMES,
    MAX_SIZE,
    GLYPHS,
    NO_INVERSE_NOTE,
    HELP,
};
// The lists of --help: what to write, and how pictures look.
enum Group { OUTPUTS, PICTURES };

// A row holds the Id, the spellings separated by spaces, the word for the value, the help text and
// the group. The rows up to INFO leave the group out; those from STATUS on name PICTURES. Line
// breaks in a help text are written by hand, and the tab in OUTPUT's row sets off a second form
// with its own explanation. Defaults and limits quoted here are only text: changing one changes no
// behaviour, so it has to move together with the code that applies it.
inline constexpr Option TABLE[] = {
    {OUTPUT, "-o --output", "OUT",
     "write OUT, replaced whole when it is there; its extension is\n"
     "the format unless --format names it\n"
     "-o DIR/\twrite into the folder DIR, each IN under its own name with the\n"
     "format's extension (the way for several inputs to one folder)"},
    {FORMAT, "--format", "png|gif|txt|ans|html", "the format (default: OUT's extension, else png)"},
    {FORCE, "--force", "",
     "replace a file of the name render chose (a folder's files: render\n"
     "again those whose output is newer than they are)"},
    {RECURSIVE, "-r --recursive", "",
     "an IN that is a folder: its sub-folders' files too (with -o DIR/,\n"
     "into DIR's sub-folders of the same names)"},
    {JOBS, "-j --jobs", "N", "render N inputs at once (default: the number of cores)"},
    {ASCII, "--ascii", "", "play IN on the VT100 screen (default: the Atari screen)"},
    {TRANSLATION, "--translation", "0|1|2",
     "the dump translation: 0 None (default), 1 CR-LF, 2 All"},
    {AT, "--at", "BYTES",
     "the screen once that many bytes of IN have played (a still of an\n"
     "animation; a GIF ends there); default: all of IN"},
    {CANVAS, "--canvas", "",
     "every row IN brought, those that scrolled off the top too, as\n"
     "one tall picture or text (png, txt, ans, html), down to the last\n"
     "row that is not blank; its last 32768 rows when it scrolled more"},
    {SCREEN, "--screen", "N|all",
     "IN is a screen file: show its screen N (from 1), or every\n"
     "screen, each to OUT numbered (out-1.png, out-2.png, ...)"},
    {SAUCE, "--sauce", "skip|draw",
     "IN's SAUCE record (title, author, group, date) left out of what\n"
     "plays, its fields into the PNG's text, the GIF's comment and the\n"
     "page's caption (skip, the default); draw: IN plays whole"},
    {INFO, "--info", "", "print the fields of each IN's SAUCE record; nothing is written"},
    {STATUS, "--status --no-status", "", "with the status line (--no-status: without, the default)",
     PICTURES},
    {CURSOR, "--cursor --no-cursor", "", "with the cursor (--no-cursor: without, the default)",
     PICTURES},
    {SCALE, "--scale", "N",
     "N times as large, 1 to 16 (default 2 for the Atari screen's\n"
     "320 columns of pixels, 1 for the VT100 screen's 640)",
     PICTURES},
    {ASPECT, "--no-aspect --aspect", "",
     "square pixels, 200 lines as 200 (--aspect: the 4:3 shape, the\n"
     "default: 200 lines as 240 at 320 wide, as 480 at 640)",
     PICTURES},
    {PALETTE, "--palette", "cga|atari",
     "the Atari screen in the CGA's colours (default) or the Atari's", PICTURES},
    {FRAME_BYTES, "--frame-bytes", "N", "GIF: a frame after every N bytes played (default 40)",
     PICTURES},
    {BAUD, "--baud", "N",
     "GIF: each frame lasts as long as its bytes take at N bits a\n"
     "second (default 2400, as glyphex FILE plays; before: 9600)",
     PICTURES},
    {MAX_FRAMES, "--max-frames", "N",
     "GIF: at most N frames (default 100000 at 320x200, fewer for a\n"
     "larger picture: 21691 at 640x461)",
     PICTURES},
    {MAX_SIZE, "--max-size", "N", "GIF: at most N MiB (default 256)", PICTURES},
    {GLYPHS, "--glyphs", "exact|common",
     "text: every Atari glyph as its own Unicode character, or\n"
     "(common, the default) the few that stock fonts lack as the\n"
     "nearest that all have",
     PICTURES},
    {NO_INVERSE_NOTE, "--no-inverse-note", "",
     ".txt: no closing line counting cells that lost their inverse", PICTURES},
    {HELP, "--help -h", "", "show this text", PICTURES},
};

// --help: the synopsis and what render does, the list of outputs, how pictures look, the list
// of pictures' options, the exit status.
inline constexpr const char* SYNOPSIS =
    "usage: glyphex render [OPTIONS] IN... [-o OUT | -o DIR/]\n"
    "\n"
    "Plays IN onto the screen with no window and writes the screen: .png (the picture), .gif\n"
    "(the playback, animated), .txt (UTF-8 text), .ans (text with ANSI colours), .html (a\n"
    "standalone page). Without -o it writes IN with the format's extension added (art.atr\n"
    "gives art.atr.png), never over a file that is there (--force replaces it). An IN that\n"
    "is a folder renders its files into -o DIR/, each under its path in the folder, skipping\n"
    "those whose output is newer than they are.\n"
    "\n";
// The 461 comes from the 4:3 shape: 25 rows fill 200 lines, shown as 480, so 24 rows are 192 lines
// and 192 x 480 / 200 = 460.8, rounded up.
inline constexpr const char* PICTURES_TEXT =
    "\n"
    "Pictures are the art alone by default, 640 pixels wide in the monitor's 4:3 shape:\n"
    "640x461 for either screen (its 24 rows; 640x480 with the status line). The screen as it\n"
    "was shown before, 320x200 or 640x200: --status --cursor --scale 1 --no-aspect.\n";
// These statuses are also promised in the comment on render_main, so the two have to change
// together.
inline constexpr const char* EXIT_TEXT =
    "\n"
    "Exit status: 0 when every output was written, 1 when one could not be, 2 for a bad\n"
    "command line or an input that cannot be played. Of several inputs, one that fails does\n"
    "not stop the others, and a closing line counts them, with the time taken.\n";
// Where the text of a row starts.
constexpr std::size_t HELP_COLUMN = 23;
} // namespace render_options
