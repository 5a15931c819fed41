#include "frontends/sdl/layout.h"
#include <algorithm>

WindowLayout layout_for_window(int window_w, int window_h, bool fit, int strip_units) {
    WindowLayout out;
    window_w = std::max(window_w, 1);
    window_h = std::max(window_h, 1);
    const int units_h = FRAME_UNITS_H + strip_units; // the frame and the strip under it
    int factor = fit ? 0 : std::min(window_w / FRAME_UNITS_W, window_h / units_h);
    out.factor = factor;
    if (factor >= 1) {
        out.frame = {(window_w - FRAME_UNITS_W * factor) / 2, (window_h - units_h * factor) / 2,
                     FRAME_UNITS_W * factor, FRAME_UNITS_H * factor};
        out.picture = {out.frame.x + (FRAME_UNITS_W - PICTURE_UNITS_W) / 2 * factor,
                       out.frame.y + (FRAME_UNITS_H - PICTURE_UNITS_H) / 2 * factor,
                       PICTURE_UNITS_W * factor, PICTURE_UNITS_H * factor};
        if (strip_units > 0)
            out.strip = {out.frame.x, out.frame.y + out.frame.h, out.frame.w, strip_units * factor};
        return out;
    }
    // Fit mode, or smaller than one unit: keep the shape, give up whole factors.
    int w = window_w, h = window_w * units_h / FRAME_UNITS_W;
    if (h > window_h) {
        h = window_h;
        w = window_h * FRAME_UNITS_W / units_h;
    }
    int frame_h = strip_units > 0 ? h * FRAME_UNITS_H / units_h : h;
    out.frame = {(window_w - w) / 2, (window_h - h) / 2, w, frame_h};
    int pw = w * PICTURE_UNITS_W / FRAME_UNITS_W, ph = frame_h * PICTURE_UNITS_H / FRAME_UNITS_H;
    out.picture = {out.frame.x + (w - pw) / 2, out.frame.y + (frame_h - ph) / 2, pw, ph};
    if (strip_units > 0) out.strip = {out.frame.x, out.frame.y + frame_h, w, h - frame_h};
    return out;
}
