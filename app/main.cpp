// GLYPHEX's entry: picks the front end that plays monitor and keyboard, then runs the program
// on the emulated PC.
#include "app/gallery.h"
#include "app/glyphex_options.h"
#include "app/phonebook.h"
#include "app/render_command.h"
#include "app/run.h"
#include "app/start_request.h"
#include "core/glyphex.h"
#include "frontends/frontends.h"
#include "frontends/headless/headless.h"
#include "line/open.h"
#include "line/transfer.h"
#include "pc/pc.h"
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <sys/stat.h>

namespace {
// The pace of a file to view: 2400 bits a second, the faster of the modems (1200 and 2400)
// that callers of Atari boards had when these screens and animations were drawn.
constexpr unsigned long VIEW_BAUD = 2400;

// The synopsis and the options, as --help and every usage error show them.
std::string usage() {
    // The rows come from the same table that the parser searches, so a new option shows up here by
    // itself; only the synopsis is kept by hand.
    return glyphex_options::SYNOPSIS +
           option_rows(glyphex_options::TABLE, 0, 2, glyphex_options::HELP_COLUMN);
}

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
                   "  d, u                  download, upload a file (Ctrl-F12, Ctrl-Shift-F12)\n"
                   "  [ ] or PgUp PgDn      page through the rows scrolled off (Shift-PgUp/PgDn)\n"
                   "  x                     clear those rows (Ctrl-F11 in the window)\n"
                   "  ?                     the keys of GLYPHEX itself (Shift-F11)\n"
                   "  g                     the glyph palette over the Atari screen\n"
                   "  Ctrl-\\                Ctrl-\\ itself\n";

// Gives back 2 so that a caller can report and leave in one statement. The text goes to stderr,
// whereas --help writes to stdout, and the message needs no newline of its own.
int usage_error(const char* message) {
    std::fprintf(stderr, "glyphex: %s\n%s", message, usage().c_str());
    return 2;
}

// Looks at the environment only: a variable that is set but empty counts as no display, and a true
// result does not mean that a window will open.
bool have_display() {
    const char* x = std::getenv("DISPLAY");
    const char* w = std::getenv("WAYLAND_DISPLAY");
    return (x && *x) || (w && *w);
}

// The display a window was looked for on, as the environment names it.
std::string display_tried() {
    // With DISPLAY=:0 and WAYLAND_DISPLAY=wayland-0 the result is "DISPLAY=:0 or
    // WAYLAND_DISPLAY=wayland-0"; an empty variable is left out, as in have_display().
    std::string tried;
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY"}) {
        const char* value = std::getenv(name);
        if (!value || !*value) continue;
        if (!tried.empty()) tried += " or ";
        tried += std::string(name) + "=" + value;
    }
    // Nothing is set here when --frontend sdl was asked for without a display, because
    // choose_frontend() tries that window without calling have_display().
    return tried.empty() ? std::string("no display (neither DISPLAY nor WAYLAND_DISPLAY is set)")
                         : tried;
}

// Returns the front end, or null with the exit status in status: 2 for a wrong command line or
// script, 1 when no window or terminal can be had. A front end that was named is tried alone; an
// empty wanted tries the window when there is a display and then falls back to the terminal. The
// options go unused in a build with neither of the two, hence maybe_unused.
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
    // The headless case has returned by now, so a script left here has no front end to play it.
    // Giving --script alone does not choose headless.
    if (!script.empty()) {
        status = usage_error("--script goes with the headless front end");
        return nullptr;
    }
#ifdef GLYPHEX_HAVE_SDL
    if (wanted == "sdl" || (wanted.empty() && have_display())) {
        if (auto fe = load_sdl_frontend(options, why)) return fe;
        // A window asked for by name is an error when it fails; only the automatic choice goes on
        // to the terminal below.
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
    // Reached for --frontend tty and for an automatic choice that got no window.
    if (auto fe = load_tty_frontend(options, why)) return fe;
    std::fprintf(stderr, "glyphex: cannot use the terminal: %s\n", why.c_str());
#else
    std::fprintf(stderr, "glyphex: this build has no terminal front end (install "
                         "libtermkey-dev and build again)\n");
#endif
    // Both builds end here, with or without a terminal front end, once the reason has been
    // printed.
    status = 1;
    return nullptr;
}
} // namespace

