#include "app/render_command.h"
#include "app/start_request.h"
#include "atascii/screen_record.h"
#include "frontends/render/render_frontend.h"
#include "frontends/render/screen_text.h"
#include "pc/pc.h"
#include "shell/startup.h"
#include <cstdio>
#include <memory>
#include <string>
#include <sys/stat.h>
#include <vector>

const char* RENDER_USAGE =
    "usage: glyphex render [OPTIONS] IN -o OUT\n"
    "\n"
    "Plays IN onto the screen with no window and writes the screen to OUT, in the format of\n"
    "OUT's extension: .png (the picture), .gif (the playback, animated), .txt (UTF-8 text),\n"
    ".ans (text with ANSI colours), .html (a standalone page).\n"
    "\n"
    "  --ascii              play IN on the VT100 screen (default: the Atari screen)\n"
    "  --translation 0|1|2  the dump translation: 0 None (default), 1 CR-LF, 2 All\n"
    "  --screen N|all       IN is a screen file: show its screen N (from 1), or every\n"
    "                       screen, each to OUT numbered (out-1.png, out-2.png, ...)\n"
    "  --no-status          pictures without the status line\n"
    "  --scale N            pictures N times as large (1 to 16)\n"
    "  --aspect             pictures in the 4:3 shape of the monitor (200 lines as 240)\n"
    "  --palette cga|atari  the Atari screen in the CGA's colours (default) or the Atari's\n"
    "  --frame-bytes N      GIF: a frame after every N bytes played (default 40)\n"
    "  --baud N             GIF: each frame lasts as long as its bytes take at N bits a\n"
    "                       second (default 9600)\n"
    "  --max-frames N       GIF: at most N frames (default 100000 at 320x200, fewer for\n"
    "                       a larger picture)\n"
    "  --max-size N         GIF: at most N MiB (default 256)\n"
    "  --glyphs exact|common  text: every Atari glyph as its own Unicode character, or\n"
    "                       (common, the default) two that few fonts have as ones all have\n"
    "  --no-inverse-note    .txt: no closing line counting cells that lost their inverse\n"
    "  --help               show this text\n";

namespace {
int render_error(const std::string& message) {
    std::fprintf(stderr, "glyphex render: %s\n(glyphex render --help shows the options)\n",
                 message.c_str());
    return 2;
}

// Whether writing `output` would replace `input` (the same file under any name). Only a plain
// file can be; a device may well be read and written at once.
bool same_file(const std::string& input, const std::string& output) {
    struct stat in, out;
    return stat(input.c_str(), &in) == 0 && S_ISREG(in.st_mode) &&
           stat(output.c_str(), &out) == 0 && in.st_dev == out.st_dev && in.st_ino == out.st_ino;
}

// out.png, screen 3 of 12 -> out-03.png
std::string numbered(const std::string& path, std::size_t n, std::size_t count) {
    std::string digits = std::to_string(n);
    digits.insert(0, std::to_string(count).size() - digits.size(), '0');
    std::size_t slash = path.rfind('/');
    std::size_t dot = path.rfind('.');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash) ||
        dot == (slash == std::string::npos ? 0 : slash + 1))
        return path + "-" + digits;
    return path.substr(0, dot) + "-" + digits + path.substr(dot);
}

int run_render(const RenderJob& job, const StartRequest& request) {
    RenderFrontend fe(job);
    Pc pc;
    pc.frontend = &fe;
    auto g = std::make_unique<Glyphex>(pc);
    g->start = request;
    try {
        glyphex_run(*g);
    } catch (const PowerOff& off) {
        remove_break_hook(*g);
        close_open_streams(*g);
        return off.status;
    }
    std::fprintf(stderr, "glyphex render: the program ended before the screen was shown\n");
    return 1;
}
} // namespace

