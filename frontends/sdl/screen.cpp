/*
 * Scales a picture into the surface of an SDL window, with a border, an optional strip, panel and
 * outline, and copies to the screen only the areas that were redrawn. The setters store their
 * input and raise a flag; the drawing waits for show, which compares the new picture with its copy
 * of the last one and chooses between a full and a partial redraw. Every place on the surface
 * comes from layout_for_window, given the current size, the fit mode and the strip and panel
 * units. A change that moves or uncovers anything must therefore set full_redraw_, or stale pixels
 * stay in the window. open must succeed before show is called.
 */
#include "frontends/sdl/screen.h"
#include <algorithm>
#include <cstdint>
#include <cstring>

namespace {
// The screen x (or y) where picture column (or line) i of n starts, over an area of the
// given origin and size.
int edge(int origin, int size, int i, int n) {
    // Neighbours share an edge, so a scaled picture has neither gaps nor overlaps, and i == n
    // gives the far end of the area. With 320 columns over 800 pixels, columns 0, 1 and 2 start at
    // 0, 2 and 5, so their widths alternate between 2 and 3. The product is taken in 64 bits so
    // that it cannot overflow an int.
    return origin + int(int64_t(i) * size / n);
}
} // namespace

// The surface belongs to the window and goes with it, so surface_ is not freed here.
WindowScreen::~WindowScreen() {
    if (window_) SDL_DestroyWindow(window_);
}

