#pragma once
// The program's run over the emulated PC, from its start to the shutdown: the one way glyphex
// and `glyphex render` run it.
#include "core/glyphex.h"
#include "pc/frontend.h"
#include "pc/pc.h"
#include <memory>

// How a run of the program ended.
struct RunEnd {
    int status = 0;           // the exit status
    bool powered_off = false; // a front end switched the PC off (window closed, script ended)
    int signal = 0;           // powered off as asked by this signal, or 0
};

// Runs the program of g (its PC's front end in place, g.start and g.line set) until it exits
// or the PC is switched off; a switched-off run is finished as the program's exit does: the
// break hook removed, the open files closed.
RunEnd run_program(Glyphex& g);

// The end of a run with a front end: the front end goes first (the terminal is given back,
// the window closes), then what was typed for the host gets its grace time, and what the line
// never carried is said on standard error (status 3 for a run that had ended well). A run
// ended by a signal, its files complete, ends the process as that signal does.
int shut_down(Pc& pc, std::unique_ptr<Frontend> frontend, const RunEnd& end);
