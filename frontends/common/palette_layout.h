#pragma once
// The glyph palette's picture: the 128 Atari glyphs and their inverse forms as a grid of 16 x 16
// cells (codes 0..127 in the top eight rows, their inverse 128..255 in the bottom eight), a
// pixel of gap around each cell where the marks go, and under the grid a few lines of the PC
// font that name glyphs. The front ends that show the palette share its order and its places.
#include <string>
#include <vector>

constexpr int PALETTE_COLUMNS = 16;
constexpr int PALETTE_ROWS = 16;
constexpr int PALETTE_PITCH = 9; // a cell's 8 pixels and the gap after it
constexpr int PALETTE_WIDTH = 160;
constexpr int PALETTE_HEIGHT = 220;
// The grid's top left corner (the gap before the first cell).
constexpr int PALETTE_GRID_X = (PALETTE_WIDTH - PALETTE_COLUMNS * PALETTE_PITCH - 1) / 2;
constexpr int PALETTE_GRID_Y = 6;
// The text under the grid: lines of PALETTE_TEXT_COLUMNS characters, 8 pixels and a gap each.
constexpr int PALETTE_TEXT_X = 4;
constexpr int PALETTE_TEXT_Y = PALETTE_GRID_Y + PALETTE_ROWS * PALETTE_PITCH + 8;
constexpr int PALETTE_TEXT_PITCH = 10;
constexpr int PALETTE_TEXT_COLUMNS = (PALETTE_WIDTH - PALETTE_TEXT_X) / 8;
constexpr int PALETTE_TEXT_LINES = (PALETTE_HEIGHT - PALETTE_TEXT_Y) / PALETTE_TEXT_PITCH;

// The code of the palette cell at pixel (x, y) of the picture, or -1 (a gap, the text, outside).
int palette_code_at(int x, int y);
// The top left pixel of code's cell (0..255).
void palette_cell_origin(int code, int& x, int& y);
// The glyph's code in hex and decimal, as the palette names it: "$C1 193".
std::string palette_code_text(int code);
// Text broken at blanks into lines of at most width characters (a longer word is cut).
std::vector<std::string> palette_wrap(const std::string& text, std::size_t width);
