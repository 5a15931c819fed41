#include "frontends/tty/screen_painter.h"
#include "fonts/utf8.h"
#include "pc/render.h"
#include <cstring>

namespace {
int channel(uint32_t rgb, int shift) {
    return int((rgb >> shift) & 0xFF);
}

// The nearest colour of the xterm 256-colour set, taken from the 6x6x6 cube and the grey ramp
// (the first 16 are whatever the user's theme makes them).
int nearest_256(uint32_t rgb) {
    static constexpr int LEVELS[6] = {0, 95, 135, 175, 215, 255};
    int best = 16;
    long best_distance = -1;
    auto consider = [&](int index, int r, int g, int b) {
        long dr = r - channel(rgb, 16), dg = g - channel(rgb, 8), db = b - channel(rgb, 0);
        long d = dr * dr + dg * dg + db * db;
        if (best_distance < 0 || d < best_distance) {
            best = index;
            best_distance = d;
        }
    };
    for (int r = 0; r < 6; ++r)
        for (int g = 0; g < 6; ++g)
            for (int b = 0; b < 6; ++b)
                consider(16 + 36 * r + 6 * g + b, LEVELS[r], LEVELS[g], LEVELS[b]);
    for (int i = 0; i < 24; ++i) consider(232 + i, 8 + 10 * i, 8 + 10 * i, 8 + 10 * i);
    return best;
}

std::string color_parameter(ColorDepth depth, int color, bool background) {
    // The Atari's colours are shown exactly where the terminal can, else by the nearest CGA
    // colours: blue, light blue, light blue, light cyan.
    static constexpr int ATARI_AS_CGA[4] = {1, 9, 9, 11};
    VideoAdapter mode4;
    mode4.mode = 4;
    bool atari = color >= TTY_ATARI_COLORS;
    uint32_t rgb =
        atari ? mode4_rgb(mode4, color - TTY_ATARI_COLORS, Mode4Colors::Atari) : cga_rgb(color);
    int cga = atari ? ATARI_AS_CGA[(color - TTY_ATARI_COLORS) & 3] : color;
    switch (depth) {
    case ColorDepth::TrueColor:
        return std::string(background ? "48;2;" : "38;2;") + std::to_string(channel(rgb, 16)) +
               ";" + std::to_string(channel(rgb, 8)) + ";" + std::to_string(channel(rgb, 0));
    case ColorDepth::Xterm256:
        return std::string(background ? "48;5;" : "38;5;") + std::to_string(nearest_256(rgb));
    case ColorDepth::Ansi16:
        break;
    }
    // The CGA numbers its colours blue 1, green 2, red 4; ANSI red 1, green 2, blue 4.
    int ansi = ((cga & 4) ? 1 : 0) | (cga & 2) | ((cga & 1) ? 4 : 0);
    bool bright = cga & 8;
    return std::to_string((background ? (bright ? 100 : 40) : (bright ? 90 : 30)) + ansi);
}

// Two cells look the same: a blank shows only its background.
bool looks_same(const TtyCell& a, const TtyCell& b) {
    if (a.ch != b.ch || a.bg != b.bg) return false;
    return a.ch == U' ' || (a.fg == b.fg && a.blink == b.blink);
}

std::size_t utf8_size(char32_t c) {
    return c < 0x80 ? 1 : c < 0x800 ? 2 : c < 0x10000 ? 3 : 4;
}

std::string csi(int n, char final) {
    std::string s = "\x1b[";
    if (n != 1) s += std::to_string(n);
    s += final;
    return s;
}
} // namespace

ColorDepth color_depth_from(const char* colorterm, const char* term) {
    std::string ct = colorterm ? colorterm : "", t = term ? term : "";
    if (ct.find("truecolor") != std::string::npos || ct.find("24bit") != std::string::npos ||
        t.find("direct") != std::string::npos)
        return ColorDepth::TrueColor;
    if (t.find("256col") != std::string::npos) return ColorDepth::Xterm256;
    return ColorDepth::Ansi16;
}

ScreenPainter::ScreenPainter(ColorDepth depth) {
    for (int c = 0; c < TTY_ATARI_COLORS + 4; ++c) {
        fg_[c] = color_parameter(depth, c, false);
        bg_[c] = color_parameter(depth, c, true);
    }
}

