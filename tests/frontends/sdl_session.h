#pragma once
// Test support for the window: a private X server (Xvfb), the real glyphex binary in a window
// on it, keys typed with xdotool, screenshots read back from the X server, and the picture
// that the window should show computed from a headless PNG.
#include "frontends/sdl_xlib.h"
#include "pc/render.h"
#include "support/test_pc.h"
#include <cstdint>
#include <map>
#include <string>
#include <sys/types.h>
#include <vector>

// Where the window puts the monitor's area: 704x528 units (the 640x480 picture and a border of
// 32 units left and right, 24 above and below) times the largest whole factor that fits,
// centred. (The documented layout of the window, written out here on its own.)
struct ExpectedLayout {
    int factor;
    int frame_x, frame_y, frame_w, frame_h;
    int pic_x, pic_y, pic_w, pic_h;
};
ExpectedLayout expected_layout(int window_w, int window_h);

// Empty when the window shows picture inside the layout for its size; else what differs.
// Only the picture's first lines count when lines is given.
std::string compare_window(const Shot& shot, const Picture& picture, int lines = -1);
// The 80x25 or 40x25 text screen shown in the window, read by matching the PC font.
std::vector<std::string> window_text(const Shot& shot, int columns);
bool read_png(const std::string& path, Picture& out);
// The 80x25 text cells of the picture of a window with the status strip: the area of 704x552
// units (the border's 704x528 and the strip's 24) at the largest whole factor, centred; the
// picture 640x480 units inside the border. A cell that is no character of the PC font is '?'.
std::vector<std::string> text_over_strip(const Shot& s);

// The waits end at the sign they wait for; their budgets are generous so that a loaded machine
// or a build under the sanitizers, many times slower, still sees it.
class WindowSession {
  public:
    // Start glyphex --frontend sdl in dir on the server; extra_env are NAME=value pairs.
    // args are more options for glyphex, after --frontend sdl.
    WindowSession(XServer& x, const TempDir& dir, std::vector<std::string> extra_env = {},
                  std::vector<std::string> args = {});
    ~WindowSession();
    bool ok() const { return window_ != 0; }
    pid_t pid() const { return pid_; }
    unsigned long window() const { return window_; }
    // Type keys with xdotool (its key names: alt+a, shift+F1, Return ...).
    void keys(const std::vector<std::string>& names, int delay_ms = 40);
    void type(const std::string& text);
    bool shot(Shot& out) { return x_.shot(window_, out); }
    // Wait until the window shows picture; empty, or the last difference.
    std::string wait_for_picture(const Picture& picture, double seconds = 30, int lines = -1);
    // Wait until the picture's lines first..last - 1 show, reading back only those.
    bool wait_for_lines(const Picture& picture, int first, int last, double seconds);
    void resize(int w, int h);
    // Wait until some row of the text screen contains text.
    bool wait_for_text(const std::string& text, int columns, double seconds = 30);
    // Close the window and wait for the program to end; its exit status, or -1.
    int close_and_wait(double seconds = 15);
    // Wait until the program has started a child process (a DOS command or shell).
    bool wait_for_child(double seconds = 30);
    // Processor time (user + system) the program has used, in clock ticks.
    long cpu_ticks() const;
    std::string stderr_text() const;
    // Wait until the program has written text to standard error.
    bool wait_for_stderr(const std::string& text, double seconds = 30) const;

  private:
    XServer& x_;
    const TempDir& dir_;
    pid_t pid_ = -1;
    unsigned long window_ = 0;
    bool reaped_ = false;
};

// Run the real glyphex headless in dir: the script's lines, then a PNG snapshot; the picture.
bool headless_picture(const TempDir& dir, const std::vector<std::string>& script_lines,
                      Picture& out);
