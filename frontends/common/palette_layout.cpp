/*
 * Maps pixels of the palette picture to glyph codes and back from the same grid constants, and
 * prepares the text that names glyphs.
 */
#include "frontends/common/palette_layout.h"
#include <cstdio>

int palette_code_at(int x, int y) {
    int dx = x - PALETTE_GRID_X - 1, dy = y - PALETTE_GRID_Y - 1;
    // Tested before dividing: division rounds toward zero, so -1 / 9 would count as column 0.
    if (dx < 0 || dy < 0) return -1;
    int col = dx / PALETTE_PITCH, row = dy / PALETTE_PITCH;
    if (col >= PALETTE_COLUMNS || row >= PALETTE_ROWS) return -1;
    // With the grid at x = 7, pixel 16 gives dx = 8, a gap, and pixel 17 starts column 1.
    if (dx % PALETTE_PITCH == 8 || dy % PALETTE_PITCH == 8) return -1; // the gap
    return row * PALETTE_COLUMNS + col;
}

void palette_cell_origin(int code, int& x, int& y) {
    // Code 193 is column 1, row 12, so its cell starts at (17, 115).
    code &= 0xFF;
    x = PALETTE_GRID_X + 1 + code % PALETTE_COLUMNS * PALETTE_PITCH;
    y = PALETTE_GRID_Y + 1 + code / PALETTE_COLUMNS * PALETTE_PITCH;
}

std::string palette_code_text(int code) {
    char text[16];
    std::snprintf(text, sizeof text, "$%02X %d", unsigned(code & 0xFF), code & 0xFF);
    return text;
}

std::vector<std::string> palette_wrap(const std::string& text, std::size_t width) {
    std::vector<std::string> lines;
    std::string line;
    std::size_t at = 0;
    while (at < text.size()) {
        std::size_t end = text.find(' ', at);
        if (end == std::string::npos) end = text.size();
        std::string word = text.substr(at, end - at);
        at = end + 1;
        if (word.empty()) continue;
        if (!line.empty() && line.size() + 1 + word.size() > width) {
            lines.push_back(line);
            line.clear();
        }
        if (!line.empty()) line += ' ';
        line += word;
        // width must be at least 1, or erase would never shorten the line.
        while (line.size() > width) {
            lines.push_back(line.substr(0, width));
            line.erase(0, width);
        }
    }
    if (!line.empty()) lines.push_back(line);
    return lines;
}
