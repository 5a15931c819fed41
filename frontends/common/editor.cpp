#include "frontends/common/editor.h"
#include "fonts/fonts.h"
#include "frontends/common/glyph_reader.h"
#include "pc/keyboard_bios.h"
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <utility>

namespace {
constexpr int SCREEN_ROWS = 25; // the text rows and the status line
constexpr uint8_t BLANK = 0x20;
constexpr uint16_t NO_CELL = 0xFFFF;

// The codes that the Atari screen acts on instead of drawing them.
bool control_code(uint8_t c) {
    return (c >= 0x1C && c <= 0x1F) || (c >= 0x7D && c <= 0x7F) || (c >= 0x9B && c <= 0x9F) ||
           c >= 0xFD;
}

// The ATASCII code a key code gives with inverse off: the screen's translation from the PC's
// ASCII differs from the identity at these codes only.
uint8_t atascii_of_key(uint8_t k) {
    switch (k) {
    case 0x07:
        return 0xFD;
    case 0x08:
        return 0x7E;
    case 0x09:
        return 0x7F;
    case 0x0D:
        return 0x9B;
    case 0x7E:
        return 0x08;
    case 0x7F:
        return 0x09;
    case 0x9B:
        return 0x0D;
    case 0xF0:
        return 0x1C;
    case 0xF1:
        return 0x1D;
    case 0xF2:
        return 0x1F;
    case 0xF3:
        return 0x1E;
    case 0xFD:
        return 0x07;
    default:
        return k;
    }
}
// With inverse on, bit 7 is added except to the four cursor codes.
uint8_t atascii_of_key_inverse(uint8_t k) {
    uint8_t c = atascii_of_key(k);
    return c >= 0x1C && c <= 0x1F ? c : uint8_t(c | 0x80);
}

// Key codes that the loop takes as commands (F2..F10, Alt-F4..Alt-F6): a character byte with
// one of these values acts as that command.
bool command_key_code(unsigned k) {
    return (k >= 211 && k <= 219) || (k >= 223 && k <= 225);
}

// The key that gives a key code, and its name.
struct NamedKey {
    PcKey key;
    std::string name;
};
NamedKey key_of_code(uint8_t k) {
    auto named = [](const char* name) { return *pc_key_from_name(name); };
    if (k == 0) return {named("Alt-2"), "Alt-2"};
    if (k >= 1 && k <= 26) {
        std::string name = std::string("Ctrl-") + char('A' + k - 1);
        return {named(name.c_str()), name};
    }
    if (k == 27) return {named("Esc"), "Esc"};
    if (k == 32) return {named("Space"), "Space"};
    if (k > 32 && k < 127) {
        std::string name(1, char(k));
        if (k >= 'A' && k <= 'Z') name = "Shift-" + name;
        return {*pc_char_key(char(k)), name};
    }
    // The Alt-letters whose key codes the translation turns into glyphs.
    if (k == 127) return {named("Alt-I"), "Alt-I"};
    if (k == 155) return {named("Alt-M"), "Alt-M"};
    if (k == 253) return {named("Alt-G"), "Alt-G"};
    return {PcKey{k, 0}, "Alt+keypad " + std::to_string(k)};
}

// How a code is typed: a key that gives it whatever the inverse toggle (codes with bit 7 that
// have a key of their own), one that needs inverse off, or one that needs it on.
struct GlyphPlan {
    enum Need { None, Any, Off, On } need = None;
    uint8_t key_code = 0;
};
GlyphPlan plan_of(uint8_t code) {
    if (control_code(code)) return {};
    // Keys in order of preference: the printable characters, Ctrl with a letter, Esc and the
    // rest, the Alt and keypad codes last.
    static const std::vector<uint8_t> order = [] {
        std::vector<uint8_t> v;
        for (int k = 32; k < 127; ++k) v.push_back(uint8_t(k));
        for (int k = 1; k < 32; ++k) v.push_back(uint8_t(k));
        v.push_back(0);
        for (int k = 127; k < 256; ++k) v.push_back(uint8_t(k));
        return v;
    }();
    for (uint8_t k : order)
        if (!command_key_code(k) && atascii_of_key(k) == code)
            return {code >= 0x80 ? GlyphPlan::Any : GlyphPlan::Off, k};
    for (uint8_t k : order)
        if (!command_key_code(k) && atascii_of_key(k) < 0x80 && atascii_of_key_inverse(k) == code)
            return {GlyphPlan::On, k};
    return {};
}
const GlyphPlan& cached_plan(uint8_t code) {
    static const auto plans = [] {
        std::vector<GlyphPlan> v(256);
        for (int c = 0; c < 256; ++c) v[std::size_t(c)] = plan_of(uint8_t(c));
        return v;
    }();
    return plans[code];
}

PcKey named_key(PcNamedKey k) {
    return *pc_named_key(k, MOD_NONE);
}

// The mirror table: pairs of glyphs whose 8x8 shapes are each other's left-to-right mirror
// (the glyphs that are their own mirror, and those with none, stay as they are).
const std::vector<MirrorPair> MIRROR_PAIRS = {
    {0x01, 0x04}, // the T-joins to the right and to the left
    {0x02, 0x16}, // the right and the left quarter bars
    {0x03, 0x1A}, // the lower right and lower left corners
    {0x05, 0x11}, // the upper right and upper left corners
    {0x06, 0x07}, // the two diagonals
    {0x08, 0x0A}, // the lower right and lower left triangles
    {0x09, 0x0F}, // the lower right and lower left quarter blocks
    {0x0B, 0x0C}, // the upper right and upper left quarter blocks
    {0x1E, 0x1F}, // the left and right arrows
    {0x28, 0x29}, // ( )
    {0x3C, 0x3E}, // < >
    {0x5B, 0x5D}, // [ ]
    {0x62, 0x64}, // b d
    {0x70, 0x71}, // p q
    {0x7E, 0x7F}, // the left and right triangles
};

// The cell's pixels as a 64-bit picture of its colour-3 pixels, top row first.
uint64_t cell_look(const uint8_t* memory, int row, int col) {
    uint64_t v = 0;
    for (int y = 0; y < 8; ++y) {
        const uint8_t* line = memory + cga_scan_line(row * 8 + y) + col * 2;
        uint8_t bits = 0;
        for (int x = 0; x < 8; ++x)
            if (((line[x / 4] >> (6 - 2 * (x % 4))) & 3) == 3) bits |= uint8_t(0x80 >> x);
        v = (v << 8) | bits;
    }
    return v;
}
// How the screen draws a code: its glyph in colour 3 on 0, or 0 on 3 with bit 7.
uint64_t code_look(uint8_t code) {
    uint64_t v = 0;
    for (int y = 0; y < 8; ++y) v = (v << 8) | atari_font[(code & 0x7F) * 8 + y];
    return code & 0x80 ? ~v : v;
}
bool cells_differ(const uint8_t* a, const uint8_t* b, int row, int col) {
    for (int y = 0; y < 8; ++y) {
        std::size_t at = cga_scan_line(row * 8 + y) + std::size_t(col) * 2;
        if (a[at] != b[at] || a[at + 1] != b[at + 1]) return true;
    }
    return false;
}

// The loop's cursor keys: rows wrap over the text rows 0..23 (from the status row 24 up is 23,
// down is 0), columns over 0..39.
int row_up(int r) {
    return r <= 0 ? EDITOR_ROWS - 1 : r - 1;
}
int row_down(int r) {
    return r >= EDITOR_ROWS - 1 ? 0 : r + 1;
}
int col_left(int c) {
    return c <= 0 ? EDITOR_COLUMNS - 1 : c - 1;
}
int col_right(int c) {
    return c >= EDITOR_COLUMNS - 1 ? 0 : c + 1;
}

std::string cell_name(int col, int row) {
    return "(" + std::to_string(col) + "," + std::to_string(row) + ")";
}
std::string hex(uint8_t code) {
    char b[8];
    std::snprintf(b, sizeof b, "0x%02X", code);
    return b;
}
bool in_text_rows(int col, int row) {
    return col >= 0 && col < EDITOR_COLUMNS && row >= 0 && row < EDITOR_ROWS;
}
} // namespace

