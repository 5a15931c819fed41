#include "app/render_command.h"
#include "app/render_options.h"
#include "app/run.h"
#include "app/start_request.h"
#include "atascii/screen_record.h"
#include "frontends/render/canvas.h"
#include "frontends/render/render_frontend.h"
#include "frontends/render/screen_text.h"
#include "pc/pc.h"
#include "pc/sauce.h"
#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <malloc.h>
#include <memory>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {
std::string render_usage() {
    using namespace render_options;
    return SYNOPSIS + option_rows(TABLE, OUTPUTS, 2, HELP_COLUMN) + PICTURES_TEXT +
           option_rows(TABLE, PICTURES, 2, HELP_COLUMN) + EXIT_TEXT;
}

int render_error(const std::string& message) {
    std::fprintf(stderr, "glyphex render: %s\n(glyphex render --help shows the options)\n",
                 message.c_str());
    return 2;
}

// A fault of one input or its output: the message, and the status it gives.
int input_fault(const std::string& message, int status) {
    std::fprintf(stderr, "glyphex render: %s\n", message.c_str());
    return status;
}

// Whether writing `output` would replace `input` (the same file under any name). Only a plain
// file can be; a device may well be read and written at once.
bool same_file(const std::string& input, const std::string& output) {
    struct stat in, out;
    return stat(input.c_str(), &in) == 0 && S_ISREG(in.st_mode) &&
           stat(output.c_str(), &out) == 0 && in.st_dev == out.st_dev && in.st_ino == out.st_ino;
}

