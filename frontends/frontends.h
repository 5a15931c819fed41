#pragma once
// The front ends that can play monitor and keyboard for GLYPHEX.
#include "pc/frontend.h"
#include "pc/render.h"
#include <memory>
#include <string>
#include <vector>

// What the user chose on the command line for the window and the terminal.
struct FrontendOptions {
    bool fit = false; // window: scale the picture to fit the window, not by whole factors
    // terminal: a UTF-8 character from U+0080 to U+00FF is a key typed with Alt (the top-bit
    // form of xterm's Alt in UTF-8), not a character of the code page
    bool alt_utf8 = false;
    // terminal: the few Atari glyphs whose Unicode characters most fonts lack are shown by
    // characters that common fonts have
    enum class Glyphs { Auto, Exact, Common } glyphs = Glyphs::Auto;
    // window and terminal: the Atari screen in the CGA's colours or the Atari's own
    Mode4Colors colors = Mode4Colors::Cga;
    // window: room for the status strip of a line under the picture, from the start so that
    // the window keeps its size (without a line the window is as it always was)
    bool status_strip = false;
    // terminal: the picture drawn as pixels (sixel, the kitty protocol) where the terminal can
    // (Auto asks it), or as text
    enum class Graphics { Auto, Sixel, Kitty, Text } graphics = Graphics::Auto;
};

// The executables load the window and the terminal from their modules (frontends/module.h),
// only when a run chooses one. Each gives nullptr with the reason when the front end cannot be
// used, a module that is missing or does not load included (named, with dlerror's reason).
std::unique_ptr<Frontend> load_sdl_frontend(const FrontendOptions& options, std::string& why_not);
std::unique_ptr<Frontend> load_tty_frontend(const FrontendOptions& options, std::string& why_not);
// The window's list to choose from (sdl_choose, frontends/sdl/board_list.h) from its module;
// unavailable, with the reason in why_not, when the module does not load.
int load_sdl_choose(const std::string& title, const std::vector<std::string>& lines,
                    bool& unavailable, std::string& why_not);

// The makers themselves, for what links a front end's code directly (the tests, the modules).
#ifdef GLYPHEX_HAVE_SDL
// A window; nullptr with the reason when no window can be opened.
std::unique_ptr<Frontend> make_sdl_frontend(const FrontendOptions& options, std::string& why_not);
#endif
#ifdef GLYPHEX_HAVE_TTY
// The terminal on standard input and output; nullptr with the reason when it is not one.
std::unique_ptr<Frontend> make_tty_frontend(const FrontendOptions& options, std::string& why_not);
#endif