EditorRect editor_rect(int col_a, int row_a, int col_b, int row_b) {
    auto clamp = [](int v, int hi) { return v < 0 ? 0 : v > hi ? hi : v; };
    col_a = clamp(col_a, EDITOR_COLUMNS - 1);
    col_b = clamp(col_b, EDITOR_COLUMNS - 1);
    row_a = clamp(row_a, EDITOR_ROWS - 1);
    row_b = clamp(row_b, EDITOR_ROWS - 1);
    return {std::min(col_a, col_b), std::min(row_a, row_b), std::max(col_a, col_b),
            std::max(row_a, row_b)};
}

GlyphName editor_glyph_name(uint8_t code) {
    GlyphName n;
    n.code = code;
    const GlyphPlan& p = cached_plan(code);
    std::string number = hex(code) + " " + std::to_string(code);
    if (p.need == GlyphPlan::None) {
        n.text = number + " (a control code: not typeable)";
        return n;
    }
    n.typeable = true;
    NamedKey k = key_of_code(p.key_code);
    if (p.need == GlyphPlan::On) {
        PcKey f2 = named_key(PcNamedKey::F2);
        n.keys = {f2, k.key, f2};
        n.keys_text = "F2 " + k.name + " F2";
    } else {
        n.keys = {k.key};
        n.keys_text = k.name;
    }
    char32_t u = atascii_unicode[code & 0x7F];
    std::string shown;
    if (u >= 0x21 && u < 0x7F) shown = std::string(" ") + char(u);
    n.text = number + shown + (code & 0x80 ? " inverse" : "") + ": " + n.keys_text;
    return n;
}

