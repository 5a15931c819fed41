#include "frontends/sdl/layout.h"
#include <algorithm>

WindowLayout layout_for_window(int window_w, int window_h, bool fit) {
    WindowLayout out;
    window_w = std::max(window_w, 1);
    window_h = std::max(window_h, 1);
    int factor = fit ? 0 : std::min(window_w / FRAME_UNITS_W, window_h / FRAME_UNITS_H);
    out.factor = factor;
    if (factor >= 1) {
        out.frame = {(window_w - FRAME_UNITS_W * factor) / 2,
                     (window_h - FRAME_UNITS_H * factor) / 2, FRAME_UNITS_W * factor,
                     FRAME_UNITS_H * factor};
        out.picture = {out.frame.x + (FRAME_UNITS_W - PICTURE_UNITS_W) / 2 * factor,
                       out.frame.y + (FRAME_UNITS_H - PICTURE_UNITS_H) / 2 * factor,
                       PICTURE_UNITS_W * factor, PICTURE_UNITS_H * factor};
        return out;
    }
    // Fit mode, or smaller than one unit: keep the shape, give up whole factors.
    int w = window_w, h = window_w * FRAME_UNITS_H / FRAME_UNITS_W;
    if (h > window_h) {
        h = window_h;
        w = window_h * FRAME_UNITS_W / FRAME_UNITS_H;
    }
    out.frame = {(window_w - w) / 2, (window_h - h) / 2, w, h};
    int pw = w * PICTURE_UNITS_W / FRAME_UNITS_W, ph = h * PICTURE_UNITS_H / FRAME_UNITS_H;
    out.picture = {out.frame.x + (w - pw) / 2, out.frame.y + (h - ph) / 2, pw, ph};
    return out;
}
