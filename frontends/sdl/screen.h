#pragma once
// The window that plays the monitor: the renderer's picture scaled into the window's surface
// with the border around it (see layout.h), redrawn only where it changed.
#include "frontends/sdl/layout.h"
#include "pc/render.h"
#include <SDL.h>
#include <string>

class WindowScreen {
  public:
    WindowScreen() = default;
    WindowScreen(const WindowScreen&) = delete;
    WindowScreen& operator=(const WindowScreen&) = delete;
    ~WindowScreen();

    // Open the window at the largest whole factor that fits the usable desktop (with the window
    // manager's frame); with_strip: room for the status strip under the frame. False with the
    // reason on failure.
    bool open(const char* title, std::string& why, bool with_strip = false);
    void toggle_fullscreen();
    void set_title(const std::string& title);
    // Whole factors only (the default), or the largest 4:3 area that fits the window.
    void set_fit(bool fit) {
        fit_ = fit;
        full_redraw_ = true;
    }
    void toggle_fit();
    // The refresh rate of the window's display in Hz, 0 when unknown.
    int refresh_rate() const;
    // The window was resized or uncovered: draw everything at the next show.
    void invalidate() { full_redraw_ = true; }
    // The status strip's picture (STRIP_COLUMNS x 8 pixels wide, STRIP_LINES tall), drawn at the
    // next show; only with a strip.
    void set_strip(const Picture& strip);
    // Show the picture in a border of colour border (0xRRGGBB), drawing only what differs
    // from what the window shows (and the strip when it changed). True when anything was drawn.
    bool show(const Picture& picture, uint32_t border);

  private:
    void fill(SDL_Surface* s, const LayoutRect& r, uint32_t rgb);
    // Columns col0..col1 - 1 and lines line0..line1 - 1 of p, scaled into the area a.
    void draw_picture(SDL_Surface* s, const LayoutRect& a, const Picture& p, int col0, int col1,
                      int line0, int line1);
    uint32_t map(SDL_Surface* s, uint32_t rgb);

    SDL_Window* window_ = nullptr;
    SDL_Surface* surface_ = nullptr; // the surface the window had at the last show
    int surface_w_ = 0, surface_h_ = 0;
    bool full_redraw_ = true;
    bool fit_ = false;
    int strip_units_ = 0;
    Picture strip_;
    bool strip_changed_ = false;
    Picture shown_;
    uint32_t shown_border_ = 0;
    std::vector<uint32_t> row_; // one scaled line in the surface's pixel format
};
