#pragma once
// Reading back the rows that scrolled off the top (pc/scrollback.h) in the window and the
// terminal: how far back the view is and how the keys move it, and which row each row of the
// view shows: the history's rows above the top rows of the live screen, the live screen moved
// down by as many. The emulated screen never changes: the view is drawn apart from it, each
// history row by the same renderer (and read by the same glyph reader) as when it was shown.
#include "pc/render.h"
#include "pc/scrollback.h"
#include <cstddef>
#include <cstdint>
#include <string>

constexpr int SCROLLBACK_VIEW_ROWS = 25;
// A page: the screen's height less one row, which stays in sight across the move.
constexpr int SCROLLBACK_PAGE_ROWS = SCROLLBACK_VIEW_ROWS - 1;
// One notch of the mouse wheel.
constexpr int SCROLLBACK_WHEEL_ROWS = 3;

class ScrollbackView {
  public:
    // Rows of the history above the live screen's top row; 0 is the live screen.
    std::size_t back() const { return back_; }
    bool live() const { return back_ == 0; }
    // Further back by rows (fewer rows back when negative), between the live screen and the
    // oldest row kept. True when the view moved.
    bool scroll(const Scrollback& history, long rows);
    // Back to the live screen; true when it was not there.
    bool to_live();
    // Keeps up with the history: while the view is back, rows that go on leaving the screen
    // keep it on the rows it shows (as far as the oldest kept); an emptied history returns it
    // to the live screen. True when the view changed.
    bool follow(const Scrollback& history);
    // How far back, "scrollback -120 of 300"; empty on the live screen.
    std::string mark() const;

  private:
    std::size_t back_ = 0;
    std::size_t size_ = 0; // the history's size at the last look
    uint64_t pushed_ = 0;  // and its count of rows pushed
};

// What row r (0..24) of the view back rows up shows: history row `index` (0 the oldest) for
// the rows above the live screen, else the live screen's row live_row.
struct ScrollbackViewRow {
    bool history = false;
    std::size_t index = 0;
    int live_row = 0;
};
ScrollbackViewRow scrollback_view_row(const Scrollback& history, std::size_t back, int r);

// The picture of the view: the live screen's picture moved down, each history row above it
// rendered in its own mode and colours; a row narrower than the widest (320 against 640) is
// widened, as a monitor shows both modes on the same glass.
void render_scrollback_view(const Scrollback& history, std::size_t back, const VideoAdapter& live,
                            BlinkPhase phase, Picture& out, Mode4Colors colors = Mode4Colors::Cga);