uint8_t editor_mirror(uint8_t code) {
    uint8_t low = code & 0x7F;
    for (const MirrorPair& p : MIRROR_PAIRS) {
        if (p.a == low) return uint8_t((code & 0x80) | p.b);
        if (p.b == low) return uint8_t((code & 0x80) | p.a);
    }
    return code;
}
const std::vector<MirrorPair>& editor_mirror_pairs() {
    return MIRROR_PAIRS;
}

std::vector<PcKey> editor_cursor_keys(int from_col, int from_row, int to_col, int to_row) {
    auto clamp = [](int v, int hi) { return v < 0 ? 0 : v > hi ? hi : v; };
    from_col = clamp(from_col, EDITOR_COLUMNS - 1);
    from_row = clamp(from_row, SCREEN_ROWS - 1);
    to_col = clamp(to_col, EDITOR_COLUMNS - 1);
    // The status row is reached only by staying on it.
    to_row = clamp(to_row, from_row == SCREEN_ROWS - 1 ? SCREEN_ROWS - 1 : EDITOR_ROWS - 1);
    auto steps = [](int from, int to, int (*step)(int)) {
        int n = 0;
        for (int v = from; v != to; v = step(v)) ++n;
        return n;
    };
    std::vector<PcKey> keys;
    auto add = [&keys](int n, PcNamedKey k) {
        keys.insert(keys.end(), std::size_t(n), named_key(k));
    };
    if (to_row != from_row) {
        int ups = steps(from_row, to_row, row_up), downs = steps(from_row, to_row, row_down);
        if (ups <= downs)
            add(ups, PcNamedKey::Up);
        else
            add(downs, PcNamedKey::Down);
    }
    int lefts = steps(from_col, to_col, col_left), rights = steps(from_col, to_col, col_right);
    if (lefts <= rights)
        add(lefts, PcNamedKey::Left);
    else
        add(rights, PcNamedKey::Right);
    return keys;
}

std::vector<PcKey> editor_glyph_keys(uint8_t code, bool inverse_on) {
    const GlyphPlan& p = cached_plan(code);
    if (p.need == GlyphPlan::None) return {};
    PcKey k = key_of_code(p.key_code).key, f2 = named_key(PcNamedKey::F2);
    bool toggle =
        (p.need == GlyphPlan::Off && inverse_on) || (p.need == GlyphPlan::On && !inverse_on);
    if (toggle) return {f2, k, f2};
    return {k};
}

// ---- Undo history -----------------------------------------------------------------------

UndoHistory::State UndoHistory::take_state(const Pc& pc) {
    State s;
    if (!spare_.empty()) {
        s = std::move(spare_.back());
        spare_.pop_back();
    }
    s.resize(pc.machine_state->size());
    pc.machine_state->save(pc, s.data());
    return s;
}