// A whole decimal number from 1 to limit; false otherwise.
bool parse_positive(const std::string& text, unsigned long limit, unsigned long& out) {
    // Nine digits give at most 999999999, which fits even a 32-bit unsigned long, so std::stoul
    // cannot throw. Signs and spaces are refused, and so is a longer run of leading zeros such as
    // 0000000007.
    if (text.empty() || text.size() > 9 ||
        text.find_first_not_of("0123456789") != std::string::npos)
        return false;
    // out is written before the range is checked, so it may hold a refused number after a false
    // result: 0, for instance, or a value above limit.
    out = std::stoul(text);
    return out >= 1 && out <= limit;
}

namespace {
// Runs in stages: read the arguments, check how they combine, prepare the FILE or screen to load,
// open the line, choose the front end, then run the PC. Combinations are checked only after the
// loop, so the order of the options does not matter. Reading starts at argv[1], so a caller must
// supply a program name in argv[0].
int glyphex_main(int argc, char** argv) {
    std::string frontend, script, view_file, load_spec;
    bool ascii = false, view_options = false, menu_start = false;
    // A delay of -1 lies outside the 0 to 65535 that --delay accepts, so it can stand for an
    // option that was not given.
    long translation = TRANSLATION_NONE, delay = -1;
    SauceUse sauce = SauceUse::Skip;
    bool sauce_given = false;
    std::string line_spec;
    bool line_echo = false;
    TranslationMode line_translation = TRANSLATION_NONE;
    unsigned long baud = 0;
    // Tells --baud 0 from no --baud at all; both leave baud at 0, but only the second gets
    // VIEW_BAUD for a FILE.
    bool baud_given = false;
    FrontendOptions options;
    LineOptions line_options;
    std::string downloads;
    for (int i = 1; i < argc; ++i) {
        using namespace glyphex_options;
        std::string arg = argv[i];
        const Option* option = find_option(TABLE, arg);
        if (!option) {
            // Addresses are tested before file names, so an argument that reads as an address is
            // called even if a file has that name.
            if (is_line_address(arg)) {
                // An address where a FILE would go: a call, as terminals take a URL.
                if (!line_spec.empty()) return usage_error("one line at a time");
                line_spec = arg;
            } else if (!arg.empty() && arg[0] != '-' && view_file.empty()) {
                // Holds for one FILE only: a second one, an empty argument or a lone "-" ends as
                // an unknown argument.
                view_file = arg;
            } else {
                return usage_error(("unknown argument '" + arg + "'").c_str());
            }
            continue;
        }
        std::string value;
        if (!option->arg.empty()) {
            if (i + 1 >= argc) return usage_error((arg + " needs a value").c_str());
            // Stepping i here keeps the value from being read as an argument of its own in the
            // next round.
            value = argv[++i];
        }
        // The cast to the enum and the lack of a default let a compiler warn when an id has no
        // case.
        switch (Id(option->id)) { // every option of the table has its case
        case OPERAND:             // a row of --help, never found by a name
            break;
        case HELP:
            std::fputs(usage().c_str(), stdout);
            std::fputs(KEYS, stdout);
            return 0;
        case VERSION:
            std::puts("glyphex " GLYPHEX_VERSION);
            return 0;
        case HEADLESS:
            frontend = "headless";
            break;
        case LINE_ECHO:
            line_echo = true;
            break;
        case LINE:
            // The checks below take an empty line_spec to mean that there is no line, so an empty
            // value must not get through.
            if (value.empty())
                return usage_error("--line needs a SPEC: telnet://HOST[:PORT], "
                                   "raw://HOST:PORT, serial:/dev/DEVICE[,SPEED], "
                                   "exec:COMMAND or modem");
            if (!line_spec.empty()) return usage_error("one line at a time");
            line_spec = value;
            break;
        case BAUD:
            // parse_positive() refuses 0, so 0 is tested first, and that leaves an earlier baud in
            // place until the next line clears it. The limit of 10000000 also keeps the later
            // conversion to uint32_t exact.
            if (value != "0" && !parse_positive(value, 10000000, baud))
                return usage_error(("--baud needs a number of bits a second from 1 to "
                                    "10000000, or 0 for no pace, not '" +
                                    value + "'")
                                       .c_str());
            if (value == "0") baud = 0; // the last --baud holds, also over an entry's
            baud_given = true;
            break;
        case LINE_TRANSLATION:
            if (value != "none" && value != "crlf" && value != "all")
                return usage_error(
                    ("--line-translation is none, crlf or all, not '" + value + "'").c_str());
            // The value is known to be one of the three words by now, so the last branch can only
            // mean all.
            line_translation = value == "none"   ? TRANSLATION_NONE
                               : value == "crlf" ? TRANSLATION_CRLF
                                                 : TRANSLATION_ALL;
            break;
        case FIT:
            options.fit = true;
            break;
        case ALT_UTF8:
            options.alt_utf8 = true;
            break;
        case PALETTE:
            if (value != "cga" && value != "atari")
                return usage_error(("--palette is cga or atari, not '" + value + "'").c_str());
            options.colors = value == "atari" ? Mode4Colors::Atari : Mode4Colors::Cga;
            break;
        case GLYPHS:
            if (value == "exact")
                options.glyphs = FrontendOptions::Glyphs::Exact;
            else if (value == "common")
                options.glyphs = FrontendOptions::Glyphs::Common;
            else
                return usage_error(("unknown glyph choice '" + value + "'").c_str());
            break;
        case GRAPHICS:
            if (value == "auto")
                options.graphics = FrontendOptions::Graphics::Auto;
            else if (value == "sixel")
                options.graphics = FrontendOptions::Graphics::Sixel;
            else if (value == "kitty")
                options.graphics = FrontendOptions::Graphics::Kitty;
            else if (value == "text")
                options.graphics = FrontendOptions::Graphics::Text;
            else
                return usage_error(
                    ("--graphics is auto, sixel, kitty or text, not '" + value + "'").c_str());
            break;
        case FRONTEND:
            frontend = value;
            // An empty value is refused too, which keeps an empty frontend meaning that none was
            // chosen.
            if (frontend != "sdl" && frontend != "tty" && frontend != "headless")
                return usage_error(("unknown front end '" + frontend + "'").c_str());
            break;
        case SCRIPT:
            script = value;
            break;
        case ASCII:
            ascii = true;
            break;
        case MENU:
            menu_start = true;
            break;
        case LOAD:
            if (value.empty()) return usage_error("--load needs a SCREENFILE[:N]");
            load_spec = value;
            break;
        case TRANSLATION:
            if (!parse_number(value, 0, 2, translation))
                return usage_error("--translation takes 0, 1 or 2");
            view_options = true;
            break;
        case SAUCE:
            if (value != "skip" && value != "draw")
                return usage_error("--sauce takes skip or draw");
            sauce = value == "draw" ? SauceUse::Draw : SauceUse::Skip;
            // Skip is both the default and a value that can be typed, so a flag is needed to
            // notice --sauce skip without a FILE.
            sauce_given = true;
            break;
        case DELAY:
            if (!parse_number(value, 0, UINT16_MAX, delay))
                return usage_error("--delay takes milliseconds from 0 to 65535");
            view_options = true;
            break;
        case KNOWN_HOSTS:
        case IDENTITY:
            if (value.empty()) return usage_error((arg + " needs a FILE").c_str());
            (option->id == KNOWN_HOSTS ? line_options.known_hosts : line_options.identity) = value;
            break;
        case DOWNLOADS:
            if (value.empty()) return usage_error("--downloads needs a folder");
            downloads = value;
            break;
        case ACCEPT_NEW_HOST_KEY:
            line_options.accept_new_host_key = true;
            break;
        }
    }
    StartRequest start;
    // Both would fill the same start request, and a run has only one.
    if (!view_file.empty() && !load_spec.empty())
        return usage_error("a FILE to view and --load do not go together");
    if (view_options && view_file.empty())
        return usage_error("--translation and --delay go with a FILE to view");
    if (sauce_given && view_file.empty()) return usage_error("--sauce goes with a FILE to view");
    // --menu with --line modem passes; adding a FILE or --load fails, since each of those starts
    // the run in a loop of its own.
    if (menu_start && (line_spec.empty() || !view_file.empty() || !load_spec.empty()))
        return usage_error("--menu goes with a line and no FILE or --load");
    // A line counts here only when the call itself starts the run. So --ascii --load S --line
    // modem is refused, as are --ascii and --menu together, while --ascii FILE passes with or
    // without a line.
    if (ascii && (view_file.empty() && (line_spec.empty() || menu_start || !load_spec.empty())))
        return usage_error("--ascii goes with a FILE to view or a line to call");
    std::string why;
    if (!view_file.empty() &&
        !make_view_request(view_file, ascii, int(translation), delay, start, why)) {
        std::fprintf(stderr, "glyphex: %s\n", why.c_str());
        return 2;
    }
    // Stays as constructed when there is no FILE, and is copied into the PC either way.
    ArtLimit art; // the file's art without its SAUCE record
    if (!view_file.empty() && !play_without_sauce(view_file, sauce, art, why)) {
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
    // A typed --line-translation none equals the default, so it passes here even without a line.
    if (line_spec.empty() && (line_echo || line_translation != TRANSLATION_NONE))
        return usage_error("--line-echo and --line-translation go with --line");
    if (line_spec.empty() && !downloads.empty()) return usage_error("--downloads goes with a line");
    if (!downloads.empty()) {
        // The folder is checked before the line is opened, so a wrong one is reported before any
        // host is called. stat follows symbolic links, so a link to a folder will do.
        struct stat st;
        if (stat(downloads.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
            std::fprintf(stderr, "glyphex: --downloads %s: not a folder\n", downloads.c_str());
            return 2;
        }
    }
    // rfind with position 0 can match only at the start, which makes it a prefix test. An empty
    // line_spec fails it as well, so these options are refused without a line too.
    if (line_spec.rfind("ssh://", 0) != 0 &&
        (!line_options.known_hosts.empty() || !line_options.identity.empty() ||
         line_options.accept_new_host_key))
        return usage_error("--known-hosts, --identity and --accept-new-host-key go with an "
                           "ssh:// line");
    // A call starts in its loop, connected, unless a FILE or a screen to load starts the run
    // (the line is open in their loop all the same) or --menu keeps the main menu first.
    if (!line_spec.empty() && view_file.empty() && load_spec.empty() && !menu_start)
        start = make_call_request(ascii);
    std::unique_ptr<LineBackend> line;
    if (!line_spec.empty()) {
        // The window and the terminal ask the line's questions; a script cannot answer them.
        line_options.can_ask = frontend != "headless";
        // Opened before the front end is chosen, because the front end's options must already say
        // whether there is a line. If no front end is found, the early return destroys the
        // backend.
        line = open_line(line_spec, line_options, why);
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
    // A borrowed pointer: fe keeps the ownership until it is moved into shut_down(), after the
    // program has run.
    pc.frontend = fe.get();
    pc.baud = uint32_t(baud);
    pc.view.file = view_file; // the front ends say when it has played to its end
    pc.art = art;
    if (line)
        serial_attach(pc, std::move(line), line_spec,
                      [line_options](const std::string& a, std::string& e) {
                          // The options are captured by value, can_ask included, so an address
                          // opened through this callback gets the same key, known hosts file and
                          // answers policy as the first call.
                          return open_line(a, line_options, e);
                      });
    // Tests line_spec and not line, because line was moved from above and is null by now.
    if (!line_spec.empty()) serial_set_transfers(pc, start_transfer, downloads);
    Glyphex g(pc);
    g.start = start;
    g.line.echo = line_echo ? 1 : 0;
    g.line.translation = line_translation;
    RunEnd end = run_program(g);
    // Hands the front end over together with the way the run ended; the result becomes the exit
    // status of the process.
    return shut_down(pc, std::move(fe), end);
}
} // namespace

// The first argument alone selects a subcommand, so a file named render has to be given as
// ./render to be viewed. render_main() and gallery_main() get only the arguments after that word,
// whereas glyphex_main() expects a program name first.
int main(int argc, char** argv) {
    if (argc > 1 && std::strcmp(argv[1], "render") == 0)
        return render_main(argc - 2, argv + 2, true);
    if (argc > 1 && std::strcmp(argv[1], "gallery") == 0) return gallery_main(argc - 2, argv + 2);
    if (argc > 1 && std::strcmp(argv[1], "call") == 0) {
        // A board of the phonebook: its entry's options, then those given after its name.
        std::vector<std::string> args;
        // A status of 0 or more ends the process with that status. A negative one means that args
        // now holds the options of a call to make. With nothing after the word call, the list
        // passed in is empty.
        int status = phonebook_call(std::vector<std::string>(argv + 2, argv + argc), args);
        if (status >= 0) return status;
        // Fills the place that glyphex_main() skips; without it the first option of the entry
        // would be lost.
        args.insert(args.begin(), argv[0]);
        std::vector<char*> call_argv;
        // These pointers lead into the strings of args, so args must not change from here on, and
        // the insertion above has to come first.
        for (std::string& a : args) call_argv.push_back(a.data());
        // Ends the array as argv does for main; the count passed on comes from args and leaves
        // this null out.
        call_argv.push_back(nullptr);
        return glyphex_main(int(args.size()), call_argv.data());
    }
    return glyphex_main(argc, argv);
}
