#pragma once
// A private X server (Xvfb) for the window tests, and what they do on it through libX11,
// which is loaded at run time: screenshots, the close request of a window manager, the cut
// buffer. Kept apart from the program's headers, whose names the X headers would clash with.
#include <cstdint>
#include <string>
#include <sys/types.h>
#include <vector>

struct Shot {
    int width = 0, height = 0;
    std::vector<uint32_t> pixels; // 0xRRGGBB
    uint32_t at(int x, int y) const { return pixels[std::size_t(y) * width + x]; }
};

// Why the window tests cannot run here, or empty.
std::string window_tests_unavailable();

class XServer {
  public:
    // A server with one screen of the given size.
    explicit XServer(int width = 2048, int height = 1536);
    ~XServer();
    bool ok() const { return display_number_ >= 0 && display_ != nullptr; }
    // Why the server is not there, when it is not.
    const std::string& why() const { return why_; }
    std::string name() const;
    // A screenshot of a window; false when it cannot be read.
    bool shot(unsigned long window, Shot& out, int x = 0, int y = 0, int w = 0, int h = 0);
    bool window_size(unsigned long window, int& w, int& h);
    // Ask the window to close, as a window manager's close button does (WM_DELETE_WINDOW).
    void close_window(unsigned long window);
    // Put text where a program that owns no selection finds the clipboard (cut buffer 0).
    void set_cut_buffer(const std::string& text);
    // A window manager has taken the server (it has named its check window on the root).
    bool window_manager_running();

  private:
    pid_t pid_ = -1;
    int display_number_ = -1;
    void* display_ = nullptr;
    std::string why_;
};
