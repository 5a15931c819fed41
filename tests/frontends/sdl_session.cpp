/*
 * Runs glyphex as a child process on a private X server and judges it from outside: xdotool sends
 * the input, screenshots show the result. Pixel and text checks share one layout rule, which maps
 * a picture's pixel to the window pixel at its centre, so they hold at different window sizes. The
 * constructor forks the program and finds its window; the waits then poll the window, the stderr
 * file or /proc until a sign shows or their time is up. The session owns the child: closing the
 * window reaps it, and otherwise the destructor kills it.
 */
#include "frontends/sdl_session.h"
#include "fonts/fonts.h"
#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <fcntl.h>
#include <fstream>
#include <png.h>
#include <sstream>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {

// xdotool on the given X server.
std::string xdotool(const XServer& x, std::vector<std::string> args) {
    std::string display = "DISPLAY=";
    display += x.name();
    std::vector<std::string> argv = {"/usr/bin/env", display, find_in_path("xdotool")};
    argv.insert(argv.end(), args.begin(), args.end());
    return run_program(argv, "").out;
}
} // namespace

// Integer division gives the largest whole factor and leaves the remainder as margin. A 1408x1100
// window gets factor 2: the frame is 1408x1056 at (0,22) and the picture 1280x960 at (64,70). A
// window smaller than 704x528 gets factor 0 and a picture of no size.
ExpectedLayout expected_layout(int w, int h) {
    ExpectedLayout l{};
    l.factor = std::min(w / 704, h / 528);
    l.frame_w = 704 * l.factor;
    l.frame_h = 528 * l.factor;
    l.frame_x = (w - l.frame_w) / 2;
    l.frame_y = (h - l.frame_h) / 2;
    l.pic_x = l.frame_x + 32 * l.factor;
    l.pic_y = l.frame_y + 24 * l.factor;
    l.pic_w = 640 * l.factor;
    l.pic_h = 480 * l.factor;
    return l;
}

std::string compare_window(const Shot& shot, const Picture& p, int lines) {
    ExpectedLayout l = expected_layout(shot.width, shot.height);
    if (l.factor < 1) return "window too small: " + std::to_string(shot.width);
    int wrong = 0;
    std::string first;
    // A negative or too large count means the whole picture.
    if (lines < 0 || lines > p.height) lines = p.height;
    for (int y = 0; y < lines; ++y) {
        // The centre of the line and column in the window.
        int sy = l.pic_y + int((2 * int64_t(y) + 1) * l.pic_h / (2 * p.height));
        for (int x = 0; x < p.width; ++x) {
            int sx = l.pic_x + int((2 * int64_t(x) + 1) * l.pic_w / (2 * p.width));
            uint32_t want = p.pixels[std::size_t(y) * p.width + x];
            uint32_t got = shot.at(sx, sy);
            if (want == got) continue;
            if (wrong++ == 0) {
                char text[120];
                std::snprintf(text, sizeof text, "picture (%d,%d) is %06X, window (%d,%d) %06X", x,
                              y, want, sx, sy, got);
                first = text;
            }
        }
    }
    if (wrong) return std::to_string(wrong) + " pixels differ, first " + first;
    return "";
}