// Picks the factor in two steps: first by the bare frame against the usable desktop, then, with
// the window up, again with the window manager's borders added. When the usable bounds are unknown
// the factor stays 1.
bool WindowScreen::open(const char* title, std::string& why, bool with_strip) {
    strip_units_ = with_strip ? STRIP_UNITS_H : 0;
    const int strip = strip_units_;
    int factor = 1;
    SDL_Rect usable;
    bool known = SDL_GetDisplayUsableBounds(0, &usable) == 0;
    if (known) {
        while (frame_width(factor + 1) <= usable.w && frame_height(factor + 1, strip) <= usable.h)
            ++factor;
    }
    window_ = SDL_CreateWindow(title, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                               frame_width(factor), frame_height(factor, strip),
                               SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
    if (!window_) {
        why = SDL_GetError();
        return false;
    }
    // The window manager's frame and title bar are known once the window is up: the window
    // with them must fit too.
    int top = 0, left = 0, bottom = 0, right = 0;
    // At factor 1 there is nothing smaller to go to, so the borders are not asked for.
    if (known && factor > 1 &&
        SDL_GetWindowBordersSize(window_, &top, &left, &bottom, &right) == 0) {
        int shrunk = factor;
        while (shrunk > 1 && (frame_width(shrunk) + left + right > usable.w ||
                              frame_height(shrunk, strip) + top + bottom > usable.h))
            --shrunk;
        if (shrunk != factor) {
            SDL_SetWindowSize(window_, frame_width(shrunk), frame_height(shrunk, strip));
            SDL_SetWindowPosition(window_, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED);
        }
    }
    SDL_SetWindowMinimumSize(window_, FRAME_UNITS_W / 2, (FRAME_UNITS_H + strip) / 2);
    // The surface is fetched once here so that a failure is reported by open and not met at the
    // first show. The error text is copied before the window is destroyed, since later SDL calls
    // may replace it, and window_ is cleared so that the destructor does not destroy it twice.
    if (!SDL_GetWindowSurface(window_)) {
        why = SDL_GetError();
        SDL_DestroyWindow(window_);
        window_ = nullptr;
        return false;
    }
    return true;
}

void WindowScreen::set_title(const std::string& title) {
    if (window_) SDL_SetWindowTitle(window_, title.c_str());
}

void WindowScreen::toggle_fit() {
    fit_ = !fit_;
    full_redraw_ = true;
}

void WindowScreen::toggle_fullscreen() {
    // SDL_WINDOW_FULLSCREEN_DESKTOP contains the SDL_WINDOW_FULLSCREEN bit, so this test also
    // recognises the mode set below.
    bool full = SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN;
    SDL_SetWindowFullscreen(window_, full ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
    full_redraw_ = true;
}

int WindowScreen::refresh_rate() const {
    SDL_DisplayMode mode;
    int display = SDL_GetWindowDisplayIndex(window_);
    if (display < 0 || SDL_GetCurrentDisplayMode(display, &mode) != 0) return 0;
    return mode.refresh_rate;
}

// Turns 0xRRGGBB into the surface's own pixel value. Where the surface has the same channel order
// in 32 bits, only the alpha bits, if it has any, need setting, which spares a call to SDL.
uint32_t WindowScreen::map(SDL_Surface* s, uint32_t rgb) {
    const SDL_PixelFormat* f = s->format;
    if (f->BytesPerPixel == 4 && f->Rmask == 0xFF0000 && f->Gmask == 0xFF00 && f->Bmask == 0xFF)
        return rgb | f->Amask;
    return SDL_MapRGB(f, uint8_t(rgb >> 16), uint8_t(rgb >> 8), uint8_t(rgb));
}

void WindowScreen::fill(SDL_Surface* s, const LayoutRect& r, uint32_t rgb) {
    SDL_Rect rect{r.x, r.y, r.w, r.h};
    SDL_FillRect(s, &rect, map(s, rgb));
}

void WindowScreen::set_strip(const Picture& strip) {
    if (strip_units_ == 0) return;
    strip_ = strip;
    strip_changed_ = true;
}

// A panel set while hidden is kept; show_panel asks for a full redraw, which draws it once it has
// room.
void WindowScreen::set_panel(const Picture& panel) {
    panel_ = panel;
    panel_changed_ = true;
}

// The front end calls this before each show, so an unchanged outline must return early, or every
// show would redraw the whole window.
void WindowScreen::set_outline(const LayoutRect& pixels, uint32_t rgb) {
    if (pixels.x == outline_.x && pixels.y == outline_.y && pixels.w == outline_.w &&
        pixels.h == outline_.h && rgb == outline_rgb_)
        return;
    outline_ = pixels;
    outline_rgb_ = rgb;
    full_redraw_ = true; // the old one goes with it
}

void WindowScreen::show_panel(bool shown) {
    int units = shown ? PANEL_UNITS_W : 0;
    if (!window_ || units == panel_units_) return;
    int w = 0, h = 0;
    SDL_GetWindowSize(window_, &w, &h);
    // Measured before panel_units_ changes: the old frame's width over FRAME_UNITS_W is the scale
    // by which the panel's units become window widths below.
    WindowLayout before = layout_for_window(w, h, fit_, strip_units_, panel_units_);
    panel_units_ = units;
    full_redraw_ = true;
    SDL_SetWindowMinimumSize(window_, (FRAME_UNITS_W + units) / 2,
                             (FRAME_UNITS_H + strip_units_) / 2);
    // A fullscreen or maximized window keeps its size; the next show just lays out the panel
    // inside it.
    if (SDL_GetWindowFlags(window_) & (SDL_WINDOW_FULLSCREEN | SDL_WINDOW_MAXIMIZED)) return;
    if (!shown) {
        // Back to the size from before, unless the window was resized in between: then just
        // the panel's width less, at the scale it was shown.
        if (w == size_with_panel_w_ && h == size_with_panel_h_ && size_without_panel_w_ > 0) {
            SDL_SetWindowSize(window_, size_without_panel_w_, size_without_panel_h_);
            SDL_SetWindowPosition(window_, position_without_panel_x_, position_without_panel_y_);
        } else {
            // Never narrower than the minimum width set above for a window without the panel.
            int less = int(int64_t(PANEL_UNITS_W) * before.frame.w / FRAME_UNITS_W);
            SDL_SetWindowSize(window_, std::max(w - less, FRAME_UNITS_W / 2), h);
        }
        return;
    }
    size_without_panel_w_ = w;
    size_without_panel_h_ = h;
    SDL_GetWindowPosition(window_, &position_without_panel_x_, &position_without_panel_y_);
    int new_w = w + int(int64_t(units) * before.frame.w / FRAME_UNITS_W), new_h = h;
    SDL_Rect usable;
    if (!fit_ && before.factor >= 1 && SDL_GetDisplayUsableBounds(0, &usable) == 0) {
        // At a whole factor: the factor that lets the wider window fit the desktop.
        int factor = before.factor;
        while (factor > 1 && frame_width(factor, units) > usable.w) --factor;
        // Any width the window had beyond its frame is kept: one 40 wider than its frame ends up
        // 40 wider than the new frame with its panel.
        new_w = std::max(w - frame_width(before.factor) + frame_width(factor, units),
                         frame_width(factor, units));
        if (factor != before.factor) new_h = frame_height(factor, strip_units_);
    }
    SDL_SetWindowSize(window_, new_w, new_h);
    // A window that now runs off the desktop's right edge moves left onto it.
    int x = 0, y = 0;
    SDL_GetWindowPosition(window_, &x, &y);
    if (SDL_GetDisplayUsableBounds(0, &usable) == 0 && x + new_w > usable.x + usable.w)
        SDL_SetWindowPosition(window_, std::max(usable.x, usable.x + usable.w - new_w), y);
    // Hiding the panel compares the window with this size to tell whether it was resized in
    // between.
    size_with_panel_w_ = new_w;
    size_with_panel_h_ = new_h;
}

// Uses the size in pixels, as show does through the surface, so that points from to_surface can be
// tested against the result.
bool WindowScreen::layout(WindowLayout& out) const {
    if (!window_) return false;
    int w = 0, h = 0;
    SDL_GetWindowSizeInPixels(window_, &w, &h);
    out = layout_for_window(w, h, fit_, strip_units_, panel_units_);
    return true;
}

// On a high-density display a window 800 wide may have 1600 pixels, and x = 100 becomes 200. Where
// both sizes agree the point stays as it is.
void WindowScreen::to_surface(int& x, int& y) const {
    if (!window_) return;
    int w = 0, h = 0, pw = 0, ph = 0;
    SDL_GetWindowSize(window_, &w, &h);
    SDL_GetWindowSizeInPixels(window_, &pw, &ph);
    if (w > 0 && h > 0 && (w != pw || h != ph)) {
        x = int(int64_t(x) * pw / w);
        y = int(int64_t(y) * ph / h);
    }
}

// Builds each picture line once in row_, already in the surface's format, and copies it to every
// window row the line covers. The column and line ranges exclude their ends.
void WindowScreen::draw_picture(SDL_Surface* s, const LayoutRect& a, const Picture& p, int col0,
                                int col1, int line0, int line1) {
    int bpp = s->format->BytesPerPixel;
    int x0 = edge(a.x, a.w, col0, p.width), x1 = edge(a.x, a.w, col1, p.width);
    int y0 = edge(a.y, a.h, line0, p.height), y1 = edge(a.y, a.h, line1, p.height);
    // Clipped to the surface, as the copies below write straight into its memory.
    x0 = std::max(x0, 0);
    y0 = std::max(y0, 0);
    x1 = std::min(x1, s->w);
    y1 = std::min(y1, s->h);
    if (x0 >= x1 || y0 >= y1) return;
    std::size_t row_bytes = std::size_t(x1 - x0) * bpp;
    // Rounded up to whole 32-bit words: 5 pixels of 3 bytes are 15 bytes and take 4 words.
    row_.resize((row_bytes + 3) / 4);
    auto* row = reinterpret_cast<uint8_t*>(row_.data());
    // No 0xRRGGBB colour has its top byte set, so the first pixel is always mapped; after that a
    // run of one colour is mapped once.
    uint32_t last_rgb = ~0u, last_mapped = 0;
    auto* base = static_cast<uint8_t*>(s->pixels);
    // Each picture line fills the window rows from its edge to the next one's, the same rows
    // whether the whole picture is drawn or only the lines that changed.
    for (int line = line0; line < line1; ++line) {
        int from_y = std::max(edge(a.y, a.h, line, p.height), y0);
        int to_y = std::min(edge(a.y, a.h, line + 1, p.height), y1);
        if (from_y >= to_y) continue;
        // One line scaled: each picture pixel fills the span of window pixels it covers.
        const uint32_t* src = &p.pixels[std::size_t(line) * p.width];
        for (int c = col0; c < col1; ++c) {
            int from = std::max(edge(a.x, a.w, c, p.width), x0);
            int to = std::min(edge(a.x, a.w, c + 1, p.width), x1);
            if (from >= to) continue;
            if (src[c] != last_rgb) {
                last_rgb = src[c];
                last_mapped = map(s, src[c]);
            }
            if (bpp == 4) {
                std::fill(row_.begin() + (from - x0), row_.begin() + (to - x0), last_mapped);
            } else {
                uint8_t* dst = row + std::size_t(from - x0) * bpp;
                for (int x = from; x < to; ++x, dst += bpp) std::memcpy(dst, &last_mapped, bpp);
            }
        }
        for (int y = from_y; y < to_y; ++y)
            std::memcpy(base + std::size_t(y) * s->pitch + std::size_t(x0) * bpp, row, row_bytes);
    }
}

bool WindowScreen::show(const Picture& picture, uint32_t border) {
    // Fetched anew at each show, because SDL replaces the surface after a resize.
    SDL_Surface* s = SDL_GetWindowSurface(window_);
    if (!s || picture.width <= 0 || picture.height <= 0) return false;
    // The comparison further down reads shown_ with the new picture's dimensions, so a picture of
    // another size must take the full path.
    if (s != surface_ || s->w != surface_w_ || s->h != surface_h_ ||
        picture.width != shown_.width || picture.height != shown_.height)
        full_redraw_ = true;
    WindowLayout l = layout_for_window(s->w, s->h, fit_, strip_units_, panel_units_);
    const LayoutRect& f = l.frame;
    const LayoutRect& a = l.picture;
    // Room for the most a partial redraw can add: 4 border bands, 1 box of changed pixels, the
    // strip, the panel and 4 outline lines. Another kind of area needs a larger array.
    SDL_Rect rects[11];
    int count = 0;
    bool locked = SDL_MUSTLOCK(s) && SDL_LockSurface(s) == 0;

    if (full_redraw_) {
        // Black first, then the border over the frame, then the picture over the border: each
        // covers part of the one before.
        SDL_FillRect(s, nullptr, map(s, 0));
        fill(s, f, border);
        draw_picture(s, a, picture, 0, picture.width, 0, picture.height);
    } else {
        if (border != shown_border_) {
            // The four bands of the border around the picture.
            LayoutRect bands[4] = {{f.x, f.y, f.w, a.y - f.y},
                                   {f.x, a.y + a.h, f.w, f.y + f.h - a.y - a.h},
                                   {f.x, a.y, a.x - f.x, a.h},
                                   {a.x + a.w, a.y, f.x + f.w - a.x - a.w, a.h}};
            for (const LayoutRect& b : bands) {
                fill(s, b, border);
                rects[count++] = {b.x, b.y, b.w, b.h};
            }
        }
        // The bounding box of the pixels that changed.
        int w = picture.width, h = picture.height;
        int top = h, bottom = -1, left = w, right = -1;
        for (int y = 0; y < h; ++y) {
            const uint32_t* n = &picture.pixels[std::size_t(y) * w];
            const uint32_t* o = &shown_.pixels[std::size_t(y) * w];
            if (std::memcmp(n, o, std::size_t(w) * sizeof(uint32_t)) == 0) continue;
            top = std::min(top, y);
            bottom = y;
            // Neither scan needs a bound, as the line is known to differ somewhere.
            int x = 0;
            while (n[x] == o[x]) ++x;
            left = std::min(left, x);
            x = w - 1;
            while (n[x] == o[x]) --x;
            right = std::max(right, x);
        }
        if (bottom >= 0) {
            draw_picture(s, a, picture, left, right + 1, top, bottom + 1);
            int x0 = edge(a.x, a.w, left, w), x1 = edge(a.x, a.w, right + 1, w);
            int y0 = edge(a.y, a.h, top, h), y1 = edge(a.y, a.h, bottom + 1, h);
            rects[count++] = {x0, y0, x1 - x0, y1 - y0};
        }
    }
    const LayoutRect& st = l.strip;
    if (st.w > 0 && st.h > 0 && strip_.width > 0 && (full_redraw_ || strip_changed_)) {
        draw_picture(s, st, strip_, 0, strip_.width, 0, strip_.height);
        if (!full_redraw_) rects[count++] = {st.x, st.y, st.w, st.h};
    }
    // Cleared even when the strip had no room: a resize that makes room brings a full redraw,
    // which draws it regardless of this flag.
    strip_changed_ = false;
    const LayoutRect& pn = l.panel;
    if (pn.w > 0 && pn.h > 0 && panel_.width > 0 && (full_redraw_ || panel_changed_)) {
        draw_picture(s, pn, panel_, 0, panel_.width, 0, panel_.height);
        if (!full_redraw_) rects[count++] = {pn.x, pn.y, pn.w, pn.h};
    }
    panel_changed_ = false;
    // Drawn after the picture at every show, since a partial redraw may have painted over its
    // lines. While there is an outline, show therefore returns true each time.
    if (outline_.w > 0 && outline_.h > 0) {
        // On the first window pixels of the outline's edges (and of the pixels just right of and
        // under it), thinner than half a picture pixel: the middle of each pixel stays.
        int x0 = edge(a.x, a.w, outline_.x, picture.width);
        int x1 = edge(a.x, a.w, outline_.x + outline_.w, picture.width);
        int y0 = edge(a.y, a.h, outline_.y, picture.height);
        int y1 = edge(a.y, a.h, outline_.y + outline_.h, picture.height);
        // With 320 picture pixels over 1280 window pixels, each is 4 wide and t is 2. The extra t
        // in the lengths below closes the lower right corner, where the lines just past the
        // outline meet.
        int t = std::max(1, a.w / picture.width / 2);
        LayoutRect lines[4] = {{x0, y0, x1 - x0 + t, t},
                               {x0, y1, x1 - x0 + t, t},
                               {x0, y0, t, y1 - y0 + t},
                               {x1, y0, t, y1 - y0 + t}};
        for (const LayoutRect& r : lines) {
            fill(s, r, outline_rgb_);
            if (!full_redraw_) rects[count++] = {r.x, r.y, r.w, r.h};
        }
    }
    if (locked) SDL_UnlockSurface(s);

    // Taken before full_redraw_ is cleared, as a full redraw adds no rectangles to count.
    bool drawn = full_redraw_ || count > 0;
    if (full_redraw_)
        SDL_UpdateWindowSurface(window_);
    else if (count > 0)
        SDL_UpdateWindowSurfaceRects(window_, rects, count);
    full_redraw_ = false;
    // Kept only to be compared at the next show, never to be drawn through, since SDL may have
    // freed it by then.
    surface_ = s;
    surface_w_ = s->w;
    surface_h_ = s->h;
    shown_ = picture;
    shown_border_ = border;
    return drawn;
}
