#pragma once
// The whole canvas of a file played: every row that scrolled off the top of the screen (the
// PC's history, each row as the adapter held it when it left), then the final screen's rows
// down to its last row that is not blank. One tall picture or one tall text.
#include "frontends/render/picture_shape.h"
#include "frontends/render/screen_text.h"
#include "pc/pc.h"
#include "pc/render.h"
#include <cstdint>
#include <cstdio>
#include <string>

// The history of a render with a canvas: 32,768 rows (21 MiB, taken at the first row that
// scrolls off), sixteen times the window's. A file that scrolls more loses its top rows.
constexpr std::size_t CANVAS_HISTORY_ROWS = 32768;
// The rows of the screen that a file draws on (the status line below them is the program's).
constexpr int CANVAS_SCREEN_ROWS = 24;

// The final screen's rows that the canvas ends with: down to the last row that is not all the
// screen's blank colour (mode 4's colour 0, black on a text screen); all 24 when nothing at
// all was drawn nor scrolled off, which is the screen as it shows.
int canvas_screen_rows(const Pc& pc, BlinkPhase phase, Mode4Colors colors);
// Rows that scrolled off but are no longer in the history (its bound).
uint64_t canvas_rows_lost(const Pc& pc);

// The canvas as cells, in the final screen's columns.
ScreenText canvas_text(const Pc& pc, Mode4Colors colors, int screen_rows);
// The canvas as a PNG in the shape (its scale and aspect; the status line is not drawn),
// written into an open stream row by row so that a tall canvas takes little memory; false with
// a message.
bool write_canvas_png(std::FILE* file, const std::string& name, const Pc& pc, int screen_rows,
                      const PictureShape& shape, BlinkPhase phase, Mode4Colors colors,
                      const PngTextFields& text, std::string& error);
