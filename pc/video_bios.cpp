#include "pc/video_bios.h"
#include "fonts/fonts.h"
#include <algorithm>
#include <cstring>

bool mode_is_text(uint8_t mode) {
    return mode <= 3 || mode == 7;
}
int mode_columns(uint8_t mode) {
    return (mode <= 1 || mode == 4 || mode == 5) ? 40 : 80;
}
std::size_t mode_page_size(uint8_t mode) {
    return mode_columns(mode) == 40 ? 0x800 : 0x1000;
}

namespace {

constexpr int ROWS = 25;

void touch(Pc& pc) {
    ++pc.video.generation;
}

uint8_t* text_cell(Pc& pc, uint8_t page, int row, int col) {
    std::size_t off = page * mode_page_size(pc.video.mode) +
                      std::size_t(row * mode_columns(pc.video.mode) + col) * 2;
    return &pc.video.memory[off % VIDEO_MEMORY_SIZE];
}

// Mode 4 and 5: scan line s of 80 bytes, even lines in the first bank, odd in the second.
uint8_t* scan_line(Pc& pc, int s) {
    return &pc.video.memory[cga_scan_line(s)];
}
bool mode_is_hires(uint8_t mode) {
    return mode == 6;
}
int bytes_per_cell(uint8_t mode) {
    return mode_is_hires(mode) ? 1 : 2;
}
int graphics_columns(uint8_t mode) {
    return mode_is_hires(mode) ? 80 : 40;
}

// Clamp a window to the screen so that no scroll writes outside the page.
struct Window {
    int top, left, bottom, right;
    bool empty() const { return top > bottom || left > right; }
};
Window clamp(Pc& pc, uint8_t top, uint8_t left, uint8_t bottom, uint8_t right) {
    int cols =
        mode_is_text(pc.video.mode) ? mode_columns(pc.video.mode) : graphics_columns(pc.video.mode);
    return {top, left, std::min<int>(bottom, ROWS - 1), std::min<int>(right, cols - 1)};
}

void text_row_copy(Pc& pc, int to, int from, const Window& w) {
    uint8_t page = pc.video.active_page;
    std::memmove(text_cell(pc, page, to, w.left), text_cell(pc, page, from, w.left),
                 std::size_t(w.right - w.left + 1) * 2);
}
void text_row_fill(Pc& pc, int row, const Window& w, uint8_t attr) {
    // The cells of one row of the window follow each other inside one page.
    // Stored four cells at a time: the pattern of a blank in the attribute, in memory order.
    uint8_t* cell = text_cell(pc, pc.video.active_page, row, w.left);
    const uint8_t blank[2] = {' ', attr};
    uint16_t pair;
    std::memcpy(&pair, blank, 2);
    const uint64_t four = pair * 0x0001000100010001ull;
    int cells = w.right - w.left + 1;
    for (; cells >= 4; cells -= 4, cell += 8) std::memcpy(cell, &four, 8);
    for (; cells > 0; --cells, cell += 2) std::memcpy(cell, &pair, 2);
}
void graphics_row_copy(Pc& pc, int to, int from, const Window& w) {
    int bpc = bytes_per_cell(pc.video.mode);
    for (int line = 0; line < 8; ++line)
        std::memmove(scan_line(pc, to * 8 + line) + w.left * bpc,
                     scan_line(pc, from * 8 + line) + w.left * bpc,
                     std::size_t(w.right - w.left + 1) * bpc);
}
void graphics_row_fill(Pc& pc, int row, const Window& w, uint8_t fill) {
    int bpc = bytes_per_cell(pc.video.mode);
    uint8_t byte =
        mode_is_hires(pc.video.mode) ? ((fill & 1) ? 0xFF : 0) : uint8_t((fill & 3) * 0x55);
    for (int line = 0; line < 8; ++line)
        std::memset(scan_line(pc, row * 8 + line) + w.left * bpc, byte,
                    std::size_t(w.right - w.left + 1) * bpc);
}

// A window as wide as the screen: its rows follow each other in memory (in each of the two
// banks of a graphics mode), so rows from..from+count-1 move to `to` in one move.
bool full_width(Pc& pc, const Window& w) {
    int cols =
        mode_is_text(pc.video.mode) ? mode_columns(pc.video.mode) : graphics_columns(pc.video.mode);
    return w.left == 0 && w.right == cols - 1;
}
void rows_move(Pc& pc, int to, int from, int count) {
    if (mode_is_text(pc.video.mode)) {
        std::size_t row_bytes = std::size_t(mode_columns(pc.video.mode)) * 2;
        std::memmove(text_cell(pc, pc.video.active_page, to, 0),
                     text_cell(pc, pc.video.active_page, from, 0), count * row_bytes);
        return;
    }
    // 8 scan lines a row, 4 in each bank, 80 bytes each.
    for (int bank = 0; bank < 2; ++bank)
        std::memmove(scan_line(pc, to * 8 + bank), scan_line(pc, from * 8 + bank),
                     std::size_t(count) * 4 * 80);
}

void row_copy(Pc& pc, int to, int from, const Window& w) {
    if (mode_is_text(pc.video.mode))
        text_row_copy(pc, to, from, w);
    else
        graphics_row_copy(pc, to, from, w);
}
void row_fill(Pc& pc, int row, const Window& w, uint8_t fill) {
    if (mode_is_text(pc.video.mode))
        text_row_fill(pc, row, w, fill);
    else
        graphics_row_fill(pc, row, w, fill);
}

// Draw the PC 8x8 glyph of ch at character cell (row, col) in a graphics mode.
void graphics_glyph(Pc& pc, int row, int col, uint8_t ch, uint8_t attr) {
    const uint8_t* glyph = &pc_font_8x8[ch * 8];
    bool hires = mode_is_hires(pc.video.mode);
    uint8_t color = hires ? (attr & 1) : (attr & 3);
    for (int r = 0; r < 8; ++r) {
        uint8_t* line = scan_line(pc, row * 8 + r);
        if (hires) {
            uint8_t bits = color ? glyph[r] : 0;
            line[col] = (attr & 0x80) ? uint8_t(line[col] ^ bits) : bits;
            continue;
        }
        uint16_t bits = 0;
        for (int c = 0; c < 8; ++c)
            if (glyph[r] & (0x80 >> c)) bits |= uint16_t(color << (14 - 2 * c));
        uint8_t hi = uint8_t(bits >> 8), lo = uint8_t(bits);
        if (attr & 0x80) {
            line[col * 2] ^= hi;
            line[col * 2 + 1] ^= lo;
        } else {
            line[col * 2] = hi;
            line[col * 2 + 1] = lo;
        }
    }
}

// Function 09h in a graphics mode: count glyphs from the cursor on, up to the end of the row.
// Kept out of the text path, which carries the VT100 screen's every character.
[[gnu::noinline]] void graphics_chars(Pc& pc, int row, int col, uint8_t ch, uint8_t attr,
                                      uint16_t count) {
    int cols = graphics_columns(pc.video.mode);
    if (row >= ROWS) return;
    for (int c = col; c < cols && c < col + count; ++c) graphics_glyph(pc, row, c, ch, attr);
    touch(pc);
}

} // namespace

