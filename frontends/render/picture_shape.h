#pragma once
// The shape a rendered picture is written in: with or without the status line (the bottom
// character row), enlarged by a whole factor, and optionally stretched to the 4:3 monitor.
#include "pc/render.h"
#include <cstdint>
#include <vector>

// The defaults are the picture to share: the art alone (no status line), 640 pixels wide, in
// the monitor's shape.
struct PictureShape {
    bool status_line = false;
    int scale = 0;      // 1..16, or 0 for as many times as make the picture SHARE_WIDTH wide
    bool aspect = true; // lines drawn so that the whole screen is 3/4 as high as it is wide
};
constexpr int MAX_SCALE = 16;
// The width that scale 0 aims at: the 640 pixels of a VGA monitor's line, which the 320 columns
// of the Atari screen fill at 2 and the VT100 screen's 640 at 1.
constexpr int SHARE_WIDTH = 640;

// The factor a shape enlarges a picture width pixels wide by.
int shape_scale(const PictureShape& shape, int width);
// The size of the shaped picture of a width x height picture.
void shaped_size(const PictureShape& shape, int width, int height, int& out_width, int& out_height);
// The source lines a shape shows of a picture height lines high: the status line's or not.
int shape_source_lines(const PictureShape& shape, int height);
// The source line (of lines) under the middle of line y of a picture shaped out_height high.
int shaped_source_line(int y, int lines, int out_height);
// A canvas of `lines` scan lines, taller than a screen: shaped as a screen's lines are (the
// aspect that of the 200 lines of a whole screen); the status line is not part of it.
constexpr int CANVAS_SCREEN_LINES = 200;
void canvas_shaped_size(const PictureShape& shape, int width, int lines, int& out_width,
                        int& out_height);
// Nearest-neighbour: each source pixel becomes scale columns; each source line as many
// lines as fall on it (scale, or with aspect on average 3/4 of the width over the height of
// it: 6/5 of it for 320x200, 12/5 for 640x200).
void shape_picture(const PictureShape& shape, const Picture& in, Picture& out);

// A picture in a palette of at most 256 colours: one index a pixel, row-major from the top.
struct IndexedPicture {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> pixels;
};
// The same shaping of an indexed picture.
void shape_picture(const PictureShape& shape, const IndexedPicture& in, IndexedPicture& out);

// The picture of a graphics mode (4, 5 or 6) in the shape, straight from the video memory, as
// a PNG holds it: its colours in the order they first appear, its rows packed (rows shown
// twice share their bytes, which are kept in `bytes`). The same PNG as the picture the
// renderer draws, shaped, makes.
void shape_packed_screen(const VideoAdapter& v, const PictureShape& shape, Mode4Colors colors,
                         PackedPicture& out, std::vector<uint8_t>& bytes);