void UndoHistory::before_take(Pc& pc, uint8_t, uint8_t) {
    if (group_ >= 2) return; // inside a group, or a quiet one
    if (!pc.machine_state || !pc.machine_state->savable(pc)) return;
    if (group_ == 1) group_ = 2;
    undo_.push_back(take_state(pc));
    if (undo_.size() > capacity_) {
        spare_.push_back(std::move(undo_.front()));
        undo_.pop_front();
    }
    // A new step: what was undone cannot come back.
    while (!redo_.empty()) {
        if (spare_.size() < 4) spare_.push_back(std::move(redo_.back()));
        redo_.pop_back();
    }
}

int UndoHistory::undo(Pc& pc, int n) {
    int made = 0;
    for (; made < n && !undo_.empty(); ++made) {
        if (!pc.machine_state || !pc.machine_state->savable(pc)) break;
        redo_.push_back(take_state(pc));
        pc.machine_state->restore(pc, undo_.back().data());
        spare_.push_back(std::move(undo_.back()));
        undo_.pop_back();
    }
    return made;
}

int UndoHistory::redo(Pc& pc, int n) {
    int made = 0;
    for (; made < n && !redo_.empty(); ++made) {
        if (!pc.machine_state || !pc.machine_state->savable(pc)) break;
        undo_.push_back(take_state(pc));
        pc.machine_state->restore(pc, redo_.back().data());
        spare_.push_back(std::move(redo_.back()));
        redo_.pop_back();
    }
    return made;
}

std::size_t UndoHistory::bytes() const {
    std::size_t total = 0;
    for (const State& s : undo_) total += s.capacity();
    for (const State& s : redo_) total += s.capacity();
    for (const State& s : spare_) total += s.capacity();
    return total;
}

// ---- The editor's queue ---------------------------------------------------------------

// One step of an action: a key to type, or a point where every key before it has been taken
// and the screen is read.
struct Editor::Step {
    bool sync = false;
    PcKey key{0, 0};
    std::function<void(Editor&, const Pc&)> fn;
};

Editor::Editor() = default;
Editor::~Editor() {
    if (attached_) detach(*attached_);
}

void Editor::attach(Pc& pc) {
    attached_ = &pc;
    pc.key_watch = &history_;
}
void Editor::detach(Pc& pc) {
    if (pc.key_watch == &history_) pc.key_watch = nullptr;
    attached_ = nullptr;
}

bool Editor::on_atascii_screen(const Pc& pc) {
    return pc.video.mode == 4;
}

bool Editor::busy() const {
    return running_;
}

std::string Editor::take_error() {
    std::string e;
    e.swap(error_);
    return e;
}

void Editor::key(PcKey k) {
    auto s = std::make_unique<Step>();
    s->key = k;
    if (inserting_)
        inserting_->push_back(std::move(s));
    else
        steps_.push_back(std::move(s));
}

void Editor::then(std::function<void(Editor&, const Pc&)> next) {
    auto s = std::make_unique<Step>();
    s->sync = true;
    s->fn = std::move(next);
    if (inserting_)
        inserting_->push_back(std::move(s));
    else
        steps_.push_back(std::move(s));
}

void Editor::start(std::function<void(Editor&, const Pc&)> first) {
    running_ = true;
    error_.clear();
    then(std::move(first));
}

void Editor::finish() {
    steps_.clear();
    running_ = false;
    history_.end_group();
}

void Editor::fail(const std::string& message) {
    error_ = message;
    inverse_ = -1;
    cur_col_ = cur_row_ = -1;
    finish();
}

void Editor::turn(Pc& pc) {
    while (running_) {
        if (steps_.empty()) {
            // Every key of the action has been taken once the buffer is empty.
            if (keyboard_empty(pc)) finish();
            return;
        }
        Step& s = *steps_.front();
        if (!s.sync) {
            // One place is left for a key typed by hand.
            if (pc.keyboard.count >= KEYBOARD_BUFFER_KEYS - 1) return;
            keyboard_push(pc, s.key.ch, s.key.scan);
            steps_.pop_front();
            continue;
        }
        if (!keyboard_empty(pc)) return;
        auto fn = std::move(s.fn);
        steps_.pop_front();
        if (!on_atascii_screen(pc)) {
            fail("the screen is no longer the Atari screen");
            return;
        }
        std::vector<std::unique_ptr<Step>> added;
        inserting_ = &added;
        fn(*this, pc);
        inserting_ = nullptr;
        if (!running_) return; // failed
        for (auto it = added.rbegin(); it != added.rend(); ++it) steps_.push_front(std::move(*it));
    }
}

