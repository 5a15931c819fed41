// GLYPHEX's entry: picks the front end that plays monitor and keyboard, then runs the program
// on the emulated PC.
#include "app/render_command.h"
#include "app/start_request.h"
#include "core/glyphex.h"
#include "frontends/frontends.h"
#include "frontends/headless/headless.h"
#include "line/open.h"
#include "pc/pc.h"
#include "shell/startup.h"
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

namespace {
// At the end, what was typed for the host gets this long to reach it.
constexpr int LINE_DRAIN_MS = 2000;
// The exit status of a run that ended with bytes for the host that never reached it.
constexpr int STATUS_NOT_SENT = 3;

// Says how many bytes for the host the line never carried, when there were any.
bool report_not_sent(uint64_t bytes) {
    if (bytes == 0) return false;
    std::fprintf(stderr, "glyphex: line: %llu %s for the host %s not sent\n",
                 static_cast<unsigned long long>(bytes), bytes == 1 ? "byte" : "bytes",
                 bytes == 1 ? "was" : "were");
    return true;
}
// The pace of a file to view: 2400 bits a second, the faster of the modems (1200 and 2400)
// that callers of Atari boards had when these screens and animations were drawn.
constexpr unsigned long VIEW_BAUD = 2400;

const char* USAGE =
    "usage: glyphex [--frontend sdl|tty|headless] [--script FILE] [--baud N] [--fit]\n"
    "               [--alt-utf8] [--glyphs exact|common] [--palette cga|atari]\n"
    "       glyphex [OPTIONS] [--ascii] [--translation 0|1|2] [--delay MS] FILE\n"
    "       glyphex [OPTIONS] [--ascii | --menu] [--line-echo]\n"
    "               [--line-translation none|crlf|all] --line SPEC | telnet://HOST[:PORT]\n"
    "       glyphex [OPTIONS] --load SCREENFILE[:N]\n"
    "       glyphex render [--help] [OPTIONS] IN... [-o OUT | -o DIR/]\n"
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
    "  FILE                 view FILE: straight into the ATASCII loop with FILE playing as\n"
    "                       the dump (for this run; the configuration file is not changed)\n"
    "  --ascii              view FILE, or call the line, on the VT100 screen instead\n"
    "  --translation 0|1|2  the dump translation of FILE: 0 None (default), 1 CR-LF, 2 All\n"
    "  --delay MS           the delay after each byte of FILE (default: the configured one)\n"
    "  --load FILE[:N]      straight into the ATASCII loop with screen N (default the last)\n"
    "                       of a screen file on the screen; F4 appends to that file\n"
    "  render               write a file's screen as PNG, GIF, text or HTML (render --help)\n"
    "  --line SPEC          call a host: straight into the ATASCII loop (--ascii: the VT100\n"
    "                       loop), which shows what the host sends and sends it the keys;\n"
    "                       SPEC is telnet://HOST[:PORT], raw://HOST:PORT,\n"
    "                       serial:/dev/DEVICE[,SPEED][,rtscts], exec:COMMAND or modem. A\n"
    "                       telnet://, raw:// or serial: SPEC may stand alone, as a FILE\n"
    "                       would. F10 leads to the menu and back; F12 hangs up, Shift-F12\n"
    "                       reconnects (headless: the script's hangup and reconnect)\n"
    "  --menu               with a line: start on the main menu instead; the line opens\n"
    "                       when a loop is first entered (F10)\n"
    "  --line-echo          show typed keys on the screen as well as sending them\n"
    "  --line-translation none|crlf|all\n"
    "                       how the Atari screen shows the host's bytes (default none)\n"
    "  --baud N             show the bytes from the line and from a dump at N bits a\n"
    "                       second, 10 bits a byte; 0 as fast as they come (the default,\n"
    "                       but 2400 for a FILE to view)\n"
    "  --fit                window: scale the picture to fill the window (F11 switches)\n"
    "  --alt-utf8           terminal: read the characters U+0080 to U+00FF as Alt and a key\n"
    "                       (an xterm that sends Alt by setting the top bit, in UTF-8)\n"
    "  --glyphs exact       terminal: draw the Atari graphics with Symbols for Legacy\n"
    "                       Computing too (sextants, mosaics; few fonts have them)\n"
    "  --glyphs common      terminal: only characters that common fonts have (the default\n"
    "                       in most terminals)\n"
    "  --palette atari      window and terminal: the Atari screen in the Atari's light blue\n"
    "                       on blue (default --palette cga: the CGA's colours)\n"
    "  --help               show this text\n"
    "  --version            show the version\n";

// The keys that terminals, window managers and consoles keep for themselves, and how to type
// them in the terminal all the same.
const char* KEYS = "\n"
                   "Keys of a line (window and terminal): F12 hangs up, Shift-F12 reconnects\n"
                   "\n"
                   "Keys in a terminal: press Ctrl-\\ and then\n"
                   "  1 ... 9, 0            F1 ... F9, F10 (Ctrl-\\ 0 is F10: the menu and back)\n"
                   "  ! @ # $ % ^ & * ( )   Shift-F1 ... Shift-F10 (also s and a digit)\n"
                   "  c and a digit         Ctrl-F1 ... Ctrl-F10\n"
                   "  a and a digit         Alt-F1 ... Alt-F10 (Ctrl-\\ a 0 is Alt-F10: exit)\n"
                   "  c and an arrow, Home, End, PgUp or PgDn   that key with Ctrl\n"
                   "  m and a key           that key with Alt (Alt-letters, Alt-digits)\n"
                   "  b                     Ctrl-Break\n"
                   "  t                     Shift-Tab\n"
                   "  h                     hang the line up (F12)\n"
                   "  r                     reconnect the line (Shift-F12)\n"
                   "  Ctrl-\\                Ctrl-\\ itself\n";

int usage_error(const char* message) {
    std::fprintf(stderr, "glyphex: %s\n%s", message, USAGE);
    return 2;
}

bool have_display() {
    const char* x = std::getenv("DISPLAY");
    const char* w = std::getenv("WAYLAND_DISPLAY");
    return (x && *x) || (w && *w);
}

// The display a window was looked for on, as the environment names it.
std::string display_tried() {
    std::string tried;
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY"}) {
        const char* value = std::getenv(name);
        if (!value || !*value) continue;
        if (!tried.empty()) tried += " or ";
        tried += std::string(name) + "=" + value;
    }
    return tried.empty() ? std::string("no display (neither DISPLAY nor WAYLAND_DISPLAY is set)")
                         : tried;
}

