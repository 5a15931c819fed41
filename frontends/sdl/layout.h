#pragma once
// Where the monitor's picture goes in the window. The visible area of a PC monitor is 4:3: the
// 640x200 (or 320x200) picture fills 640x480 units, each of its 200 lines 2.4 units tall, and
// the CGA's border (overscan) adds 32 units left and right and 24 above and below, 704x528 in
// all. That area is scaled by the largest whole factor that fits the window and centred; the
// rest of the window is black. In fit mode, and in a window smaller than one unit, it is the
// largest area of that shape that fits, scaled by a fraction.
//
// While a line is open (or a file to view plays) a status strip of STRIP_UNITS_H units runs
// under the border, as wide as it, and is scaled with it: the area is then 704x552 units.
//
// While the glyph palette is shown, a panel of PANEL_UNITS_W units stands right of the border,
// as tall as it and scaled with it: the area is then (704 + PANEL_UNITS_W) units wide.

struct LayoutRect {
    int x = 0, y = 0, w = 0, h = 0;
};

constexpr int FRAME_UNITS_W = 704;
constexpr int FRAME_UNITS_H = 528;
constexpr int PICTURE_UNITS_W = 640;
constexpr int PICTURE_UNITS_H = 480;
// The strip: one row of the PC font's 8x8 characters drawn as the picture draws the 80-column
// text (8 units wide, 2.4 units a line), a line's height of margin above and below: 10 lines of
// 2.4 units. 704 units hold 88 characters.
constexpr int STRIP_UNITS_H = 24;
constexpr int STRIP_LINES = 10;
constexpr int STRIP_COLUMNS = FRAME_UNITS_W / 8;
// The panel's picture is drawn as the Atari screen's pixels are: 2 units wide, 2.4 units tall.
constexpr int PANEL_UNITS_W = 320;

struct WindowLayout {
    int factor = 0;     // whole scale factor, 0 in fit mode or when the window is smaller
    LayoutRect frame;   // border and picture
    LayoutRect picture; // the picture inside the border
    LayoutRect strip;   // the status strip under the frame; empty without one
    LayoutRect panel;   // the glyph palette right of the frame; empty without one
};

// strip_units: the strip's height in units, 0 without a strip; panel_units: the panel's width,
// 0 without a panel.
WindowLayout layout_for_window(int window_w, int window_h, bool fit = false, int strip_units = 0,
                               int panel_units = 0);

// The window size for a whole factor.
inline int frame_width(int factor, int panel_units = 0) {
    return (FRAME_UNITS_W + panel_units) * factor;
}
inline int frame_height(int factor, int strip_units = 0) {
    return (FRAME_UNITS_H + strip_units) * factor;
}

// The pixel (px, py) of a picture of width x height pixels drawn into area that the window's
// point (x, y) falls on; false when the point is outside the area.
bool point_in_picture(const LayoutRect& area, int width, int height, int x, int y, int& px,
                      int& py);