// ---- Finding the cursor -------------------------------------------------------------------

namespace {
// The cells of a frame (rows 0..23) as the codes they show; NO_CELL where no Atari glyph is.
std::vector<uint16_t> read_frame(const uint8_t* memory) {
    std::vector<uint16_t> cells(std::size_t(SCREEN_ROWS * EDITOR_COLUMNS), NO_CELL);
    VideoAdapter view; // the glyph reader reads an adapter
    std::memcpy(view.memory, memory, VIDEO_MEMORY_SIZE);
    view.mode = 4;
    for (int r = 0; r < EDITOR_ROWS; ++r)
        for (int c = 0; c < EDITOR_COLUMNS; ++c) {
            CellReading cr = read_mode4_cell(view, r, c);
            if (cr.kind == CellReading::Atari)
                cells[std::size_t(r * EDITOR_COLUMNS + c)] =
                    uint16_t(cr.code | (cr.inverse ? 0x80 : 0));
        }
    return cells;
}
// The cells that differ between two frames, as (col, row).
std::vector<std::pair<int, int>> changed_cells(const uint8_t* a, const uint8_t* b) {
    std::vector<std::pair<int, int>> changed;
    for (int r = 0; r < SCREEN_ROWS; ++r)
        for (int c = 0; c < EDITOR_COLUMNS; ++c)
            if (cells_differ(a, b, r, c)) changed.push_back({c, r});
    return changed;
}
constexpr uint8_t HEART = 0x00;
} // namespace

// The cursor is an inverse cell, and an inverse glyph looks the same, so the editor finds it by
// what F3 (the block cursor off or on) changes, and whether F3 showed or hid it by a move of one
// cell. The action then runs with the block cursor off: a shown cursor that passes over a heart
// (code 0) leaves a blank there, as the loop draws it. wrap_up puts the cursor setting back.
void Editor::locate(std::function<void(Editor&, const Pc&)> next) {
    then([next](Editor& e, const Pc& pc) {
        e.frame_.assign(pc.video.memory, pc.video.memory + VIDEO_MEMORY_SIZE);
        e.key(named_key(PcNamedKey::F3));
        e.then([next](Editor& e, const Pc& pc) {
            auto changed = changed_cells(e.frame_.data(), pc.video.memory);
            if (changed.empty()) {
                // The setting was on with the cursor taken off its cell: F3 put the setting
                // off, and F3 again shows the cursor.
                e.cells_ = read_frame(pc.video.memory);
                e.frame_.assign(pc.video.memory, pc.video.memory + VIDEO_MEMORY_SIZE);
                e.key(named_key(PcNamedKey::F3));
                e.then([next](Editor& e, const Pc& pc) {
                    auto changed = changed_cells(e.frame_.data(), pc.video.memory);
                    if (changed.size() != 1) {
                        e.fail("the editor could not find the cursor");
                        return;
                    }
                    e.cur_col_ = e.start_col_ = changed[0].first;
                    e.cur_row_ = e.start_row_ = changed[0].second;
                    e.cursor_was_on_ = true;
                    e.key(named_key(PcNamedKey::F3)); // off for the action
                    e.then(next);
                });
                return;
            }
            if (changed.size() != 1) {
                e.fail("the screen changed while the editor looked for the cursor");
                return;
            }
            auto [col, row] = changed[0];
            e.cur_col_ = e.start_col_ = col;
            e.cur_row_ = e.start_row_ = row;
            std::vector<uint16_t> before = read_frame(e.frame_.data());
            std::vector<uint16_t> after = read_frame(pc.video.memory);
            std::size_t at = std::size_t(row * EDITOR_COLUMNS + col);
            auto decided = [next](Editor& e, bool was_on, std::vector<uint16_t> hidden) {
                e.cursor_was_on_ = was_on;
                e.cells_ = std::move(hidden);
                if (!was_on) e.key(named_key(PcNamedKey::F3)); // F3 showed it: off again
                e.then(next);
            };
            // A heart is never the cursor's look (on a heart it shows an inverse blank).
            if (row < EDITOR_ROWS && before[at] == HEART) return decided(e, false, before);
            if (row < EDITOR_ROWS && after[at] == HEART) return decided(e, true, after);
            // One cell over, onto a cell that is no heart: the move shows only when F3 showed
            // the cursor.
            struct Probe {
                PcNamedKey key;
                int col, row;
            };
            const Probe probes[] = {{PcNamedKey::Right, col_right(col), row},
                                    {PcNamedKey::Left, col_left(col), row},
                                    {PcNamedKey::Up, col, row_up(row)},
                                    {PcNamedKey::Down, col, row_down(row)}};
            for (const Probe& p : probes) {
                if (p.row < EDITOR_ROWS &&
                    before[std::size_t(p.row * EDITOR_COLUMNS + p.col)] == HEART)
                    continue;
                e.frame_.assign(pc.video.memory, pc.video.memory + VIDEO_MEMORY_SIZE);
                e.key(named_key(p.key));
                e.cur_col_ = p.col;
                e.cur_row_ = p.row;
                e.then([decided, before, after](Editor& e, const Pc& pc) {
                    bool shown = !changed_cells(e.frame_.data(), pc.video.memory).empty();
                    // Shown after F3: it was off, and the frame before F3 has no cursor.
                    if (shown)
                        decided(e, false, before);
                    else
                        decided(e, true, after);
                });
                return;
            }
            e.fail("the cursor stands among hearts: move it off them first");
        });
    });
}

