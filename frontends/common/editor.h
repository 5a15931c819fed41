#pragma once
// The editor of the ATASCII screen, for any front end: a click that moves the cursor to a
// cell, a rectangle of cells selected by a drag, a glyph typed by its code, copy, cut, paste,
// fill and flip of the selection, and undo and redo.
//
// Every edit is made by typing into the ATASCII loop the keys it already takes (the cursor
// keys, the keys whose codes give the glyphs, F2 for inverse), so the screen, the capture and
// the screen file hold exactly what the program makes of those keys. The editor reads the
// screen as a person would, from its pixels (glyph_reader.h), never the program's state.
//
// How the front end drives it: attach() once the PC is there (every key the program takes is
// then an undo step); an action is queued (click, pick, copy...); at every turn of the front
// end (its poll) it calls turn(), which reads the screen where the action needs it and puts
// the action's keys into the keyboard buffer while there is room, leaving one place for a key
// typed by hand. busy() is true until the program has taken the last of them; keys typed by
// hand meanwhile are best held back until then (they would land among the action's keys).
// An action fails (take_error) when the screen changes under it in a way its keys do not
// explain: a dump playing, the loop left.
#include "frontends/common/pc_keys.h"
#include "pc/pc.h"
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

// The text rows of the Atari screen that the editor works on (row 24 is the status line).
constexpr int EDITOR_COLUMNS = 40;
constexpr int EDITOR_ROWS = 24;

// A rectangle of cells, both corners included; normalised so col0 <= col1, row0 <= row1.
struct EditorRect {
    int col0 = 0, row0 = 0, col1 = 0, row1 = 0;
    int width() const { return col1 - col0 + 1; }
    int height() const { return row1 - row0 + 1; }
};
// The rectangle between two cells given in any order, kept inside the text rows.
EditorRect editor_rect(int col_a, int row_a, int col_b, int row_b);

// What the palette shows of a glyph: its code and the keys that type it.
struct GlyphName {
    uint8_t code = 0;
    // False for the codes that the screen takes as controls (cursor moves, clear, backspace,
    // tab, end of line, the line and tab codes, bell, delete and insert character): no key
    // draws them.
    bool typeable = false;
    // The keys that type it with inverse off: one key, or F2, a key, F2 for an inverse glyph
    // that has no key of its own.
    std::vector<PcKey> keys;
    std::string keys_text; // "Shift-A", "Ctrl-Q", "Alt+keypad 193", "F2 Ctrl-P F2"
    std::string text;      // "0x41 65 A: Shift-A", "0x1C 28 (a control code: not typeable)"
};
GlyphName editor_glyph_name(uint8_t code);

// The loop's cursor keys from one cell to another, each direction the shorter way round
// (rows wrap over 0..23, columns over 0..39; from the status row 24, where the cursor waits
// after the last cell, up is row 23 and down row 0). Rows first.
std::vector<PcKey> editor_cursor_keys(int from_col, int from_row, int to_col, int to_row);
// The keys that type a glyph with the inverse toggle on or off, leaving it as it was; none
// for a code no key draws.
std::vector<PcKey> editor_glyph_keys(uint8_t code, bool inverse_on);

// The horizontal mirror of a glyph code (bit 7 kept): the code whose glyph is its mirror
// image, or the code itself when it has none or is its own.
uint8_t editor_mirror(uint8_t code);
// The pairs of the mirror table (codes below 128), each pair once.
struct MirrorPair {
    uint8_t a, b;
};
const std::vector<MirrorPair>& editor_mirror_pairs();

// The saved states of the machine before each step (a key the program took, or a whole
// editor action), and the states undone, for redo. It needs the program's MachineState
// (registered by the program's entry in Pc::machine_state); without one it keeps nothing.
class UndoHistory final : public KeyWatch {
  public:
    static constexpr std::size_t DEFAULT_STEPS = 1024;
    explicit UndoHistory(std::size_t steps = DEFAULT_STEPS) : capacity_(steps) {}
    void before_take(Pc& pc, uint8_t ch, uint8_t scan) override;
    // Keys taken from begin_group to end_group make one step.
    void begin_group() { group_ = 1; }
    // Keys taken until end_group make no step (they change nothing but the capture).
    void begin_quiet_group() { group_ = 3; }
    void end_group() { group_ = 0; }
    // Step back (forth) n steps; how many were made. Only where the program's state can be
    // put back (the ATASCII loop waiting for a key).
    int undo(Pc& pc, int n);
    int redo(Pc& pc, int n);
    std::size_t undo_steps() const { return undo_.size(); }
    std::size_t redo_steps() const { return redo_.size(); }
    std::size_t capacity() const { return capacity_; }
    // Bytes the saved states hold.
    std::size_t bytes() const;