std::unique_ptr<Frontend> choose_frontend(const std::string& wanted, const std::string& script,
                                          [[maybe_unused]] const FrontendOptions& options,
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
        if (auto fe = make_sdl_frontend(options, why)) return fe;
        if (wanted == "sdl") {
            std::fprintf(stderr, "glyphex: cannot open a window (tried %s): %s\n",
                         display_tried().c_str(), why.c_str());
            status = 1;
            return nullptr;
        }
        std::fprintf(stderr, "glyphex: no window (tried %s: %s); using the terminal\n",
                     display_tried().c_str(), why.c_str());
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
    if (auto fe = make_tty_frontend(options, why)) return fe;
    std::fprintf(stderr, "glyphex: cannot use the terminal: %s\n", why.c_str());
#else
    std::fprintf(stderr, "glyphex: this build has no terminal front end (install "
                         "libtermkey-dev and build again)\n");
#endif
    status = 1;
    return nullptr;
}
} // namespace

// A whole decimal number from 1 to limit; false otherwise.
bool parse_positive(const std::string& text, unsigned long limit, unsigned long& out) {
    if (text.empty() || text.size() > 9 ||
        text.find_first_not_of("0123456789") != std::string::npos)
        return false;
    out = std::stoul(text);
    return out >= 1 && out <= limit;
}