// The cursor to (col, row) and the block cursor on again if it was on.
void Editor::wrap_up(int col, int row) {
    move_to(col, row);
    if (cursor_was_on_) key(named_key(PcNamedKey::F3));
}

// ---- Moving and typing ------------------------------------------------------------------

// The cursor keys from the cursor's cell to (col, row): rows first (which also leaves the
// status row), each the shorter way round.
void Editor::move_to(int col, int row) {
    for (PcKey k : editor_cursor_keys(cur_col_, cur_row_, col, row)) key(k);
    cur_col_ = col;
    cur_row_ = row < EDITOR_ROWS || cur_row_ >= EDITOR_ROWS ? row : EDITOR_ROWS - 1;
}

// Type one glyph with the cursor on (col, row), then look at the cell. A glyph whose keys
// depend on the inverse toggle is typed as the toggle was last seen (off when not known);
// when the cell then shows the glyph's inverse, the toggle was the other way: the cursor goes
// back and the glyph is typed again for that. The toggle is left as it was.
void Editor::type_glyph(uint8_t code, int col, int row,
                        std::function<void(Editor&, const Pc&)> done, bool retry) {
    const GlyphPlan& p = cached_plan(code);
    int assumed = inverse_ < 0 ? 0 : inverse_;
    for (PcKey k : editor_glyph_keys(code, assumed == 1)) key(k);
    // The cursor moves on one cell; after the last column to the next row.
    if (cur_col_ >= EDITOR_COLUMNS - 1) {
        cur_col_ = 0;
        ++cur_row_;
    } else {
        ++cur_col_;
    }
    then([code, col, row, done, retry, assumed, p](Editor& e, const Pc& pc) {
        uint64_t look = cell_look(pc.video.memory, row, col);
        if (look == code_look(code)) {
            if (p.need == GlyphPlan::Off || p.need == GlyphPlan::On) e.inverse_ = assumed;
            if (!e.cells_.empty()) e.cells_[std::size_t(row * EDITOR_COLUMNS + col)] = code;
            done(e, pc);
            return;
        }
        bool dependent = p.need == GlyphPlan::Off || p.need == GlyphPlan::On;
        if (dependent && !retry && look == code_look(uint8_t(code ^ 0x80))) {
            e.inverse_ = 1 - assumed;
            e.move_to(col, row);
            e.type_glyph(code, col, row, done, true);
            return;
        }
        e.fail("cell " + cell_name(col, row) + " does not show glyph " + hex(code) +
               " after its keys");
    });
}

// Type codes[i] at cells[i] in turn, skipping the cells that already show them.
void Editor::type_cells(std::vector<std::pair<int, int>> cells, std::vector<uint8_t> codes,
                        std::size_t index, std::function<void(Editor&, const Pc&)> done) {
    while (index < cells.size()) {
        auto [col, row] = cells[index];
        uint16_t now = cells_.empty() ? NO_CELL : cells_[std::size_t(row * EDITOR_COLUMNS + col)];
        if (now != NO_CELL && code_look(uint8_t(now)) == code_look(codes[index])) {
            ++index;
            continue;
        }
        move_to(col, row);
        uint8_t code = codes[index];
        type_glyph(
            code, col, row,
            [cells = std::move(cells), codes = std::move(codes), index, done = std::move(done)](
                Editor& e, const Pc&) { e.type_cells(cells, codes, index + 1, done); },
            false);
        return;
    }
    then(std::move(done));
}