int render_main(int argc, char** argv) {
    render_catch_ending_signals(); // an interrupt ends a render; what it was writing goes
    RenderJob job;
    job.max_bytes = MAX_INPUT_BYTES;
    std::string input, output, screen;
    bool ascii = false;
    long translation = TRANSLATION_NONE;
    for (int i = 0; i < argc; ++i) {
        std::string arg = argv[i];
        auto value = [&](std::string& out) {
            if (i + 1 >= argc) return false;
            out = argv[++i];
            return true;
        };
        std::string v;
        long n = 0;
        if (arg == "--help" || arg == "-h") {
            std::fputs(RENDER_USAGE, stdout);
            return 0;
        } else if (arg == "--ascii") {
            ascii = true;
        } else if (arg == "--aspect") {
            job.shape.aspect = true;
        } else if (arg == "--no-status") {
            job.shape.status_line = false;
        } else if (arg == "-o" || arg == "--output") {
            if (!value(output)) return render_error(arg + " needs a file name");
        } else if (arg == "--translation") {
            if (!value(v) || !parse_number(v, 0, 2, translation))
                return render_error("--translation takes 0, 1 or 2");
        } else if (arg == "--scale") {
            if (!value(v) || !parse_number(v, 1, MAX_SCALE, n))
                return render_error("--scale takes a whole number from 1 to 16");
            job.shape.scale = int(n);
        } else if (arg == "--palette") {
            if (!value(v) || (v != "cga" && v != "atari"))
                return render_error("--palette takes cga or atari");
            job.colors = v == "atari" ? Mode4Colors::Atari : Mode4Colors::Cga;
        } else if (arg == "--frame-bytes") {
            if (!value(v) || !parse_number(v, 1, 1L << 30, n))
                return render_error("--frame-bytes takes a whole number from 1");
            job.frame_bytes = n;
        } else if (arg == "--baud") {
            if (!value(v) || !parse_number(v, 10, 10000000, n))
                return render_error("--baud takes a rate from 10 to 10000000 bits a second");
            job.baud = n;
        } else if (arg == "--max-frames") {
            if (!value(v) || !parse_number(v, 1, 1000000000, n))
                return render_error("--max-frames takes a whole number from 1 to 1000000000");
            job.max_frames = uint64_t(n);
        } else if (arg == "--max-size") {
            if (!value(v) || !parse_number(v, 1, 1L << 20, n))
                return render_error("--max-size takes a number of MiB from 1 to 1048576");
            job.max_gif_bytes = uint64_t(n) << 20;
        } else if (arg == "--glyphs") {
            if (!value(v) || (v != "exact" && v != "common"))
                return render_error("--glyphs takes exact or common");
            text_export_options().glyphs = v == "exact" ? TextGlyphs::Exact : TextGlyphs::Common;
        } else if (arg == "--no-inverse-note") {
            text_export_options().inverse_note = false;
        } else if (arg == "--screen") {
            if (!value(screen)) return render_error("--screen takes a number or all");
        } else if (!arg.empty() && arg[0] == '-' && arg != "-") {
            return render_error("unknown option '" + arg + "'");
        } else if (input.empty()) {
            input = arg;
        } else {
            return render_error("one input file only ('" + input + "', then '" + arg + "')");
        }
    }
    if (input.empty()) return render_error("no input file");
    if (output.empty()) return render_error("no output file (-o OUT)");
    if (!render_format_for(output, job.format))
        return render_error("'" + output +
                            "': the output's extension must be .png, .gif, .txt, .ans or .html");
    job.output = output;
    job.title = input;

    if (screen.empty()) {
        StartRequest request;
        std::string error;
        if (!make_view_request(input, ascii, int(translation), 0, request, error))
            return render_error(error);
        if (same_file(input, output))
            return render_error(output + " is the input file: render does not write over it");
        // A plain file too long to play is refused before any of it is.
        struct stat st;
        if (stat(input.c_str(), &st) == 0 && S_ISREG(st.st_mode) &&
            uint64_t(st.st_size) > job.max_bytes) {
            std::fprintf(stderr, "glyphex render: %s\n",
                         render_too_long(input, job.max_bytes).c_str());
            return 2;
        }
        return run_render(job, request);
    }
    if (ascii)
        return render_error("a screen file holds Atari screens: --ascii does not go with "
                            "--screen");
    std::string bytes, error;
    std::size_t count = 0;
    if (!read_whole_file(input, bytes, error)) return render_error(error);
    if (!screen_file_count(bytes, count, error))
        return render_error(input + " is not a screen file: " + error);
    std::size_t first = 1, last = count;
    if (screen != "all") {
        long n = 0;
        if (!parse_number(screen, 1, 1L << 30, n))
            return render_error("--screen takes a number from 1, or all");
        if (std::size_t(n) > count)
            return render_error(input + " holds " + std::to_string(count) + " screen" +
                                (count == 1 ? "" : "s") + ", not " + screen);
        first = last = std::size_t(n);
    }
    for (std::size_t n = first; n <= last; ++n) {
        std::string out = screen == "all" ? numbered(output, n, count) : output;
        if (same_file(input, out))
            return render_error(out + " is the input file: render does not write over it");
    }
    for (std::size_t n = first; n <= last; ++n) {
        StartRequest request;
        request.kind = StartRequest::Load;
        request.graphics_cursor = 0; // the cells as saved, with no cursor over them
        screen_file_cells(bytes, n - 1, request.cells);
        RenderJob one = job;
        if (screen == "all") one.output = numbered(output, n, count);
        int status = run_render(one, request);
        if (status != 0) return status;
    }
    return 0;
}
