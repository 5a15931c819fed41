#include "frontends/sdl/layout.h"
#include <algorithm>
#include <cstdint>

WindowLayout layout_for_window(int window_w, int window_h, bool fit, int strip_units,
                               int panel_units) {
    WindowLayout out;
    window_w = std::max(window_w, 1);
    window_h = std::max(window_h, 1);
    const int units_h = FRAME_UNITS_H + strip_units; // the frame and the strip under it
    const int units_w = FRAME_UNITS_W + panel_units; // the frame and the panel beside it
    int factor = fit ? 0 : std::min(window_w / units_w, window_h / units_h);
    out.factor = factor;
    if (factor >= 1) {
        out.frame = {(window_w - units_w * factor) / 2, (window_h - units_h * factor) / 2,
                     FRAME_UNITS_W * factor, FRAME_UNITS_H * factor};
        out.picture = {out.frame.x + (FRAME_UNITS_W - PICTURE_UNITS_W) / 2 * factor,
                       out.frame.y + (FRAME_UNITS_H - PICTURE_UNITS_H) / 2 * factor,
                       PICTURE_UNITS_W * factor, PICTURE_UNITS_H * factor};
        if (strip_units > 0)
            out.strip = {out.frame.x, out.frame.y + out.frame.h, out.frame.w, strip_units * factor};
        if (panel_units > 0)
            out.panel = {out.frame.x + out.frame.w, out.frame.y, panel_units * factor, out.frame.h};
        return out;
    }
    // Fit mode, or smaller than one unit: keep the shape, give up whole factors.
    int all_w = window_w, h = window_w * units_h / units_w;
    if (h > window_h) {
        h = window_h;
        all_w = window_h * units_w / units_h;
    }
    int w = panel_units > 0 ? all_w * FRAME_UNITS_W / units_w : all_w;
    int frame_h = strip_units > 0 ? h * FRAME_UNITS_H / units_h : h;
    out.frame = {(window_w - all_w) / 2, (window_h - h) / 2, w, frame_h};
    if (panel_units > 0) out.panel = {out.frame.x + w, out.frame.y, all_w - w, frame_h};
    int pw = w * PICTURE_UNITS_W / FRAME_UNITS_W, ph = frame_h * PICTURE_UNITS_H / FRAME_UNITS_H;
    out.picture = {out.frame.x + (w - pw) / 2, out.frame.y + (frame_h - ph) / 2, pw, ph};
    if (strip_units > 0) out.strip = {out.frame.x, out.frame.y + frame_h, w, h - frame_h};
    return out;
}

namespace {
// The column (or line) of n over an area of size that the offset d falls in: the last i whose
// edge i * size / n (as the drawing rounds it) is at d or before.
int cell_of(int64_t d, int64_t size, int n) {
    auto i = int(d * n / size);
    while (i + 1 < n && (i + 1) * size / n <= d) ++i;
    return i;
}
} // namespace

bool point_in_picture(const LayoutRect& a, int width, int height, int x, int y, int& px, int& py) {
    if (a.w <= 0 || a.h <= 0 || width <= 0 || height <= 0 || x < a.x || y < a.y || x >= a.x + a.w ||
        y >= a.y + a.h)
        return false;
    px = cell_of(x - a.x, a.w, width);
    py = cell_of(y - a.y, a.h, height);
    return true;
}