void bios_set_mode(Pc& pc, uint8_t mode) {
    VideoAdapter& v = pc.video;
    if (mode > 7) mode = 3;
    v.mode = mode;
    if (mode_is_text(mode)) {
        for (std::size_t i = 0; i < VIDEO_MEMORY_SIZE; i += 2) {
            v.memory[i] = ' ';
            v.memory[i + 1] = 0x07;
        }
    } else {
        std::memset(v.memory, 0, VIDEO_MEMORY_SIZE);
    }
    v.active_page = 0;
    std::memset(v.cursor_row, 0, sizeof v.cursor_row);
    std::memset(v.cursor_col, 0, sizeof v.cursor_col);
    v.color_select = mode == 6 ? 0x3F : 0x30;
    touch(pc);
}

void bios_set_palette(Pc& pc, uint8_t bh, uint8_t bl) {
    uint8_t& cs = pc.video.color_select;
    if (bh == 0)
        cs = uint8_t((cs & 0xE0) | (bl & 0x1F));
    else if (bh == 1)
        cs = uint8_t((cs & ~0x20) | ((bl & 1) << 5));
    touch(pc);
}

void bios_scroll_up(Pc& pc, uint8_t lines, uint8_t top, uint8_t left, uint8_t bottom, uint8_t right,
                    uint8_t fill) {
    Window w = clamp(pc, top, left, bottom, right);
    if (w.empty()) return;
    int height = w.bottom - w.top + 1;
    int n = (lines == 0 || lines > height) ? height : lines;
    // A scroll of the whole width from the top row pushes its top rows off the screen: they go
    // to the history. A blank (as many lines as the window) is a clear, not a scroll.
    if (w.top == 0 && full_width(pc, w) && height > n)
        for (int r = 0; r < n; ++r) pc.scrollback.push_screen_row(pc.video, r);
    if (full_width(pc, w) && height > n)
        rows_move(pc, w.top, w.top + n, height - n);
    else
        for (int r = w.top; r + n <= w.bottom; ++r) row_copy(pc, r, r + n, w);
    for (int r = w.bottom - n + 1; r <= w.bottom; ++r) row_fill(pc, r, w, fill);
    touch(pc);
}

