// The escape parser: capture, the bytes that act in every state (BS, CAN/SUB, DEL), the state
// machine over vt.parser_state with its dispatch tables, and the bytes outside a sequence.
#include "core/capture.h"
#include "display/text_console.h"
#include "pc/dos.h"
#include "vt100/control.h"
#include "vt100/input.h"
#include "vt100/reset.h"
#include "vt100/state.h"
#include <algorithm>
#include <array>
#include <cstddef>

namespace {

constexpr uint8_t BEL = 7, BS = 8, HT = 9, LF = 10, VT = 11, FF = 12, CR = 13;
constexpr uint8_t CAN = 24, SUB = 26, ESC = 27, DEL = 127;

using VtAction = void (*)(Glyphex&);
using StateHandler = void (*)(Glyphex&, uint8_t);

void no_effect(Glyphex&) {}
void keypad_application(Glyphex& g) {
    g.vt.keypad_app = 1;
}
void keypad_numeric(Glyphex& g) {
    g.vt.keypad_app = 0;
}

// For each byte value, the index of its row in a table, or -1 when no row names it.
template <typename Entry, std::size_t N>
constexpr std::array<int8_t, 256> index_by_byte(const Entry (&table)[N]) {
    std::array<int8_t, 256> index{};
    for (int8_t& i : index) i = -1;
    for (std::size_t i = 0; i < N; ++i) index[table[i].byte] = int8_t(i);
    return index;
}

// After ESC. The action of the current mode runs (nullptr: none), then the state becomes
// `next`. ESC J and ESC K find params[0] at 0, as the ESC that began the sequence left it.
struct EscapeEntry {
    uint8_t byte;
    VtAction ansi;
    VtAction vt52;
    uint8_t next;
};
constexpr EscapeEntry ESCAPE_TABLE[] = {
    {ESC, nullptr, nullptr, VT_ESCAPE},
    {'#', nullptr, nullptr, VT_HASH},
    {'(', nullptr, nullptr, VT_G0},
    {')', nullptr, nullptr, VT_G1},
    {'Y', nullptr, nullptr, VT_VT52_Y},
    {'[', nullptr, nullptr, VT_CSI},
    {'7', vt_decsc, vt_decsc, VT_GROUND},
    {'8', vt_decrc, vt_decrc, VT_GROUND},
    {'<', vt_enter_ansi, vt_enter_ansi, VT_GROUND},
    {'=', keypad_application, keypad_application, VT_GROUND},
    {'>', keypad_numeric, keypad_numeric, VT_GROUND},
    {'A', nullptr, vt52_up, VT_GROUND},
    {'B', nullptr, vt52_down, VT_GROUND},
    {'C', nullptr, vt52_right, VT_GROUND},
    {'D', vt_ind, vt52_left, VT_GROUND},
    {'E', vt_nel, nullptr, VT_GROUND},
    {'F', nullptr, nullptr, VT_GROUND},
    {'G', nullptr, nullptr, VT_GROUND},
    {'H', vt_hts, vt52_home, VT_GROUND},
    {'I', nullptr, vt52_reverse_line_feed, VT_GROUND},
    {'J', vt_ed, vt_ed, VT_GROUND},
    {'K', vt_el, vt_el, VT_GROUND},
    {'M', vt_ri, nullptr, VT_GROUND},
    {'Z', vt_identify, vt_identify, VT_GROUND},
    {'c', vt_reset, vt_reset, VT_GROUND},
    {'y', nullptr, nullptr, VT_GROUND},
};
constexpr auto ESCAPE_INDEX = index_by_byte(ESCAPE_TABLE);

// Final bytes of ESC [ ... (digits, ';' and '?' are collected before this table is looked at).
struct CsiEntry {
    uint8_t byte;
    VtAction action;
};
constexpr CsiEntry CSI_TABLE[] = {
    {'A', vt_cuu}, {'B', vt_cud}, {'C', vt_cuf},    {'D', vt_cub},     {'H', vt_cup}, {'f', vt_cup},
    {'J', vt_ed},  {'K', vt_el},  {'c', vt_da},     {'g', vt_tbc},     {'h', vt_sm},  {'l', vt_rm},
    {'m', vt_sgr}, {'n', vt_dsr}, {'q', no_effect}, {'r', vt_decstbm},
};
constexpr auto CSI_INDEX = index_by_byte(CSI_TABLE);

void ground_state(Glyphex& g, uint8_t byte) {
    if (byte != ESC) {
        vt_ground_byte(g, byte);
        return;
    }
    Vt100State& vt = g.vt;
    vt.parser_state = VT_ESCAPE;
    // Every parameter starts at 0, so one that a sequence leaves out reads as 0 even when an
    // earlier sequence was cut short (by CAN, a reset or the end of the loop).
    for (int16_t& p : vt.params) p = 0;
    vt.param_index = 0;
}

void escape_state(Glyphex& g, uint8_t byte) {
    int i = ESCAPE_INDEX[byte];
    if (i < 0) {
        vt_ground_byte(g, byte);
        g.vt.parser_state = VT_GROUND;
        return;
    }
    const EscapeEntry& e = ESCAPE_TABLE[i];
    VtAction action = g.vt.ansi_mode == 1 ? e.ansi : e.vt52;
    // The state changes only after the action: a reply fed from inside it (ESC Z) meets the
    // ESC state.
    if (action) action(g);
    g.vt.parser_state = e.next;
}

void csi_state(Glyphex& g, uint8_t byte) {
    Vt100State& vt = g.vt;
    if (byte >= '0' && byte <= '9') {
        // Parameters past the sixth are dropped; the value wraps in 16 bits.
        if (vt.param_index >= 0 && vt.param_index < VT_PARAMS) {
            int16_t& p = vt.params[vt.param_index];
            p = int16_t(uint16_t(uint16_t(p) * 10u + unsigned(byte - '0')));
        }
        return;
    }
    if (byte == ';') {
        if (vt.param_index < VT_PARAMS) ++vt.param_index;
        return;
    }
    if (byte == '?') return;
    int i = CSI_INDEX[byte];
    if (i < 0)
        vt_ground_byte(g, byte);
    else
        CSI_TABLE[i].action(g); // DSR and DA reply from in here, still in the CSI state
    vt.parser_state = VT_GROUND;
}

void vt52_address_state(Glyphex& g, uint8_t byte) {
    Vt100State& vt = g.vt;
    if (vt.param_index < 0 || vt.param_index > 1) vt.param_index = 0;
    vt.params[vt.param_index] = int16_t(byte - 31);
    ++vt.param_index;
    if (vt.param_index < 2) return;
    vt_cup(g);
    vt.parser_state = VT_GROUND;
}

void hash_state(Glyphex& g, uint8_t byte) {
    if (byte == '8') vt_decaln(g);
    g.vt.parser_state = VT_GROUND;
}

// ESC ( and ESC ): the designator is consumed; no character set is switched.
void designator_state(Glyphex& g, uint8_t) {
    g.vt.parser_state = VT_GROUND;
}

struct StateEntry {
    uint8_t byte; // the parser_state value
    StateHandler handle;
};
constexpr StateEntry STATE_TABLE[] = {
    {VT_GROUND, ground_state},       {VT_ESCAPE, escape_state}, {VT_HASH, hash_state},
    {VT_G0, designator_state},       {VT_G1, designator_state}, {VT_CSI, csi_state},
    {VT_VT52_Y, vt52_address_state},
};
constexpr auto STATE_INDEX = index_by_byte(STATE_TABLE);

void line_feed(Glyphex& g) {
    TerminalState& t = g.term;
    ++t.cursor_row;
    if (t.cursor_row > t.scroll_bottom) {
        t.cursor_row = t.scroll_bottom;
        scroll_up(g, 1, t.scroll_top, 0, t.scroll_bottom, t.right_margin);
    }
    place_cursor(g);
}

// A shown character or a line end outside a sequence: the pending wrap, the scroll it put off,
// then the character at the cursor.
void put_char(Glyphex& g, uint8_t byte) {
    TerminalState& t = g.term;
    Vt100State& vt = g.vt;
    if (vt.wrap_pending == 1) {
        if (byte == CR) return;
        vt.wrap_pending = 0;
        if (byte == LF) return;
    }
    if (t.cursor_row > t.scroll_bottom) {
        t.cursor_row = t.scroll_bottom;
        place_cursor(g);
        scroll_up(g, 1, t.scroll_top, 0, t.scroll_bottom, t.right_margin);
    }
    switch (byte) {
    case LF:
    case VT:
    case FF:
        line_feed(g);
        return;
    case CR:
        t.cursor_col = 0;
        place_cursor(g);
        if (vt.new_line_mode == 1) line_feed(g);
        return;
    default:
        break;
    }
    // write_char moves only the BIOS cursor, so the column may be counted first: the common
    // case then ends in the write.
    ++t.cursor_col;
    if (t.cursor_col <= t.right_margin) {
        write_char(g, g.console.text_attribute, byte);
        return;
    }
    write_char(g, g.console.text_attribute, byte);
    if (t.auto_wrap == 1) {
        t.cursor_col = 0;
        ++t.cursor_row;
        vt.wrap_pending = 1;
    } else {
        t.cursor_col = t.right_margin;
        place_cursor(g);
    }
}

// Every byte but a shown character in the ground state: the bytes that act in every state,
// then the state machine.
[[gnu::noinline]] void control_or_sequence_byte(Glyphex& g, uint8_t byte) {
    Vt100State& vt = g.vt;
    if (byte == BS) {
        if (g.term.cursor_col > 0) {
            --g.term.cursor_col;
            place_cursor(g);
        }
        return;
    }
    if ((byte == CAN || byte == SUB) && vt.parser_state != VT_GROUND) {
        vt.parser_state = VT_GROUND;
        return;
    }
    if (byte == DEL) return;
    int i = STATE_INDEX[vt.parser_state];
    if (i < 0) { // not a state of the table: start over in ground
        vt.parser_state = VT_GROUND;
        i = STATE_INDEX[VT_GROUND];
    }
    STATE_TABLE[i].handle(g, byte);
}

[[gnu::noinline]] void capture_and_input(Glyphex& g, uint8_t byte) {
    capture_byte(g, byte);
    if (g.vt.parser_state == VT_GROUND && byte >= 32 && byte != DEL)
        put_char(g, byte);
    else
        control_or_sequence_byte(g, byte);
}
} // namespace