bool Editor::read_cells(const Pc&, const EditorRect& r, std::vector<uint8_t>& out) {
    out.clear();
    for (int row = r.row0; row <= r.row1; ++row)
        for (int col = r.col0; col <= r.col1; ++col) {
            uint16_t v = cells_.empty() ? NO_CELL : cells_[std::size_t(row * EDITOR_COLUMNS + col)];
            if (v == NO_CELL) {
                fail("cell " + cell_name(col, row) + " shows no Atari glyph");
                return false;
            }
            out.push_back(uint8_t(v));
        }
    return true;
}

// ---- Actions ------------------------------------------------------------------------------

namespace {
bool refuse_busy(bool running, std::string& error) {
    if (running) error = "an editor action is still running";
    return running;
}
bool check_typeable(const std::vector<uint8_t>& codes, std::string& error) {
    for (uint8_t c : codes)
        if (!cached_plan(c).need) {
            error = "glyph " + hex(c) + " cannot be typed: the screen takes its code as a control";
            return false;
        }
    return true;
}
} // namespace

bool Editor::click(int col, int row, std::string& error) {
    if (refuse_busy(running_, error)) return false;
    if (!in_text_rows(col, row)) {
        error =
            "cell " + cell_name(col, row) + " is not on the text rows (columns 0-39, rows 0-23)";
        return false;
    }
    history_.begin_group();
    start([col, row](Editor& e, const Pc&) {
        e.locate([col, row](Editor& e, const Pc&) { e.wrap_up(col, row); });
    });
    return true;
}

bool Editor::select(int col_a, int row_a, int col_b, int row_b, std::string& error) {
    if (refuse_busy(running_, error)) return false;
    if (!in_text_rows(col_a, row_a) || !in_text_rows(col_b, row_b)) {
        error = "a selection lies on the text rows (columns 0-39, rows 0-23)";
        return false;
    }
    selection_ = editor_rect(col_a, row_a, col_b, row_b);
    has_selection_ = true;
    return true;
}

bool Editor::pick(uint8_t code, std::string& error) {
    if (refuse_busy(running_, error)) return false;
    if (!check_typeable({code}, error)) return false;
    history_.begin_group();
    start([code](Editor& e, const Pc&) {
        e.locate([code](Editor& e, const Pc&) {
            int col = e.start_col_, row = e.start_row_;
            e.move_to(col, row);
            if (row >= EDITOR_ROWS) {
                // The cursor waits below the last row: the glyph goes in after the screen
                // scrolls, where the cells read before no longer hold.
                row = EDITOR_ROWS - 1;
                e.cells_.clear();
            }
            e.type_glyph(
                code, col, row,
                [](Editor& e, const Pc&) {
                    if (e.cursor_was_on_) e.key(named_key(PcNamedKey::F3));
                },
                false);
        });
    });
    return true;
}

namespace {
std::vector<std::pair<int, int>> rect_cells(const EditorRect& r) {
    std::vector<std::pair<int, int>> cells;
    for (int row = r.row0; row <= r.row1; ++row)
        for (int col = r.col0; col <= r.col1; ++col) cells.push_back({col, row});
    return cells;
}
} // namespace

bool Editor::take_clip(const Pc& pc) {
    std::vector<uint8_t> codes;
    if (!read_cells(pc, selection_, codes)) return false;
    clip_ = std::move(codes);
    clip_width_ = selection_.width();
    clip_height_ = selection_.height();
    return true;
}

bool Editor::copy(std::string& error) {
    if (refuse_busy(running_, error)) return false;
    if (!has_selection_) {
        error = "copy needs a selection (drag)";
        return false;
    }
    history_.begin_quiet_group();
    start([](Editor& e, const Pc&) {
        e.locate([](Editor& e, const Pc& pc) {
            if (!e.take_clip(pc)) return;
            e.wrap_up(e.start_col_, e.start_row_);
        });
    });
    return true;
}

