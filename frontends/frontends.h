#pragma once
// The front ends that can play monitor and keyboard for GLYPHEX.
#include "pc/frontend.h"
#include <memory>
#include <string>

#ifdef GLYPHEX_HAVE_SDL
// A window; nullptr with the reason when no window can be opened.
std::unique_ptr<Frontend> make_sdl_frontend(std::string& why_not);
#endif
#ifdef GLYPHEX_HAVE_TTY
// The terminal on standard input and output; nullptr with the reason when it is not one.
std::unique_ptr<Frontend> make_tty_frontend(std::string& why_not);
#endif