void ScreenPainter::move_to(int row, int col, std::string& out) {
    if (row == row_ && col == col_) return;
    std::string best = "\x1b[";
    if (row > 0 || col > 0) best += std::to_string(row + 1);
    if (col > 0) {
        best += ';';
        best += std::to_string(col + 1);
    }
    best += 'H';
    if (row_ >= 0 && col_ >= 0 && row >= row_ && row - row_ <= 2) {
        // Down by line feeds (raw output: the column stays), then along the row.
        std::string rel(std::size_t(row - row_), '\n');
        if (col > col_) {
            std::string forward = csi(col - col_, 'C');
            // Writing the cells in between again can be shorter, when they take no colour
            // change and the terminal already shows them.
            std::string again;
            bool fits = row == row_;
            for (int c = col_; fits && c < col; ++c) {
                const TtyCell& s = shadow_.at(row, c);
                fits = s.bg == bg_now_ &&
                       (s.ch == U' ' || (s.fg == fg_now_ && s.blink == blink_now_)) &&
                       s.ch < 0x10000 && again.size() + utf8_size(s.ch) < forward.size();
                if (fits) append_utf8(s.ch, again);
            }
            rel += fits ? again : forward;
        } else if (col < col_) {
            std::string back = csi(col_ - col, 'D');
            std::string home = "\r";
            if (col > 0) home += csi(col, 'C');
            rel += back.size() <= home.size() ? back : home;
        }
        if (rel.size() < best.size()) best = rel;
    }
    out += best;
    row_ = row;
    col_ = col;
}

void ScreenPainter::set_colors(const TtyCell& cell, std::string& out) {
    bool blank = cell.ch == U' ';
    std::string sgr;
    auto add = [&](const std::string& p) {
        if (!sgr.empty()) sgr += ';';
        sgr += p;
    };
    if (!blank && cell.blink != blink_now_) {
        add(cell.blink ? "5" : "25");
        blink_now_ = cell.blink;
    }
    if (!blank && cell.fg != fg_now_) {
        add(fg_[cell.fg]);
        fg_now_ = cell.fg;
    }
    if (cell.bg != bg_now_) {
        add(bg_[cell.bg]);
        bg_now_ = cell.bg;
    }
    if (!sgr.empty()) out += "\x1b[" + sgr + "m";
}

void ScreenPainter::put(const TtyCell& cell, int row, int col, std::string& out) {
    move_to(row, col, out);
    set_colors(cell, out);
    append_utf8(cell.ch, out);
    shadow_.at(row, col) = cell;
    ++col_;
    // At the right edge the terminal waits to wrap, and a character outside the basic plane may
    // be taken as wide: in both cases the next move is made absolute.
    if (col_ >= TTY_COLUMNS || cell.ch >= 0x10000) row_ = col_ = -1;
}

void ScreenPainter::paint(const TtyPicture& picture, std::string& out) {
    if (!valid_) {
        out += "\x1b[0m\x1b[H\x1b[2J";
        row_ = col_ = 0;
        fg_now_ = bg_now_ = -1;
        blink_now_ = false;
        cursor_shown_ = -1;
        for (TtyCell& c : shadow_.cells) c.ch = 0; // matches no cell: all are written
        valid_ = true;
        if (!hint_.empty()) {
            out += "\x1b[" + std::to_string(TTY_ROWS + 1) + ";1H" + hint_;
            row_ = col_ = -1;
        }
    }
    for (int row = 0; row < rows_; ++row)
        for (int col = 0; col < TTY_COLUMNS; ++col) {
            const TtyCell& want = picture.cells[std::size_t(row * TTY_COLUMNS + col)];
            if (!looks_same(want, shadow_.at(row, col))) put(want, row, col, out);
        }
    if (picture.cursor_visible && picture.cursor_row < rows_) {
        move_to(picture.cursor_row, picture.cursor_col, out);
        if (cursor_shown_ != 1) out += "\x1b[?25h";
        cursor_shown_ = 1;
    } else {
        if (cursor_shown_ != 0) out += "\x1b[?25l";
        cursor_shown_ = 0;
    }
}
