// GLYPHEX's entry: picks the front end that plays monitor and keyboard, then runs the program
// on the emulated PC.
#include "core/glyphex.h"
#include "frontends/frontends.h"
#include "frontends/headless/headless.h"
#include "pc/pc.h"
#include "shell/main_menu.h"
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

namespace {
const char* USAGE =
    "usage: glyphex [--frontend sdl|tty|headless] [--script FILE]\n"
    "       glyphex --headless --script FILE\n"
    "\n"
    "GLYPHEX makes and shows ATARI 8-bit screens (ATASCII) and VT100 screens on an emulated\n"
    "IBM PC with a CGA.\n"
    "\n"
    "  --frontend sdl       show the PC in a window (the default when a display is there)\n"
    "  --frontend tty       show the PC in this terminal (the default without a display)\n"
    "  --frontend headless  no screen: keys come from the script, snapshots go to files\n"
    "  --headless           the same as --frontend headless\n"
    "  --script FILE        the headless script to run (required with --headless)\n"
    "  --help               show this text\n"
    "  --version            show the version\n";

int usage_error(const char* message) {
    std::fprintf(stderr, "glyphex: %s\n%s", message, USAGE);
    return 2;
}

bool have_display() {
    const char* x = std::getenv("DISPLAY");
    const char* w = std::getenv("WAYLAND_DISPLAY");
    return (x && *x) || (w && *w);
}

std::unique_ptr<Frontend> choose_frontend(const std::string& wanted, const std::string& script,
                                          int& status) {
    std::string why;
    if (wanted == "headless") {
        if (script.empty()) {
            status = usage_error("the headless front end needs --script FILE");
            return nullptr;
        }
        auto fe = load_headless_script(script, why);
        if (!fe) {
            std::fprintf(stderr, "glyphex: %s\n", why.c_str());
            status = 2;
        }
        return fe;
    }
    if (!script.empty()) {
        status = usage_error("--script goes with the headless front end");
        return nullptr;
    }
#ifdef GLYPHEX_HAVE_SDL
    if (wanted == "sdl" || (wanted.empty() && have_display())) {
        if (auto fe = make_sdl_frontend(why)) return fe;
        if (wanted == "sdl") {
            std::fprintf(stderr, "glyphex: cannot open a window: %s\n", why.c_str());
            status = 1;
            return nullptr;
        }
        std::fprintf(stderr, "glyphex: no window (%s); using the terminal\n", why.c_str());
    } else if (wanted.empty()) {
        std::fprintf(stderr, "glyphex: no display (DISPLAY is not set); using the terminal\n");
    }
#else
    if (wanted == "sdl") {
        std::fprintf(stderr, "glyphex: this build has no window (install libsdl2-dev and "
                             "build again)\n");
        status = 1;
        return nullptr;
    }
    if (wanted.empty() && have_display())
        std::fprintf(stderr, "glyphex: this build has no window; using the terminal\n");
#endif
#ifdef GLYPHEX_HAVE_TTY
    if (auto fe = make_tty_frontend(why)) return fe;
    std::fprintf(stderr, "glyphex: cannot use the terminal: %s\n", why.c_str());
#else
    std::fprintf(stderr, "glyphex: this build has no terminal front end (install "
                         "libtermkey-dev and build again)\n");
#endif
    status = 1;
    return nullptr;
}
} // namespace

int main(int argc, char** argv) {
    std::string frontend, script;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        if (arg == "--help" || arg == "-h") {
            std::fputs(USAGE, stdout);
            return 0;
        }
        if (arg == "--version") {
            std::puts("glyphex 0.1");
            return 0;
        }
        if (arg == "--headless") {
            frontend = "headless";
        } else if (arg == "--frontend" || arg == "--script") {
            if (i + 1 >= argc) return usage_error((arg + " needs a value").c_str());
            (arg == "--frontend" ? frontend : script) = argv[++i];
            if (arg == "--frontend" && frontend != "sdl" && frontend != "tty" &&
                frontend != "headless")
                return usage_error(("unknown front end '" + frontend + "'").c_str());
        } else {
            return usage_error(("unknown argument '" + arg + "'").c_str());
        }
    }
    int status = 0;
    std::unique_ptr<Frontend> fe = choose_frontend(frontend, script, status);
    if (!fe) return status;

    Pc pc;
    pc.frontend = fe.get();
    Glyphex g(pc);
    try {
        status = glyphex_run(g);
    } catch (const PowerOff& off) {
        // The window was closed or the script ended: finish as the program's exit does.
        remove_break_hook(g);
        close_open_streams(g);
        status = off.status;
    }
    return status;
}