  private:
    using State = std::vector<uint8_t>;
    State take_state(const Pc& pc);
    std::size_t capacity_;
    std::deque<State> undo_, redo_;
    std::vector<State> spare_; // buffers of dropped states, used again
    int group_ = 0;            // 1: the next key starts a group; 2: inside one; 3: a quiet one
};

class Editor {
  public:
    Editor();
    ~Editor();
    Editor(const Editor&) = delete;
    Editor& operator=(const Editor&) = delete;

    // Hook the undo history to the PC's keys (every key the program takes is a step); detach
    // before the PC goes.
    void attach(Pc& pc);
    void detach(Pc& pc);
    UndoHistory& history() { return history_; }

    // Whether the screen is the Atari screen the editor works on (CGA mode 4).
    static bool on_atascii_screen(const Pc& pc);

    // Actions. Each is queued and carried out at the front end's turns; false with a message
    // when it is refused at once (another action is running, a cell off the text rows, an
    // empty clipboard, a code no key draws).
    bool click(int col, int row, std::string& error); // the cursor to the cell
    bool select(int col_a, int row_a, int col_b, int row_b, std::string& error); // a drag
    bool pick(uint8_t code, std::string& error); // type the glyph at the cursor
    bool copy(std::string& error);               // the selection into the clipboard
    bool cut(std::string& error);                // copy, then blanks
    bool paste(std::string& error);              // the clipboard at the cursor
    bool fill(uint8_t code, std::string& error); // the selection with one glyph
    bool flip(std::string& error);               // the selection mirrored left to right
    // Undo and redo at once; the steps made, or -1 with a message. Call them at the front
    // end's poll or wait_key (the program is between two keys there), never from its delay, and
    // not while an action runs. The screen changes: a front end that keeps a picture redraws
    // it (the adapter's generation grows).
    int undo(Pc& pc, int n, std::string& error);
    int redo(Pc& pc, int n, std::string& error);

    // The front end's turn: go on with the action, putting its keys into the buffer.
    void turn(Pc& pc);
    // An action is queued or its keys are not all taken yet.
    bool busy() const;
    // The message of an action that failed while it ran (empty when none); taken once.
    std::string take_error();

    bool has_selection() const { return has_selection_; }
    EditorRect selection() const { return selection_; }
    void clear_selection() { has_selection_ = false; }
    // The clipboard: width x height codes, row by row.
    int clip_width() const { return clip_width_; }
    int clip_height() const { return clip_height_; }
    const std::vector<uint8_t>& clipboard() const { return clip_; }
    // The cursor's cell as the editor last found it (-1 before it has looked).
    int cursor_col() const { return cur_col_; }
    int cursor_row() const { return cur_row_; }

  private:
    struct Step;
    void start(std::function<void(Editor&, const Pc&)> first);
    void finish();
    void fail(const std::string& message);
    void then(std::function<void(Editor&, const Pc&)> next);
    void key(PcKey k);
    void locate(std::function<void(Editor&, const Pc&)> next);
    void move_to(int col, int row);
    void wrap_up(int col, int row);
    void type_cells(std::vector<std::pair<int, int>> cells, std::vector<uint8_t> codes,
                    std::size_t index, std::function<void(Editor&, const Pc&)> done);
    void type_glyph(uint8_t code, int col, int row, std::function<void(Editor&, const Pc&)> done,
                    bool retry);
    bool read_cells(const Pc& pc, const EditorRect& r, std::vector<uint8_t>& out);
    // The selection's cells into the clipboard; false when they could not be read.
    bool take_clip(const Pc& pc);

    UndoHistory history_;
    Pc* attached_ = nullptr;
    std::deque<std::unique_ptr<Step>> steps_;
    // The steps an action queues while one of its steps runs go before those already queued.
    std::vector<std::unique_ptr<Step>>* inserting_ = nullptr;
    bool running_ = false;
    std::string error_;
    bool has_selection_ = false;
    EditorRect selection_;
    std::vector<uint8_t> clip_;
    int clip_width_ = 0, clip_height_ = 0;
    int cur_col_ = -1, cur_row_ = -1;
    int start_col_ = -1, start_row_ = -1; // where the action found the cursor
    bool cursor_was_on_ = true;           // the block cursor's setting before the action
    // The inverse toggle as the editor has seen it: -1 unknown, 0 off, 1 on.
    int inverse_ = -1;
    std::vector<uint8_t> frame_; // the adapter's memory when the cursor was looked for
    // The cells with the cursor off, as last read (25 x 40 codes; 0xFFFF none).
    std::vector<uint16_t> cells_;
};