void bios_scroll_down(Pc& pc, uint8_t lines, uint8_t top, uint8_t left, uint8_t bottom,
                      uint8_t right, uint8_t fill) {
    Window w = clamp(pc, top, left, bottom, right);
    if (w.empty()) return;
    int height = w.bottom - w.top + 1;
    int n = (lines == 0 || lines > height) ? height : lines;
    if (full_width(pc, w) && height > n)
        rows_move(pc, w.top + n, w.top, height - n);
    else
        for (int r = w.bottom; r - n >= w.top; --r) row_copy(pc, r, r - n, w);
    for (int r = w.top; r < w.top + n; ++r) row_fill(pc, r, w, fill);
    touch(pc);
}

void bios_write_chars(Pc& pc, uint8_t page, uint8_t ch, uint8_t attr, uint16_t count) {
    VideoAdapter& v = pc.video;
    page &= VIDEO_PAGES - 1;
    int row = v.cursor_row[page], col = v.cursor_col[page];
    if (!mode_is_text(v.mode)) {
        graphics_chars(pc, row, col, ch, attr, count);
        return;
    }
    std::size_t page_size = mode_page_size(v.mode);
    if (page * page_size >= VIDEO_MEMORY_SIZE) return; // a page the mode does not have
    int cols = mode_columns(v.mode);
    // The cells follow each other in memory; stop at the end of the page.
    int first = row * cols + col;
    int last = std::min<int>(first + count, int(page_size / 2));
    uint8_t* cell = first < last ? text_cell(pc, page, row, col) : nullptr;
    for (int i = first; i < last; ++i, cell += 2) {
        cell[0] = ch;
        cell[1] = attr;
    }
    touch(pc);
}

void bios_teletype(Pc& pc, uint8_t ch, uint8_t color) {
    VideoAdapter& v = pc.video;
    uint8_t page = v.active_page;
    int row = v.cursor_row[page], col = v.cursor_col[page];
    int cols = mode_is_text(v.mode) ? mode_columns(v.mode) : graphics_columns(v.mode);
    switch (ch) {
    case 7:
        pc_bell(pc);
        return;
    case 8:
        if (col > 0) --col;
        break;
    case 13:
        col = 0;
        break;
    case 10:
        ++row;
        break;
    default:
        if (mode_is_text(v.mode)) {
            if (row < ROWS && col < cols) text_cell(pc, page, row, col)[0] = ch;
        } else if (row < ROWS && col < cols) {
            graphics_glyph(pc, row, col, ch, color);
        }
        if (++col >= cols) {
            col = 0;
            ++row;
        }
    }
    if (row >= ROWS) {
        // The new bottom line takes the attribute of the cell at the cursor, as on the PC.
        uint8_t fill = 0;
        if (mode_is_text(v.mode)) fill = text_cell(pc, page, ROWS - 1, std::min(col, cols - 1))[1];
        bios_scroll_up(pc, 1, 0, 0, ROWS - 1, uint8_t(cols - 1), fill);
        row = ROWS - 1;
    }
    v.cursor_row[page] = uint8_t(row);
    v.cursor_col[page] = uint8_t(col);
    touch(pc);
}

BiosVideoState bios_video_state(Pc& pc) {
    return {pc.video.mode, uint8_t(mode_columns(pc.video.mode)), pc.video.active_page};
}
