#pragma once
// GLYPHEX's start-up and shut-down around the main menu.
#include "core/glyphex.h"

// The whole run: start-up sequence, main menu until Alt-F10, shut-down. Returns the exit
// status.
int glyphex_run(Glyphex& g);
// The Ctrl-Break hook that the run holds between start-up and shut-down.
void install_break_hook(Glyphex& g);
void remove_break_hook(Glyphex& g);
