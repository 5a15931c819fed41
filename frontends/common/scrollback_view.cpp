/*
 * Keeps the position of a view into the rows that left the screen and composes the picture for it.
 * scroll() calls follow() first, which moves the position by the rows pushed since the last look,
 * so the step asked for starts from a current position. scrollback_view_row() is the one mapping
 * from a row of the view to its source; render_scrollback_view() uses it both to render the
 * history rows and to place them. The rendering takes the position as an argument and changes no
 * ScrollbackView state.
 */
#include "frontends/common/scrollback_view.h"
#include <algorithm>

bool ScrollbackView::scroll(const Scrollback& history, long rows) {
    follow(history);
    std::size_t was = back_;
    // Both directions clamp before storing: with back_ at 2, rows of -3 takes off only 2, as back_
    // is unsigned and would wrap below zero.
    if (rows < 0)
        back_ -= std::min(back_, std::size_t(-rows));
    else
        back_ = std::min(history.size(), back_ + std::size_t(rows));
    return back_ != was;
}

bool ScrollbackView::to_live() {
    bool was = back_ != 0;
    back_ = 0;
    return was;
}

bool ScrollbackView::follow(const Scrollback& history) {
    if (history.pushed() == pushed_ && history.size() == size_) return false;
    uint64_t pushed = history.pushed() - pushed_;
    // Without a clear the history holds at least its rows before and those pushed since, up to
    // its bound; fewer means it was emptied in between.
    uint64_t kept = std::min<uint64_t>(uint64_t(size_) + pushed, history.capacity());
    // With a capacity of 300, 290 rows seen before and 20 pushed since, kept is 300; a size of 5
    // then means the history was emptied.
    bool cleared = history.size() < kept;
    std::size_t was = back_;
    pushed_ = history.pushed();
    size_ = history.size();
    // A view on the live screen stays there; one 40 rows back goes to 60 after 20 pushes, which
    // keeps the same rows in sight.
    if (cleared || size_ == 0)
        back_ = 0;
    else if (back_ > 0)
        back_ = std::size_t(std::min<uint64_t>(back_ + pushed, size_));
    return back_ != was;
}

std::string ScrollbackView::mark() const {
    if (back_ == 0) return "";
    return "scrollback -" + std::to_string(back_) + " of " + std::to_string(size_);
}

ScrollbackViewRow scrollback_view_row(const Scrollback& history, std::size_t back, int r) {
    back = std::min(back, history.size());
    ScrollbackViewRow row;
    // With 300 rows and back at 10, view row 0 is index 290, row 9 is 299, and row 10 is live row
    // 0.
    if (std::size_t(r) < back) {
        row.history = true;
        row.index = history.size() - back + std::size_t(r);
    } else {
        row.live_row = r - int(back);
    }
    return row;
}

namespace {
// Lines first..first + 7 of from into lines at.. of out, each pixel repeated out.width /
// from.width times.
void copy_row(const Picture& from, int first, Picture& out, int at) {
    if (from.width <= 0) return;
    // A 320 wide row in a 640 wide picture gives repeat 2. Where the widths don't divide evenly,
    // the clamp to the last source pixel below keeps the read inside the row.
    int repeat = std::max(1, out.width / from.width);
    for (int line = 0; line < 8; ++line) {
        int y = first + line, to_y = at + line;
        if (y >= from.height || to_y >= out.height) return;
        const uint32_t* src = &from.pixels[std::size_t(y) * std::size_t(from.width)];
        uint32_t* dst = &out.pixels[std::size_t(to_y) * std::size_t(out.width)];
        for (int x = 0; x < out.width; ++x) dst[x] = src[std::min(x / repeat, from.width - 1)];
    }
}
} // namespace

void render_scrollback_view(const Scrollback& history, std::size_t back, const VideoAdapter& live,
                            BlinkPhase phase, Picture& out, Mode4Colors colors) {
    Picture screen;
    render_adapter(live, phase, screen, colors);
    back = std::min(back, history.size());
    if (back == 0) {
        out = std::move(screen);
        return;
    }
    // Each history row in view, rendered on row 0 of an adapter of its own.
    std::size_t shown = std::min<std::size_t>(back, SCROLLBACK_VIEW_ROWS);
    std::vector<Picture> rows(shown);
    VideoAdapter scratch;
    int width = screen.width;
    for (std::size_t r = 0; r < shown; ++r) {
        ScrollbackViewRow v = scrollback_view_row(history, back, int(r));
        scrollback_show_row(history.row(v.index), scratch);
        render_adapter(scratch, phase, rows[r], colors);
        width = std::max(width, rows[r].width);
    }
    out.width = width;
    out.height = SCROLLBACK_VIEW_ROWS * 8;
    // Pixels that no copied line reaches stay 0.
    out.pixels.assign(std::size_t(out.width) * std::size_t(out.height), 0);
    for (int r = 0; r < SCROLLBACK_VIEW_ROWS; ++r) {
        ScrollbackViewRow v = scrollback_view_row(history, back, r);
        // A history row has r below back, and r is below SCROLLBACK_VIEW_ROWS, so it is below
        // shown and rows[r] exists.
        if (v.history)
            copy_row(rows[std::size_t(r)], 0, out, r * 8);
        else
            copy_row(screen, v.live_row * 8, out, r * 8);
    }
}