bool is_folder(const std::string& path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool name_taken(const std::string& path) {
    struct stat st;
    return lstat(path.c_str(), &st) == 0;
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

const struct {
    const char* name;
    RenderFormat format;
} FORMAT_NAMES[] = {{"png", RenderFormat::Png},
                    {"gif", RenderFormat::Gif},
                    {"txt", RenderFormat::Txt},
                    {"ans", RenderFormat::Ans},
                    {"html", RenderFormat::Html}};

const char* format_extension(RenderFormat format) {
    for (const auto& f : FORMAT_NAMES)
        if (f.format == format) return f.name;
    return "png";
}

// The last part of a path: the name of the file in its folder.
std::string base_name(const std::string& path) {
    std::string p = path;
    while (p.size() > 1 && p.back() == '/') p.pop_back();
    std::size_t slash = p.rfind('/');
    return slash == std::string::npos ? p : p.substr(slash + 1);
}

int run_render(const RenderJob& job, const StartRequest& request) {
    RenderFrontend fe(job);
    Pc pc;
    pc.frontend = &fe;
    pc.art = job.art;
    // Only a canvas draws the rows that scrolled off: another render keeps none.
    pc.scrollback = Scrollback(job.canvas ? CANVAS_HISTORY_ROWS : 0);
    auto g = std::make_unique<Glyphex>(pc); // a run's record is large: on the heap
    g->start = request;
    RunEnd end = run_program(*g);
    if (end.powered_off) return end.status;
    std::fprintf(stderr, "glyphex render: the program ended before the screen was shown\n");
    return 1;
}

// What every input of the run shares.
struct RenderRun {
    RenderJob job;
    bool ascii = false;
    long translation = TRANSLATION_NONE;
    std::string screen;         // --screen: a number, all, or empty
    std::string output;         // -o as given, empty without
    bool output_folder = false; // -o names a folder
    bool force = false;
    bool recursive = false;
    long jobs = 0; // 0: the number of cores
    SauceUse sauce = SauceUse::Skip;
    bool only_input = false;          // one file named, the process's last work
    std::vector<std::string> written; // the names render chose, once written
};

// An input of the run: a file named on the command line, or one found in a folder that was
// (under its path in that folder, which it keeps in -o DIR/).
struct Input {
    std::string path;
    std::string in_folder; // empty for a file named on the command line
};
// The exit status of an input whose output is newer than it is: nothing to do.
constexpr int UP_TO_DATE = -1;

bool newer_or_same(const std::string& output, const std::string& input) {
    struct stat out, in;
    if (stat(output.c_str(), &out) != 0 || stat(input.c_str(), &in) != 0) return false;
    return out.st_mtim.tv_sec > in.st_mtim.tv_sec ||
           (out.st_mtim.tv_sec == in.st_mtim.tv_sec && out.st_mtim.tv_nsec >= in.st_mtim.tv_nsec);
}

// Render one input to its output(s); the exit status of it, or UP_TO_DATE.
int render_input(RenderRun& run, const Input& item) {
    const std::string& input = item.path;
    RenderJob job = run.job;
    job.title = input;
    // The name: -o's, or one render makes of the input's and the format's, which replaces
    // nothing unless --force says so.
    std::string ext = std::string(".") + format_extension(job.format);
    if (run.output.empty()) {
        job.output = input + ext;
    } else if (run.output_folder) {
        std::string dir = run.output;
        if (dir.back() != '/') dir += '/';
        job.output = dir + (item.in_folder.empty() ? base_name(input) : item.in_folder) + ext;
    } else {
        job.output = run.output;
    }
    bool chosen = run.output.empty() || run.output_folder;
    job.replace = !chosen || run.force;
    if (!item.in_folder.empty()) {
        // A folder's file: its output is render's own, made again once the file is newer.
        if (!run.force && newer_or_same(job.output, input)) return UP_TO_DATE;
        job.replace = true;
        std::error_code e;
        std::filesystem::create_directories(std::filesystem::path(job.output).parent_path(), e);
        if (e) return input_fault(job.output + ": " + e.message(), 1);
    }

    if (run.screen.empty()) {
        StartRequest request;
        std::string error;
        if (!make_view_request(input, run.ascii, int(run.translation), 0, request, error))
            return input_fault(error, 2);
        SauceScan sauce;
        if (!play_without_sauce(input, run.sauce, job.art, error, &sauce))
            return input_fault(error, 2);
        if (sauce.found) job.fields = sauce_text_fields(sauce.record);
        // The Atari screen's cursor is a cell the program inverts: told to keep it off, it
        // never draws it, so no cell is changed by it.
        request.graphics_cursor = job.cursor ? -1 : 0;
        if (same_file(input, job.output))
            return input_fault(job.output + " is the input file: render does not write over it", 2);
        if (!job.replace && name_taken(job.output))
            return input_fault(render_output_exists(job.output), 1);
        // A plain file too long to play is refused before any of it is.
        struct stat st;
        if (stat(input.c_str(), &st) == 0 && S_ISREG(st.st_mode)) {
            if (uint64_t(st.st_size) > job.max_bytes)
                return input_fault(render_too_long(input, job.max_bytes), 2);
            job.input_size = job.art.set ? job.art.bytes : uint64_t(st.st_size);
        }
        // The one input of a run with nothing to say after it: the process ends once it is
        // written.
        job.end_process = run.only_input && !chosen;
        int status = run_render(job, request);
        if (status == 0 && chosen) run.written.push_back(job.output);
        return status;
    }
    std::string bytes, error;
    std::size_t count = 0;
    if (!read_whole_file(input, bytes, error)) return input_fault(error, 2);
    if (!screen_file_count(bytes, count, error))
        return input_fault(input + " is not a screen file: " + error, 2);
    std::size_t first = 1, last = count;
    if (run.screen != "all") {
        long n = 0;
        parse_number(run.screen, 1, 1L << 30, n); // checked with the command line
        if (std::size_t(n) > count)
            return input_fault(input + " holds " + std::to_string(count) + " screen" +
                                   (count == 1 ? "" : "s") + ", not " + run.screen,
                               2);
        first = last = std::size_t(n);
    }
    std::vector<std::string> outputs;
    for (std::size_t n = first; n <= last; ++n) {
        std::string out = run.screen == "all" ? numbered(job.output, n, count) : job.output;
        if (same_file(input, out))
            return input_fault(out + " is the input file: render does not write over it", 2);
        if (!job.replace && name_taken(out)) return input_fault(render_output_exists(out), 1);
        outputs.push_back(out);
    }
    for (std::size_t n = first; n <= last; ++n) {
        StartRequest request;
        request.kind = StartRequest::Load;
        request.graphics_cursor = 0; // the cells as saved, with no cursor over them
        screen_file_cells(bytes, n - 1, request.cells);
        RenderJob one = job;
        one.output = outputs[n - first];
        int status = run_render(one, request);
        if (status != 0) return status;
        if (chosen) run.written.push_back(one.output);
    }
    return 0;
}
// The files of a folder given as an input, in the order of their names: its sub-folders'
// too when recursive; none inside skip (the output folder, should it be inside).
bool folder_files(const std::string& folder, bool recursive, const std::string& skip,
                  std::vector<Input>& out, std::string& error) {
    namespace fs = std::filesystem;
    std::error_code e;
    fs::path root(folder);
    fs::path skipped = skip.empty() ? fs::path() : fs::weakly_canonical(skip, e);
    std::vector<Input> found;
    auto visit = [&](const fs::directory_entry& entry) {
        std::error_code ee;
        if (!entry.is_regular_file(ee)) return;
        if (!skipped.empty()) {
            fs::path c = fs::weakly_canonical(entry.path(), ee);
            auto [a, b] = std::mismatch(skipped.begin(), skipped.end(), c.begin(), c.end());
            if (a == skipped.end()) return;
        }
        found.push_back({entry.path().string(), entry.path().lexically_relative(root).string()});
    };
    if (recursive) {
        for (fs::recursive_directory_iterator it(root, e), end; !e && it != end; it.increment(e))
            visit(*it);
    } else {
        for (fs::directory_iterator it(root, e), end; !e && it != end; it.increment(e)) visit(*it);
    }
    if (e) {
        error = folder + ": " + e.message();
        return false;
    }
    std::sort(found.begin(), found.end(),
              [](const Input& a, const Input& b) { return a.path < b.path; });
    out.insert(out.end(), found.begin(), found.end());
    return true;
}

// Each input rendered by a child process of its own, at most `jobs` at once: an emulated PC
// and its program are one run's, and a child that fails or crashes takes no other with it.
// The statuses in the order of the inputs.
std::vector<int> render_in_children(RenderRun& run, const std::vector<Input>& inputs, long jobs) {
    std::vector<int> status(inputs.size(), 0);
    std::vector<std::pair<pid_t, std::size_t>> running;
    std::size_t next = 0;
    std::fflush(nullptr);
    auto reap = [&]() {
        int ws = 0;
        pid_t pid;
        while ((pid = waitpid(-1, &ws, 0)) < 0 && errno == EINTR) {
        }
        if (pid < 0) return;
        auto it = std::find_if(running.begin(), running.end(),
                               [&](const auto& r) { return r.first == pid; });
        if (it == running.end()) return;
        int s = WIFEXITED(ws) ? WEXITSTATUS(ws) : 1;
        if (WIFSIGNALED(ws))
            std::fprintf(stderr, "glyphex render: %s: the render ended by signal %d\n",
                         inputs[it->second].path.c_str(), WTERMSIG(ws));
        status[it->second] = s == 255 ? UP_TO_DATE : s;
        running.erase(it);
    };
    while (next < inputs.size() || !running.empty()) {
        if (next < inputs.size() && long(running.size()) < jobs) {
            pid_t pid = fork();
            if (pid == 0) {
                int s = render_input(run, inputs[next]);
                std::fflush(nullptr);
                _exit(s == UP_TO_DATE ? 255 : s);
            }
            if (pid < 0) {
                // No more processes: this one here, then on.
                status[next] = render_input(run, inputs[next]);
            } else {
                running.emplace_back(pid, next);
            }
            ++next;
            continue;
        }
        reap();
    }
    return status;
}

// --info: each input's SAUCE fields, under its name when there are several; status 1 when
// one has no record, 2 when one cannot be read.
int print_info(const std::vector<std::string>& inputs) {
    int worst = 0;
    for (const std::string& input : inputs) {
        SauceScan scan;
        std::string error;
        if (inputs.size() > 1)
            std::printf("%s%s:\n", &input == &inputs.front() ? "" : "\n", input.c_str());
        if (!scan_sauce_file(input, scan, error)) {
            worst = std::max(worst, input_fault(error, 2));
        } else if (!scan.found) {
            std::fprintf(stderr, "glyphex render: %s: %s\n", input.c_str(),
                         scan.note.empty() ? "no SAUCE record" : scan.note.c_str());
            worst = std::max(worst, 1);
        } else {
            std::fputs(sauce_info(scan.record).c_str(), stdout);
        }
    }
    return worst;
}
} // namespace

int render_main(int argc, char** argv, bool last_work) {
    render_catch_ending_signals(); // an interrupt ends a render; what it was writing goes
    if (last_work) {
        // A render's largest allocations (the compressor's) come and go with each picture: the
        // heap grows once, by enough for them, and is not given back piece by piece.
        mallopt(M_TOP_PAD, 1 << 20);
        mallopt(M_TRIM_THRESHOLD, 64 << 20);
    }
    RenderRun run;
    RenderJob& job = run.job;
    job.max_bytes = MAX_INPUT_BYTES;
    std::vector<std::string> arguments;
    std::string format;
    bool info = false;
    for (int i = 0; i < argc; ++i) {
        using namespace render_options;
        std::string arg = argv[i];
        const Option* option = find_option(TABLE, arg);
        if (!option) {
            if (!arg.empty() && arg[0] == '-' && arg != "-")
                return render_error("unknown option '" + arg + "'");
            arguments.push_back(arg);
            continue;
        }
        // A missing value is refused as a wrong one is, with the option's own message.
        std::string v;
        bool given = !option->arg.empty() && i + 1 < argc;
        if (given) v = argv[++i];
        long n = 0;
        switch (Id(option->id)) { // every option of the table has its case
        case HELP:
            std::fputs(render_usage().c_str(), stdout);
            return 0;
        case ASCII:
            run.ascii = true;
            break;
        case ASPECT:
            job.shape.aspect = arg == "--aspect";
            break;
        case STATUS:
            job.shape.status_line = arg == "--status";
            break;
        case CURSOR:
            job.cursor = arg == "--cursor";
            break;
        case FORCE:
            run.force = true;
            break;
        case RECURSIVE:
            run.recursive = true;
            break;
        case JOBS:
            if (!given || !parse_number(v, 1, 1024, run.jobs))
                return render_error("-j takes a number of renders at once from 1 to 1024");
            break;
        case OUTPUT:
            if (!given || v.empty()) return render_error(arg + " needs a file name");
            run.output = v;
            break;
        case FORMAT:
            if (!given || std::none_of(std::begin(FORMAT_NAMES), std::end(FORMAT_NAMES),
                                       [&](const auto& f) { return v == f.name; }))
                return render_error("--format takes png, gif, txt, ans or html");
            format = v;
            break;
        case AT:
            if (!given || !parse_number(v, 1, long(MAX_INPUT_BYTES), n))
                return render_error("--at takes a number of bytes from 1 to " +
                                    std::to_string(MAX_INPUT_BYTES));
            job.at_bytes = uint64_t(n);
            break;
        case TRANSLATION:
            if (!given || !parse_number(v, 0, 2, run.translation))
                return render_error("--translation takes 0, 1 or 2");
            break;
        case SCALE:
            if (!given || !parse_number(v, 1, MAX_SCALE, n))
                return render_error("--scale takes a whole number from 1 to 16");
            job.shape.scale = int(n);
            break;
        case PALETTE:
            if (!given || (v != "cga" && v != "atari"))
                return render_error("--palette takes cga or atari");
            job.colors = v == "atari" ? Mode4Colors::Atari : Mode4Colors::Cga;
            break;
        case FRAME_BYTES:
            if (!given || !parse_number(v, 1, 1L << 30, n))
                return render_error("--frame-bytes takes a whole number from 1");
            job.frame_bytes = n;
            break;
        case BAUD:
            if (!given || !parse_number(v, 10, 10000000, n))
                return render_error("--baud takes a rate from 10 to 10000000 bits a second");
            job.baud = n;
            break;
        case MAX_FRAMES:
            if (!given || !parse_number(v, 1, 1000000000, n))
                return render_error("--max-frames takes a whole number from 1 to 1000000000");
            job.max_frames = uint64_t(n);
            break;
        case MAX_SIZE:
            if (!given || !parse_number(v, 1, 1L << 20, n))
                return render_error("--max-size takes a number of MiB from 1 to 1048576");
            job.max_gif_bytes = uint64_t(n) << 20;
            break;
        case GLYPHS:
            if (!given || (v != "exact" && v != "common"))
                return render_error("--glyphs takes exact or common");
            text_export_options().glyphs = v == "exact" ? TextGlyphs::Exact : TextGlyphs::Common;
            break;
        case NO_INVERSE_NOTE:
            text_export_options().inverse_note = false;
            break;
        case SAUCE:
            if (!given || (v != "skip" && v != "draw"))
                return render_error("--sauce takes skip or draw");
            run.sauce = v == "draw" ? SauceUse::Draw : SauceUse::Skip;
            break;
        case INFO:
            info = true;
            break;
        case CANVAS:
            job.canvas = true;
            break;
        case SCREEN:
            if (!given) return render_error("--screen takes a number or all");
            run.screen = v;
            if (v != "all" && !parse_number(v, 1, 1L << 30, n))
                return render_error("--screen takes a number from 1, or all");
            break;
        }
    }
    if (arguments.empty()) return render_error("no input file");
    if (info) return print_info(arguments);
    if (!run.screen.empty() && run.ascii)
        return render_error("a screen file holds Atari screens: --ascii does not go with "
                            "--screen");
    if (job.canvas && !run.screen.empty())
        return render_error("--canvas draws a file as it played: a screen of --screen is not "
                            "played");
    if (job.canvas && job.shape.status_line)
        return render_error("--canvas draws the rows of the art: the status line is not one");
    if (!run.screen.empty() && job.at_bytes > 0)
        return render_error("--at counts the bytes played: a screen of --screen is not played");

    // The format: --format, else the extension of -o's file, else PNG.
    run.output_folder = !run.output.empty() && (run.output.back() == '/' || is_folder(run.output));
    RenderFormat named = RenderFormat::Png;
    bool output_names_one =
        !run.output.empty() && !run.output_folder && render_format_for(run.output, named);
    if (!format.empty()) {
        for (const auto& f : FORMAT_NAMES)
            if (format == f.name) job.format = f.format;
        if (output_names_one && named != job.format)
            return render_error("'" + run.output + "' names another format than --format " +
                                format);
    } else if (!run.output.empty() && !run.output_folder) {
        if (!output_names_one)
            return render_error("'" + run.output +
                                "': the output's extension must be .png, .gif, .txt, .ans or "
                                ".html (or --format names the format)");
        job.format = named;
    }
    if (job.canvas && job.format == RenderFormat::Gif)
        return render_error("--canvas is one tall picture: it goes with png, txt, ans or html, "
                            "not an animation (gif)");
    if (run.output_folder && !is_folder(run.output))
        return render_error("-o " + run.output + ": no such folder");
    auto started = std::chrono::steady_clock::now();
    std::vector<Input> inputs;
    bool folders = false;
    for (const std::string& a : arguments) {
        if (!is_folder(a)) {
            inputs.push_back({a, ""});
            continue;
        }
        folders = true;
        if (!run.output_folder)
            return render_error(a + " is a folder: its files go into a folder, -o DIR/");
        std::string error;
        if (!folder_files(a, run.recursive, run.output, inputs, error)) return render_error(error);
    }
    if (inputs.empty()) return render_error("no files in the folders given");
    if (inputs.size() > 1 && !run.output.empty() && !run.output_folder)
        return render_error("several inputs are written beside themselves, or with -o DIR/ "
                            "into a folder, not all to '" +
                            run.output + "'");
    run.only_input = last_work && inputs.size() == 1 && !folders;
    // A long animation says how far it has come, where a person watches standard error.
    job.progress = job.format == RenderFormat::Gif && isatty(STDERR_FILENO);

    // The cores are counted only where there are several inputs to share among them.
    long jobs = run.jobs > 0 || inputs.size() < 2 ? std::max(1L, run.jobs)
                                                  : std::max(1L, sysconf(_SC_NPROCESSORS_ONLN));
    std::vector<int> statuses;
    if (jobs > 1 && inputs.size() > 1) {
        job.progress = false; // several at once would write over each other's line
        statuses = render_in_children(run, inputs, jobs);
    } else {
        for (const Input& input : inputs) statuses.push_back(render_input(run, input));
    }
    int worst = 0;
    std::size_t failed = 0, current = 0;
    for (int status : statuses) {
        if (status == UP_TO_DATE) {
            ++current;
            continue;
        }
        if (status != 0) ++failed;
        worst = std::max(worst, status);
    }
    if (inputs.size() > 1 || folders) {
        double seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
        std::string up_to_date =
            current > 0 ? ", " + std::to_string(current) + " up to date" : std::string();
        std::fprintf(stderr, "glyphex render: %zu of %zu inputs written%s, %zu failed, in %.1f s\n",
                     inputs.size() - failed - current, inputs.size(), up_to_date.c_str(), failed,
                     seconds);
    } else if (!run.written.empty()) {
        // The name render chose, so that it can be found.
        std::fprintf(stderr, "glyphex render: wrote %s%s\n", run.written.front().c_str(),
                     run.written.size() > 1 ? (" to " + run.written.back() + " (" +
                                               std::to_string(run.written.size()) + " files)")
                                                  .c_str()
                                            : "");
    }
    return worst;
}
