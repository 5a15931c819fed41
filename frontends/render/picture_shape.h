#pragma once
// The shape a rendered picture is written in: with or without the status line (the bottom
// character row), enlarged by a whole factor, and optionally stretched to the 4:3 monitor.
#include "pc/render.h"

struct PictureShape {
    bool status_line = true;
    int scale = 1;       // 1..16
    bool aspect = false; // 200 lines shown as 240 (a 4:3 monitor's shape for 320x200)
};
constexpr int MAX_SCALE = 16;

// The size of the shaped picture of a width x height picture.
void shaped_size(const PictureShape& shape, int width, int height, int& out_width, int& out_height);
// Nearest-neighbour: each source pixel becomes scale columns; each source line as many
// lines as fall on it (scale, or 6/5 of it on average with aspect).
void shape_picture(const PictureShape& shape, const Picture& in, Picture& out);