// Samples 200 pixel lines (25 rows of 8) and columns * 8 pixels across, whatever the size of the
// picture drawn. The 400 in the line's formula is 2 * 200. With 40 columns each sampled pixel is
// two units wide, so the same 8x8 font serves both widths.
std::vector<std::string> window_text(const Shot& shot, int columns) {
    ExpectedLayout l = expected_layout(shot.width, shot.height);
    std::vector<std::string> rows;
    int pw = columns * 8;
    for (int r = 0; r < 25; ++r) {
        std::string row;
        for (int c = 0; c < columns; ++c) {
            uint32_t px[64];
            for (int gy = 0; gy < 8; ++gy) {
                int y = r * 8 + gy;
                int sy = l.pic_y + int((2 * int64_t(y) + 1) * l.pic_h / 400);
                for (int gx = 0; gx < 8; ++gx) {
                    int x = c * 8 + gx;
                    int sx = l.pic_x + int((2 * int64_t(x) + 1) * l.pic_w / (2 * pw));
                    px[gy * 8 + gx] = shot.at(sx, sy);
                }
            }
            // A cell's colours are not known beforehand: a is its first pixel's colour and b the
            // last one that differs from it. A cell of a single colour has no shape to match and
            // reads as a blank.
            uint32_t a = px[0], b = a;
            for (uint32_t v : px)
                if (v != a) b = v;
            uint8_t bits[8] = {};
            for (int i = 0; i < 64; ++i)
                if (px[i] == b && b != a) bits[i / 8] |= uint8_t(0x80 >> (i % 8));
            char found = '?';
            if (a == b) found = ' ';
            for (int ch = 0x21; ch < 0x7F && found == '?'; ++ch) {
                // The first pixel may belong to the character rather than to its background, and
                // then the bits come out inverted, so both forms are tried. The cast cuts ~ back
                // to 8 bits; without it the promoted int would never equal a font byte.
                bool same = true, inverse = true;
                for (int g = 0; g < 8; ++g) {
                    same = same && pc_font_8x8[ch * 8 + g] == bits[g];
                    inverse = inverse && pc_font_8x8[ch * 8 + g] == uint8_t(~bits[g]);
                }
                if (same || inverse) found = char(ch);
            }
            row.push_back(found);
        }
        rows.push_back(row);
    }
    return rows;
}

bool read_png(const std::string& path, Picture& out) {
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str())) return false;
    // The format must be set between the two libpng calls: PNG_IMAGE_SIZE and the final read both
    // go by it, giving three bytes a pixel. out is written only after both calls succeed.
    image.format = PNG_FORMAT_RGB;
    std::vector<uint8_t> rgb(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr)) return false;
    out.width = int(image.width);
    out.height = int(image.height);
    out.pixels.resize(std::size_t(out.width) * out.height);
    for (std::size_t i = 0; i < out.pixels.size(); ++i)
        out.pixels[i] = uint32_t(rgb[3 * i]) << 16 | uint32_t(rgb[3 * i + 1]) << 8 | rgb[3 * i + 2];
    return true;
}

