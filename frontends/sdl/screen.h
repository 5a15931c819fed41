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
    // Show or hide the glyph palette's panel right of the frame: a window at a whole factor
    // grows by the panel's width (less factors when the desktop is too narrow), and goes back to
    // the size it had when the panel goes.
    void show_panel(bool shown);
    bool panel_shown() const { return panel_units_ > 0; }
    // The panel's picture (PANEL_UNITS_W / 2 pixels wide, FRAME_UNITS_H / 2.4 tall), drawn at the
    // next show.
    void set_panel(const Picture& panel);
    // The layout of the window as it is now, and a point of a mouse event (window coordinates)
    // in the surface's pixels, the layout's; false without a window.
    bool layout(WindowLayout& out) const;
    void to_surface(int& x, int& y) const;
    // An outline along the edges of the picture's pixels x0..x1 - 1 and lines y0..y1 - 1, in
    // the window only: thin lines on the pixels' outer edges, which leave the middle of every
    // pixel showing. w == 0 for none.
    void set_outline(const LayoutRect& pixels, uint32_t rgb);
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
    int panel_units_ = 0;
    Picture panel_;
    LayoutRect outline_; // in the picture's pixels; empty for none
    uint32_t outline_rgb_ = 0;
    bool panel_changed_ = false;
    int size_without_panel_w_ = 0, size_without_panel_h_ = 0; // before the panel came
    int position_without_panel_x_ = 0, position_without_panel_y_ = 0;
    int size_with_panel_w_ = 0, size_with_panel_h_ = 0; // what the panel's coming set
    Picture strip_;
    bool strip_changed_ = false;
    Picture shown_;
    uint32_t shown_border_ = 0;
    std::vector<uint32_t> row_; // one scaled line in the surface's pixel format
};
