/*
 * Copies rows out of video memory into a ring of fixed-size slots and later puts them back on an
 * adapter for drawing. A push fills one slot across four parallel arrays, row() turns an age into
 * a slot and lends a pointer into the ring, and scrollback_show_row copies those bytes to the top
 * row.
 */
#include "pc/scrollback.h"
#include "pc/adapter.h"
#include <algorithm>
#include <cstring>

namespace {
constexpr int SCREEN_ROWS = 25;
constexpr int ROW_SCAN_LINES = 8;
} // namespace

ScrollbackRow Scrollback::row(std::size_t i) const {
    ScrollbackRow r;
    if (i >= count_) return r;
    // With capacity 4 and head_ 3, row 2 is in slot (3 + 2) % 4 = 1.
    std::size_t slot = (head_ + i) % capacity_;
    r.mode = modes_[slot];
    r.color_select = color_selects_[slot];
    r.bytes = &bytes_[slot * SCROLLBACK_ROW_BYTES];
    r.size = sizes_[slot];
    return r;
}

void Scrollback::push_screen_row(const VideoAdapter& v, int row) {
    if (held || capacity_ == 0 || row < 0 || row >= SCREEN_ROWS) return;
    if (!bytes_) {
        bytes_.reset(new uint8_t[capacity_ * SCROLLBACK_ROW_BYTES]);
        modes_.resize(capacity_);
        color_selects_.resize(capacity_);
        sizes_.resize(capacity_);
    }
    std::size_t slot;
    if (count_ < capacity_) {
        slot = (head_ + count_) % capacity_;
        ++count_;
    } else {
        // When full, the oldest slot is overwritten and head_ moves on, so count_ stays at
        // capacity_.
        slot = head_; // the oldest gives way
        head_ = (head_ + 1) % capacity_;
    }
    ++pushed_;
    uint8_t* to = &bytes_[slot * SCROLLBACK_ROW_BYTES];
    modes_[slot] = v.mode;
    color_selects_[slot] = v.color_select;
    if (mode_is_text(v.mode)) {
        std::size_t row_bytes = std::size_t(mode_columns(v.mode)) * 2;
        // Row 24 of an 80-column page 0 starts at 24 * 160 = 3840.
        std::size_t offset = v.active_page * mode_page_size(v.mode) + std::size_t(row) * row_bytes;
        if (offset + row_bytes <= VIDEO_MEMORY_SIZE)
            std::memcpy(to, v.memory + offset, row_bytes);
        else // a page past the memory wraps, as the adapter's addressing does
            for (std::size_t i = 0; i < row_bytes; ++i)
                to[i] = v.memory[(offset + i) % VIDEO_MEMORY_SIZE];
        // A narrower row leaves an earlier row's bytes behind it in the slot; the size keeps
        // readers off them.
        sizes_[slot] = uint16_t(row_bytes);
        return;
    }
    for (int line = 0; line < ROW_SCAN_LINES; ++line)
        std::memcpy(to + line * CGA_LINE_BYTES, v.memory + cga_scan_line(row * 8 + line),
                    CGA_LINE_BYTES);
    sizes_[slot] = uint16_t(SCROLLBACK_ROW_BYTES);
}

void Scrollback::clear() {
    head_ = 0;
    count_ = 0;
    // Counted like a push, so a front end comparing pushed() notices the clear.
    ++pushed_;
}

void scrollback_show_row(const ScrollbackRow& row, VideoAdapter& out) {
    out.mode = row.mode;
    out.color_select = row.color_select;
    out.active_page = 0;
    out.cursor_row[0] = SCREEN_ROWS; // below the last row: not drawn
    out.cursor_col[0] = 0;
    ++out.generation;
    // An out-of-range row has no bytes: the mode and cursor are set, but video memory keeps its
    // contents.
    if (!row.bytes) return;
    if (mode_is_text(row.mode)) {
        std::memcpy(out.memory, row.bytes, std::min(row.size, VIDEO_MEMORY_SIZE));
        return;
    }
    for (int line = 0; line < ROW_SCAN_LINES; ++line)
        std::memcpy(out.memory + cga_scan_line(line), row.bytes + line * CGA_LINE_BYTES,
                    CGA_LINE_BYTES);
}