WindowSession::WindowSession(XServer& x, const TempDir& dir, std::vector<std::string> extra_env,
                             std::vector<std::string> args)
    : x_(x), dir_(dir) {
    if (!x.ok()) return;
    std::vector<std::string> env_text;
    // Options already in the environment are kept and ours is added after a colon, so
    // LSAN_OPTIONS=a=1 becomes LSAN_OPTIONS=a=1:suppressions=... in one entry; substr(13) drops
    // the repeated name.
    std::string lsan =
        "LSAN_OPTIONS=suppressions=" GLYPHEX_SOURCE_DIR "/tests/frontends/sdl/lsan.supp";
    // Both display variables are left out, so the child can reach neither the X display nor the
    // Wayland session of whoever runs the tests; DISPLAY is set anew below.
    for (char** e = environ; *e; ++e) {
        if (std::strncmp(*e, "DISPLAY=", 8) == 0 || std::strncmp(*e, "WAYLAND_DISPLAY=", 16) == 0)
            continue;
        if (std::strncmp(*e, "LSAN_OPTIONS=", 13) == 0) {
            std::string ours = lsan.substr(13);
            lsan = *e;
            lsan += ':';
            lsan += ours;
            continue;
        }
        env_text.emplace_back(*e);
    }
    // Under the leak checker: what libraries of the window keep to the end is not GLYPHEX's.
    env_text.push_back(lsan);
    env_text.push_back("DISPLAY=" + x.name());
    // Sound goes to SDL's dummy driver unless the caller names a driver.
    bool audio_set = false;
    for (const std::string& e : extra_env)
        audio_set = audio_set || e.rfind("SDL_AUDIODRIVER=", 0) == 0;
    if (!audio_set) env_text.emplace_back("SDL_AUDIODRIVER=dummy");
    for (std::string& e : extra_env) env_text.push_back(e);
    // These pointers lead into the strings of env_text, so nothing may be added to it from here
    // until execve. The same goes for argv and args.
    std::vector<char*> env;
    for (std::string& e : env_text) env.push_back(e.data());
    env.push_back(nullptr);
    args.insert(args.begin(), {"glyphex", "--frontend", "sdl"});
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    std::string out = dir.file("window-stdout.txt"), err = dir.file("window-stderr.txt");
    // The argument and environment arrays are ready before the fork, so the child has only system
    // calls to make. It leaves by _exit, which skips the exit handlers and buffered output copied
    // from the test process.
    pid_ = fork();
    if (pid_ == 0) {
        if (chdir(dir.path.c_str()) != 0) _exit(126);
        int in = open("/dev/null", O_RDONLY);
        int o = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        int e = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        dup2(in, 0);
        dup2(o, 1);
        dup2(e, 2);
        execve(GLYPHEX_BINARY, argv.data(), env.data());
        _exit(127);
    }
    // The window, once it is there (its title GLYPHEX, or GLYPHEX - and a notice or the art's
    // fields) and shows something other than black.
    auto start = Clock::now();
    // xdotool prints one window id a line and stoul reads the first. If none turns up in 30
    // seconds window_ stays 0, ok() is false, and the destructor still ends the child.
    while (seconds_since(start) < 30 && !window_) {
        std::string found = xdotool(x, {"search", "--onlyvisible", "--name", "^GLYPHEX( - .*)?$"});
        if (!found.empty())
            window_ = std::stoul(found);
        else
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    if (!window_) return;
    // The key and type commands name no window, so their input goes to the one with the focus.
    xdotool(x, {"windowfocus", std::to_string(window_)});
}

WindowSession::~WindowSession() {
    // Once reaped, the pid may belong to another process, so it must not be signalled again.
    if (pid_ > 0 && !reaped_) {
        kill(pid_, SIGKILL);
        int status;
        waitpid(pid_, &status, 0);
    }
}

void WindowSession::keys(const std::vector<std::string>& names, int delay_ms) {
    std::vector<std::string> args = {"key", "--delay", std::to_string(delay_ms)};
    args.insert(args.end(), names.begin(), names.end());
    xdotool(x_, args);
}

void WindowSession::type(const std::string& text) {
    xdotool(x_, {"type", "--delay", "40", text});
}

void WindowSession::resize(int w, int h) {
    xdotool(x_, {"windowsize", std::to_string(window_), std::to_string(w), std::to_string(h)});
}

std::string WindowSession::wait_for_picture(const Picture& picture, double seconds, int lines) {
    auto start = Clock::now();
    std::string why = "no screenshot";
    // The test comes after the body, so at least one screenshot is compared even with a time of 0.
    do {
        Shot s;
        if (shot(s)) {
            why = compare_window(s, picture, lines);
            if (why.empty()) return why;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
    } while (seconds_since(start) < seconds);
    return why;
}

bool WindowSession::wait_for_lines(const Picture& p, int first, int last, double seconds) {
    int w, h;
    if (!x_.window_size(window_, w, h)) return false;
    ExpectedLayout l = expected_layout(w, h);
    auto line_y = [&](int y) {
        return l.pic_y + int((2 * int64_t(y) + 1) * l.pic_h / (2 * p.height));
    };
    int top = line_y(first), bottom = line_y(last - 1) + 1;
    auto start = Clock::now();
    do {
        Shot band;
        if (x_.shot(window_, band, 0, top, w, bottom - top)) {
            bool same = true;
            for (int y = first; same && y < last; ++y)
                for (int x = 0; same && x < p.width; ++x) {
                    int sx = l.pic_x + int((2 * int64_t(x) + 1) * l.pic_w / (2 * p.width));
                    same = band.at(sx, line_y(y) - top) == p.pixels[std::size_t(y) * p.width + x];
                }
            if (same) return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20)); // light on the X server
    } while (seconds_since(start) < seconds);
    return false;
}

bool WindowSession::wait_for_text(const std::string& text, int columns, double seconds) {
    auto start = Clock::now();
    do {
        Shot s;
        if (shot(s))
            for (const std::string& row : window_text(s, columns))
                if (row.find(text) != std::string::npos) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
    } while (seconds_since(start) < seconds);
    return false;
}

// A program ended by a signal gives -1, as does one still running when the time is up. In the
// second case reaped_ stays false and the destructor kills it.
int WindowSession::close_and_wait(double seconds) {
    x_.close_window(window_);
    auto start = Clock::now();
    while (seconds_since(start) < seconds) {
        int status = 0;
        if (waitpid(pid_, &status, WNOHANG) == pid_) {
            reaped_ = true;
            return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return -1;
}

// The kernel lists in this file the children started by the program's main thread, and it reads
// empty while there are none. A child that comes and goes between two polls is missed.
bool WindowSession::wait_for_child(double seconds) {
    std::string children =
        "/proc/" + std::to_string(pid_) + "/task/" + std::to_string(pid_) + "/children";
    auto start = Clock::now();
    do {
        if (!read_file(children).empty()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    } while (seconds_since(start) < seconds);
    return false;
}

long WindowSession::cpu_ticks() const {
    // The :: is needed: inside the class the plain name means this method, which takes no
    // argument.
    return ::cpu_ticks(pid_);
}

std::string WindowSession::stderr_text() const {
    return read_file(dir_.file("window-stderr.txt"));
}

bool WindowSession::wait_for_stderr(const std::string& text, double seconds) const {
    auto start = Clock::now();
    do {
        if (stderr_text().find(text) != std::string::npos) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    } while (seconds_since(start) < seconds);
    return false;
}

bool headless_picture(const TempDir& dir, const std::vector<std::string>& script_lines,
                      Picture& out) {
    std::string script;
    // Each line gets its newline here, so callers pass lines without one.
    for (const std::string& line : script_lines) script += line + "\n";
    script += "snapshot png headless.png\nexit\n";
    run_glyphex_script(dir, script);
    return read_png(dir.file("headless.png"), out);
}

// Unlike window_text, this takes any pixel that is not black as part of the character. A character
// on a coloured background therefore fills its whole cell and does not read as itself.
std::vector<std::string> text_over_strip(const Shot& s) {
    int f = std::min(s.width / 704, s.height / 552);
    if (f < 1) return {"window too small"};
    int pic_x = (s.width - 704 * f) / 2 + 32 * f, pic_y = (s.height - 552 * f) / 2 + 24 * f;
    std::vector<std::string> rows;
    for (int r = 0; r < 25; ++r) {
        std::string text;
        for (int c = 0; c < 80; ++c) {
            uint8_t glyph[8] = {};
            for (int y = 0; y < 8; ++y)
                for (int bit = 0; bit < 8; ++bit) {
                    int sx = pic_x + (2 * (c * 8 + bit) + 1) * 640 * f / (2 * 640);
                    int sy = pic_y + (2 * (r * 8 + y) + 1) * 480 * f / (2 * 200);
                    if (s.at(sx, sy) != 0) glyph[y] |= uint8_t(0x80 >> bit);
                }
            char found = '?';
            for (int ch = ' '; ch < 127 && found == '?'; ++ch)
                if (std::equal(glyph, glyph + 8, &pc_font_8x8[ch * 8])) found = char(ch);
            text += found;
        }
        rows.push_back(text);
    }
    return rows;
}