void vt_input_general(Glyphex& g, uint8_t byte) {
    if (g.run.capture_on == 1) {
        capture_and_input(g, byte);
        return;
    }
    Vt100State& vt = g.vt;
    if (vt.parser_state == VT_GROUND && byte >= 32 && byte != DEL) {
        put_char(g, byte);
        return;
    }
    // A line's end goes straight where the state table would send it.
    if (vt.parser_state == VT_GROUND && (byte == CR || byte == LF))
        put_char(g, byte);
    else
        control_or_sequence_byte(g, byte);
}

void vt_run_start(Glyphex& g, VtRun& run) {
    run.room = 0;
    const Vt100State& vt = g.vt;
    const TerminalState& t = g.term;
    if (g.run.capture_on == 1 || vt.parser_state != VT_GROUND || vt.wrap_pending == 1 ||
        t.cursor_row > t.scroll_bottom || t.cursor_col >= t.right_margin)
        return;
    VideoAdapter& v = g.pc.video;
    const unsigned page = g.console.display_page;
    if (page >= 4 || (v.mode & ~1) != 2) return;
    const int row = v.cursor_row[page], col = v.cursor_col[page];
    const int cell = row * 80 + col;
    // Each character moves both columns on by one and leaves the rest as it is: the run lasts
    // while the terminal's column stays before the margin, the BIOS column before the row's
    // last and the cell inside the page.
    int room = std::min(
        {t.right_margin - t.cursor_col, int(g.console.screen_columns) - 1 - col, 0x800 - cell});
    if (room <= 0) return;
    run.cell = v.memory + (page << 12) + cell * 2;
    run.bios_col = &v.cursor_col[page];
    run.generation = v.generation;
    run.room = room;
}

void vt_ground_byte(Glyphex& g, uint8_t byte) {
    TerminalState& t = g.term;
    switch (byte) {
    case BEL:
        dos_putc(g.pc, char(BEL));
        place_cursor(g);
        return;
    case HT:
        while (t.cursor_col < t.right_margin) {
            ++t.cursor_col;
            if (t.cursor_col >= 0 && t.cursor_col < TAB_COLUMNS && t.tab_stops[t.cursor_col]) break;
        }
        place_cursor(g);
        return;
    case ESC:
    case DEL:
        return;
    default:
        vt_put_char(g, byte);
    }
}

void vt_put_char(Glyphex& g, uint8_t byte) {
    put_char(g, byte);
}
