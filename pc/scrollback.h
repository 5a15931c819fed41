#pragma once
// The rows that have scrolled off the top of the screen, kept as the adapter held them: a text
// row as its character and attribute pairs, a graphics row as its 8 scan lines, each with the
// mode and colour select it was shown in, so that a front end draws and reads a row of the
// history with the same renderer and glyph reader as the screen. A ring of a fixed number of
// rows: the oldest give way to the newest. Only the user clears it.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

struct VideoAdapter;

// 2048 rows of at most 640 bytes: 1.3 MiB, taken at the first row that scrolls off.
constexpr std::size_t SCROLLBACK_ROWS = 2048;
// The largest row: 8 scan lines of 80 bytes (a text row of 80 columns takes 160).
constexpr std::size_t SCROLLBACK_ROW_BYTES = 640;

// One row of the history, valid until the next push or clear.
struct ScrollbackRow {
    uint8_t mode = 3;
    uint8_t color_select = 0x30;
    const uint8_t* bytes = nullptr;
    std::size_t size = 0; // 2 * columns for a text row, 640 for a graphics row
};

class Scrollback {
  public:
    explicit Scrollback(std::size_t capacity = SCROLLBACK_ROWS) : capacity_(capacity) {}
    std::size_t size() const { return count_; }
    std::size_t capacity() const { return capacity_; }
    // Rows pushed since the start, a clear included, so a front end can tell that it changed.
    uint64_t pushed() const { return pushed_; }
    // Row i, 0 the oldest kept; i must be below size().
    ScrollbackRow row(std::size_t i) const;
    // Keep row `row` (0..24) of the adapter's shown page as it is now. No allocation after the
    // first push: the ring takes its whole size then.
    void push_screen_row(const VideoAdapter& v, int row);
    void clear();
    // While held, pushes keep nothing: a scroll that deletes a row is no row leaving the screen.
    bool held = false;

  private:
    std::size_t capacity_;
    std::size_t head_ = 0; // slot of the oldest row
    std::size_t count_ = 0;
    uint64_t pushed_ = 0;
    // capacity_ slots of SCROLLBACK_ROW_BYTES, left unset when taken: only the rows pushed are
    // written and read, so the memory of the rows never used is never touched.
    std::unique_ptr<uint8_t[]> bytes_;
    std::vector<uint8_t> modes_, color_selects_;
    std::vector<uint16_t> sizes_;
};

// Holds the history for a scope: the scroll inside it deletes its top row rather than pushing it
// off the screen.
class ScrollbackHold {
  public:
    explicit ScrollbackHold(Scrollback& s) : s_(s), was_(s.held) { s_.held = true; }
    ~ScrollbackHold() { s_.held = was_; }
    ScrollbackHold(const ScrollbackHold&) = delete;
    ScrollbackHold& operator=(const ScrollbackHold&) = delete;

  private:
    Scrollback& s_;
    bool was_;
};

// Put a row of the history on row 0 of an adapter, in its mode and colours, with the cursor off
// the screen; the adapter's other rows are left as they were. The adapter then renders
// (pc/render.h) and reads (the glyph reader) as the screen did when the row was on it.
void scrollback_show_row(const ScrollbackRow& row, VideoAdapter& out);