int main(int argc, char** argv) {
    if (argc > 1 && std::strcmp(argv[1], "render") == 0) return render_main(argc - 2, argv + 2);
    std::string frontend, script, view_file, load_spec;
    bool ascii = false, view_options = false, menu_start = false;
    long translation = TRANSLATION_NONE, delay = -1;
    std::string line_spec;
    bool line_echo = false;
    TranslationMode line_translation = TRANSLATION_NONE;
    unsigned long baud = 0;
    bool baud_given = false;
    FrontendOptions options;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        if (arg == "--help" || arg == "-h") {
            std::fputs(USAGE, stdout);
            std::fputs(KEYS, stdout);
            return 0;
        }
        if (arg == "--version") {
            std::puts("glyphex " GLYPHEX_VERSION);
            return 0;
        }
        if (arg == "--headless") {
            frontend = "headless";
        } else if (arg == "--line-echo") {
            line_echo = true;
        } else if (arg == "--line" || arg == "--line-translation" || arg == "--baud") {
            if (i + 1 >= argc) return usage_error((arg + " needs a value").c_str());
            std::string value = argv[++i];
            if (arg == "--line") {
                if (value.empty())
                    return usage_error("--line needs a SPEC: telnet://HOST[:PORT], "
                                       "raw://HOST:PORT, serial:/dev/DEVICE[,SPEED], "
                                       "exec:COMMAND or modem");
                if (!line_spec.empty()) return usage_error("one line at a time");
                line_spec = value;
            } else if (arg == "--baud") {
                if (value != "0" && !parse_positive(value, 10000000, baud))
                    return usage_error(("--baud needs a number of bits a second from 1 to "
                                        "10000000, or 0 for no pace, not '" +
                                        value + "'")
                                           .c_str());
                baud_given = true;
            } else if (value == "none" || value == "crlf" || value == "all") {
                line_translation = value == "none"   ? TRANSLATION_NONE
                                   : value == "crlf" ? TRANSLATION_CRLF
                                                     : TRANSLATION_ALL;
            } else {
                return usage_error(
                    ("--line-translation is none, crlf or all, not '" + value + "'").c_str());
            }
        } else if (arg == "--fit") {
            options.fit = true;
        } else if (arg == "--alt-utf8") {
            options.alt_utf8 = true;
        } else if (arg == "--palette") {
            if (i + 1 >= argc) return usage_error("--palette needs a value");
            std::string value = argv[++i];
            if (value != "cga" && value != "atari")
                return usage_error(("--palette is cga or atari, not '" + value + "'").c_str());
            options.colors = value == "atari" ? Mode4Colors::Atari : Mode4Colors::Cga;
        } else if (arg == "--glyphs") {
            if (i + 1 >= argc) return usage_error("--glyphs needs a value");
            std::string value = argv[++i];
            if (value == "exact")
                options.glyphs = FrontendOptions::Glyphs::Exact;
            else if (value == "common")
                options.glyphs = FrontendOptions::Glyphs::Common;
            else
                return usage_error(("unknown glyph choice '" + value + "'").c_str());
        } else if (arg == "--frontend" || arg == "--script") {
            if (i + 1 >= argc) return usage_error((arg + " needs a value").c_str());
            (arg == "--frontend" ? frontend : script) = argv[++i];
            if (arg == "--frontend" && frontend != "sdl" && frontend != "tty" &&
                frontend != "headless")
                return usage_error(("unknown front end '" + frontend + "'").c_str());
        } else if (arg == "--ascii") {
            ascii = true;
        } else if (arg == "--menu") {
            menu_start = true;
        } else if (arg == "--translation" || arg == "--delay" || arg == "--load") {
            if (i + 1 >= argc) return usage_error((arg + " needs a value").c_str());
            std::string value = argv[++i];
            if (arg == "--load") {
                if (value.empty()) return usage_error("--load needs a SCREENFILE[:N]");
                load_spec = value;
            } else if (arg == "--translation") {
                if (!parse_number(value, 0, 2, translation))
                    return usage_error("--translation takes 0, 1 or 2");
                view_options = true;
            } else {
                if (!parse_number(value, 0, UINT16_MAX, delay))
                    return usage_error("--delay takes milliseconds from 0 to 65535");
                view_options = true;
            }
        } else if (is_line_address(arg)) {
            // An address where a FILE would go: a call, as terminals take a URL.
            if (!line_spec.empty()) return usage_error("one line at a time");
            line_spec = arg;
        } else if (!arg.empty() && arg[0] != '-' && view_file.empty()) {
            view_file = arg;
        } else {
            return usage_error(("unknown argument '" + arg + "'").c_str());
        }
    }
    StartRequest start;
    if (!view_file.empty() && !load_spec.empty())
        return usage_error("a FILE to view and --load do not go together");
    if (view_options && view_file.empty())
        return usage_error("--translation and --delay go with a FILE to view");
    if (menu_start && (line_spec.empty() || !view_file.empty() || !load_spec.empty()))
        return usage_error("--menu goes with a line and no FILE or --load");
    if (ascii && (view_file.empty() && (line_spec.empty() || menu_start || !load_spec.empty())))
        return usage_error("--ascii goes with a FILE to view or a line to call");
    std::string why;
    if (!view_file.empty() &&
        !make_view_request(view_file, ascii, int(translation), delay, start, why)) {
        std::fprintf(stderr, "glyphex: %s\n", why.c_str());
        return 2;
    }
    // A file to view plays at the pace such screens were made to arrive at, so that an
    // animation can be watched.
    if (!view_file.empty() && !baud_given) baud = VIEW_BAUD;
    if (!load_spec.empty() && !make_load_request(load_spec, start, why)) {
        std::fprintf(stderr, "glyphex: %s\n", why.c_str());
        return 2;
    }
    if (line_spec.empty() && (line_echo || line_translation != TRANSLATION_NONE))
        return usage_error("--line-echo and --line-translation go with --line");
    // A call starts in its loop, connected, unless a FILE or a screen to load starts the run
    // (the line is open in their loop all the same) or --menu keeps the main menu first.
    if (!line_spec.empty() && view_file.empty() && load_spec.empty() && !menu_start)
        start = make_call_request(ascii);
    std::unique_ptr<LineBackend> line;
    if (!line_spec.empty()) {
        line = open_line(line_spec, why);
        if (!line) {
            std::fprintf(stderr, "glyphex: --line %s: %s\n", line_spec.c_str(), why.c_str());
            return 2;
        }
    }
    options.status_strip = line != nullptr;
    int status = 0;
    std::unique_ptr<Frontend> fe = choose_frontend(frontend, script, options, status);
    if (!fe) return status;

    Pc pc;
    pc.frontend = fe.get();
    pc.baud = uint32_t(baud);
    pc.view.file = view_file; // the front ends say when it has played to its end
    if (line)
        serial_attach(pc, std::move(line), line_spec,
                      [](const std::string& a, std::string& e) { return open_line(a, e); });
    Glyphex g(pc);
    g.start = start;
    g.line.echo = line_echo ? 1 : 0;
    g.line.translation = line_translation;
    try {
        status = glyphex_run(g);
    } catch (const PowerOff& off) {
        // The window was closed or the script ended: finish as the program's exit does.
        remove_break_hook(g);
        close_open_streams(g);
        status = off.status;
        if (off.signal) {
            // Asked to end by a signal: the files are complete; now end as that signal does.
            fe.reset();
            pc.frontend = nullptr;
            report_not_sent(serial_give_up(pc));
            std::signal(off.signal, SIG_DFL);
            std::raise(off.signal);
        }
    }
    // The front end goes first (the terminal is given back, the window closes); the line's
    // grace time and its report follow on standard error.
    fe.reset();
    pc.frontend = nullptr;
    if (report_not_sent(serial_drain(pc, LINE_DRAIN_MS)) && status == 0) status = STATUS_NOT_SENT;
    return status;
}