bool Editor::cut(std::string& error) {
    if (refuse_busy(running_, error)) return false;
    if (!has_selection_) {
        error = "cut needs a selection (drag)";
        return false;
    }
    history_.begin_group();
    start([](Editor& e, const Pc&) {
        e.locate([](Editor& e, const Pc& pc) {
            if (!e.take_clip(pc)) return;
            int col = e.start_col_, row = e.start_row_;
            auto cells = rect_cells(e.selection_);
            std::vector<uint8_t> blanks(cells.size(), BLANK);
            e.type_cells(cells, blanks, 0,
                         [col, row](Editor& e, const Pc&) { e.wrap_up(col, row); });
        });
    });
    return true;
}

bool Editor::paste(std::string& error) {
    if (refuse_busy(running_, error)) return false;
    if (clip_.empty()) {
        error = "the clipboard is empty (copy or cut first)";
        return false;
    }
    if (!check_typeable(clip_, error)) return false;
    history_.begin_group();
    start([](Editor& e, const Pc&) {
        e.locate([](Editor& e, const Pc&) {
            int col = e.start_col_, row = std::min(e.start_row_, EDITOR_ROWS - 1);
            // The block from the cursor's cell; what falls off the text rows is left out.
            std::vector<std::pair<int, int>> cells;
            std::vector<uint8_t> codes;
            for (int y = 0; y < e.clip_height_; ++y)
                for (int x = 0; x < e.clip_width_; ++x)
                    if (in_text_rows(col + x, row + y)) {
                        cells.push_back({col + x, row + y});
                        codes.push_back(e.clip_[std::size_t(y * e.clip_width_ + x)]);
                    }
            int back_col = e.start_col_, back_row = e.start_row_;
            e.type_cells(cells, codes, 0, [back_col, back_row](Editor& e, const Pc&) {
                e.wrap_up(back_col, back_row);
            });
        });
    });
    return true;
}

bool Editor::fill(uint8_t code, std::string& error) {
    if (refuse_busy(running_, error)) return false;
    if (!has_selection_) {
        error = "fill needs a selection (drag)";
        return false;
    }
    if (!check_typeable({code}, error)) return false;
    history_.begin_group();
    start([code](Editor& e, const Pc&) {
        e.locate([code](Editor& e, const Pc&) {
            int col = e.start_col_, row = e.start_row_;
            auto cells = rect_cells(e.selection_);
            e.type_cells(cells, std::vector<uint8_t>(cells.size(), code), 0,
                         [col, row](Editor& e, const Pc&) { e.wrap_up(col, row); });
        });
    });
    return true;
}

bool Editor::flip(std::string& error) {
    if (refuse_busy(running_, error)) return false;
    if (!has_selection_) {
        error = "flip needs a selection (drag)";
        return false;
    }
    history_.begin_group();
    start([](Editor& e, const Pc& pc) {
        e.locate([](Editor& e, const Pc& pc) {
            std::vector<uint8_t> now;
            if (!e.read_cells(pc, e.selection_, now)) return;
            const EditorRect& r = e.selection_;
            std::vector<uint8_t> codes;
            for (int y = 0; y < r.height(); ++y)
                for (int x = 0; x < r.width(); ++x)
                    codes.push_back(
                        editor_mirror(now[std::size_t(y * r.width() + (r.width() - 1 - x))]));
            std::string why;
            if (!check_typeable(codes, why)) {
                e.fail(why);
                return;
            }
            int col = e.start_col_, row = e.start_row_;
            e.type_cells(rect_cells(r), codes, 0,
                         [col, row](Editor& e, const Pc&) { e.wrap_up(col, row); });
        });
        (void)pc;
    });
    return true;
}

int Editor::undo(Pc& pc, int n, std::string& error) {
    if (refuse_busy(running_, error)) return -1;
    if (!pc.machine_state || !pc.machine_state->savable(pc)) {
        error = "undo works on the Atari screen, while the loop waits for a key";
        return -1;
    }
    inverse_ = -1;
    cur_col_ = cur_row_ = -1;
    return history_.undo(pc, n);
}

int Editor::redo(Pc& pc, int n, std::string& error) {
    if (refuse_busy(running_, error)) return -1;
    if (!pc.machine_state || !pc.machine_state->savable(pc)) {
        error = "redo works on the Atari screen, while the loop waits for a key";
        return -1;
    }
    inverse_ = -1;
    cur_col_ = cur_row_ = -1;
    return history_.redo(pc, n);
}
