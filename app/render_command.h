#pragma once
// `glyphex render`: play a file (or show a saved screen) on the emulated PC with no screen
// and write what the monitor shows as PNG, GIF, UTF-8 text, ANSI text or HTML.

// args are the words after "render". Returns the exit status: 0, 1 when the output cannot be
// written, 2 for a bad command line or input.
int render_main(int argc, char** argv);
