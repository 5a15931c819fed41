#pragma once
// `glyphex render`: play a file (or show a saved screen) on the emulated PC with no screen
// and write what the monitor shows as PNG, GIF, UTF-8 text, ANSI text or HTML.

// args are the words after "render". Returns the exit status: 0, 1 when the output cannot be
// written, 2 for a bad command line or input. With last_work, the render is all the process
// does: a run of one input that writes it and has nothing more to say ends the process there.
int render_main(int argc, char** argv, bool last_work = false);
