#pragma once
// Text console primitives over the video BIOS: geometry globals, cursor, clearing, scrolling
// and character output with the console's own wrap and scroll.
#include "core/glyphex.h"
#include <cstdint>

void read_video_state(Glyphex& g);
void set_cursor(Glyphex& g, int row, int col);
// Row in the high byte, column in the low byte.
uint16_t read_cursor(Glyphex& g);
void clear_screen(Glyphex& g);
void clear_to_eol(Glyphex& g);
void scroll_up(Glyphex& g, int lines, int top, int left, int bottom, int right);
void scroll_down(Glyphex& g, int lines, int top, int left, int bottom, int right);
void write_char(Glyphex& g, int attribute, int ch);
void write_string(Glyphex& g, int attribute, const char* text);
