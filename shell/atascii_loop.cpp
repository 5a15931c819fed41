// The ATASCII emulation loop: set-up, the steps (one dump byte, then one key), tear-down.
#include "shell/atascii_loop.h"
#include "atascii/screen.h"
#include "atascii/screen_save.h"
#include "display/gfx.h"
#include "pc/keyboard_bios.h"
#include "pc/pc.h"
#include "shell/dump_capture.h"
#include "shell/host_line.h"
#include "shell/key_reader.h"
#include "vt100/reset.h"
#include <algorithm>
#include <cstdio>
#include <cstring>

namespace {
constexpr uint8_t LINE_FEED = 10;
constexpr uint8_t CARRIAGE_RETURN = 13;
constexpr const char* DUMP_REPORT = "could not open dump file";

// How a dump byte reaches the screen, by translation. Each returns false for a dropped byte
// (no delay follows it).
bool feed_none(Glyphex& g, uint8_t byte) {
    atascii_put(g, byte);
    return true;
}
bool feed_cr_lf(Glyphex& g, uint8_t byte) {
    if (byte == LINE_FEED) return false;
    atascii_put(g, byte == CARRIAGE_RETURN ? ATASCII_EOL : byte);
    return true;
}
bool feed_all(Glyphex& g, uint8_t byte) {
    if (byte == LINE_FEED) return false;
    // The top bit becomes inverse video, and inverse keeps the top bit of the last byte.
    g.term.inverse = byte > 127 ? 1 : 0;
    atascii_put_key(g, byte & 0x7F);
    return true;
}

// The commands of the key step; every other key is typed onto the screen.
void command_cursor(Glyphex& g) {
    if (g.settings.graphics_cursor == 1) {
        cursor_hide(g);
        g.settings.graphics_cursor = 0;
    } else {
        g.settings.graphics_cursor = 1;
        cursor_move(g, g.term.cursor_row, g.term.cursor_col);
    }
}
void command_reset(Glyphex& g) {
    vt_reset(g);
    atascii_clear(g);
    draw_status_line(g);
}
void command_dump(Glyphex& g) {
    toggle_dump(g, atascii_dump_report);
}

constexpr LoopCommand LOOP_COMMANDS[] = {
    {KEY_F2, loop_inverse},       {KEY_F3, command_cursor},    {KEY_F4, screen_save},
    {KEY_F5, loop_set_tab},       {KEY_F6, loop_clear_tab},    {KEY_F7, loop_hold},
    {KEY_F10, loop_menu},         {KEY_ALT_F4, command_reset}, {KEY_ALT_F5, command_dump},
    {KEY_ALT_F6, toggle_capture},
};

void key_step(Glyphex& g, KeyCode key) {
    for (const LoopCommand& command : LOOP_COMMANDS) {
        if (command.key == key) {
            command.run(g);
            return;
        }
    }
    if (serial_line_open(g.pc))
        atascii_line_key(g, key);
    else
        atascii_put_key(g, key);
}

void tear_down(Glyphex& g) {
    cursor_hide(g);
    g.term.graphics_screen = 0;
    gfx_set_mode(g, 2);
    g.term.right_margin = 79;
    flush_capture(g);
}
} // namespace

void atascii_screen_set_up(Glyphex& g) {
    gfx_set_colors(g, 1, 3);
    g.term.graphics_screen = 1;
    gfx_set_mode(g, 4);
    g.term.right_margin = 39;
    vt_reset(g);
    atascii_redraw(g);
    draw_status_line(g);
}

namespace {
// The dump step, inline in the loop: it runs once a poll.
inline void dump_step(Glyphex& g) {
    int byte = read_dump_byte(g);
    if (byte == DUMP_NONE) return;
    bool shown;
    switch (g.settings.translation) {
    case TRANSLATION_CRLF:
        shown = feed_cr_lf(g, uint8_t(byte));
        break;
    case TRANSLATION_ALL:
        shown = feed_all(g, uint8_t(byte));
        break;
    default:
        shown = feed_none(g, uint8_t(byte));
        break;
    }
    if (!shown) return;
    delay_ms(g, g.settings.dump_delay_ms);
    pc_pace_byte(g.pc);
}

// A dump that plays with nothing to look after between its bytes: no capture, no line and no
// byte from one, no delay and no pace. Only a key's command or the front end's turn (which may
// open a line) can change that.
bool dump_plays_alone(const Glyphex& g) {
    return g.run.dump_on == 1 && g.run.capture_on != 1 && g.run.capture_lost != 1 &&
           !g.pc.serial.line && !serial_has_input(g.pc) &&
           (g.settings.dump_delay_ms == 0 || g.settings.cpu_mhz == 0) && g.pc.baud == 0;
}

// The code each byte draws through a translation; DROPPED for a dump's byte that the
// translation drops (a line's is NOT_DRAWN: the poll after it would be idle, as nothing was
// read from a file); NOT_DRAWN for one that does more than draw one cell. sets_inverse: the
// byte's top bit becomes the inverse setting (a dump in translation All; a line's bytes leave
// it alone).
constexpr uint16_t NOT_DRAWN = 0x100;
constexpr uint16_t DROPPED = 0x200;
constexpr std::size_t QUIET_RUN_MOST = 4096;
struct DrawnCodes {
    uint16_t code[256];
    bool sets_inverse;
};
DrawnCodes make_drawn_codes(int translation, bool dump) {
    DrawnCodes d{};
    d.sets_inverse = dump && translation == TRANSLATION_ALL;
    bool translated = translation == TRANSLATION_CRLF || translation == TRANSLATION_ALL;
    for (int b = 0; b < 256; ++b) {
        uint8_t code = uint8_t(b);
        if (translation == TRANSLATION_ALL) code = atascii_key_code(b & 0x7F, b > 127);
        if (translated && b == LINE_FEED)
            d.code[b] = dump ? DROPPED : NOT_DRAWN;
        else if ((translated && b == CARRIAGE_RETURN) || !atascii_code_draws(code))
            d.code[b] = NOT_DRAWN;
        else
            d.code[b] = code;
    }
    return d;
}
// Made once: a translation outside the three feeds bytes unchanged, as None does.
const DrawnCodes& drawn_codes(int translation, bool dump) {
    static const DrawnCodes tables[2][3] = {
        {make_drawn_codes(0, false), make_drawn_codes(1, false), make_drawn_codes(2, false)},
        {make_drawn_codes(0, true), make_drawn_codes(1, true), make_drawn_codes(2, true)}};
    return tables[dump][translation >= 0 && translation < 3 ? translation : 0];
}

// n codes taken from the bytes of `steps` steps, the last drawn one `last`, drawn as their
// steps one by one would leave the screen, and the steps' polls counted as done.
void draw_quiet_run(Glyphex& g, const DrawnCodes& drawn, const uint8_t* codes, std::size_t n,
                    int last, std::size_t steps) {
    if (n > 0) {
        if (drawn.sets_inverse) g.term.inverse = last > 127 ? 1 : 0;
        atascii_put_drawn(g, codes, n);
    }
    bios_skip_polls(g.pc, steps);
}

// While the front end's coming polls are quiet, the dump's bytes that only draw are taken
// together, as many as there are quiet polls (the first that does more is left for the next
// step). False when none was taken.
bool play_quiet_dump_run(Glyphex& g, const DrawnCodes& drawn) {
    uint64_t quiet = bios_quiet_polls(g.pc);
    FILE* dump = g.run.dump;
    if (quiet < 2 || !dump) return false;
    uint8_t codes[QUIET_RUN_MOST];
    std::size_t most = quiet < QUIET_RUN_MOST ? std::size_t(quiet) : QUIET_RUN_MOST, n = 0,
                steps = 0;
    int last = 0;
    for (; steps < most; ++steps) {
        int byte = getc_unlocked(dump); // the stream's own buffer; the dump's reads are unlocked
        if (byte == EOF) break;         // the next step meets the end again and ends the dump
        uint16_t code = drawn.code[byte];
        if (code == NOT_DRAWN) {
            ungetc(byte, dump);
            break;
        }
        if (code == DROPPED) continue;
        codes[n++] = uint8_t(code);
        last = byte;
    }
    if (steps == 0) return false;
    g.pc.activity += steps; // a read each, as dos_getc counts them
    draw_quiet_run(g, drawn, codes, n, last, steps);
    return true;
}

// The same for a line's bytes with no dump playing and no capture, while the line's service
// and the front end's turns are quiet.
bool play_quiet_line_run(Glyphex& g) {
    if (g.run.dump_on == 1 || g.run.capture_on == 1 || g.run.capture_lost == 1 || g.pc.baud != 0 ||
        !serial_line_open(g.pc) || !serial_has_input(g.pc))
        return false;
    uint64_t quiet = bios_quiet_polls(g.pc);
    if (quiet < 2) return false;
    const DrawnCodes& drawn = drawn_codes(g.line.translation, false);
    const ByteQueue& received = g.pc.serial.received;
    const uint8_t* bytes = received.front();
    std::size_t most = std::min(std::size_t(std::min<uint64_t>(quiet, QUIET_RUN_MOST)),
                                received.size()),
                n = 0;
    uint8_t codes[QUIET_RUN_MOST];
    for (uint16_t code; n < most && (code = drawn.code[bytes[n]]) != NOT_DRAWN; ++n)
        codes[n] = uint8_t(code);
    if (n == 0) return false;
    int last = bytes[n - 1];
    serial_take(g.pc, n);
    draw_quiet_run(g, drawn, codes, n, last, n);
    return true;
}

// The loop's steps while the dump plays alone: each one dump byte, then one key poll, as in the
// loop, with the tests that only a key can change made once and the feed of the translation
// chosen once; runs of quiet polls as above. Returns the last poll's key: a key, or none when
// the dump has ended or a line has bytes; the loop ends that step.
template <bool (*feed)(Glyphex&, uint8_t)> KeyCode play_dump_alone(Glyphex& g) {
    const DrawnCodes& drawn = drawn_codes(g.settings.translation, true);
    for (;;) {
        if (play_quiet_dump_run(g, drawn)) continue;
        int byte = read_dump_byte(g);
        if (byte != DUMP_NONE) feed(g, uint8_t(byte));
        KeyCode key = read_key(g);
        if (key != KEY_NONE || g.run.dump_on != 1 || serial_has_input(g.pc)) return key;
    }
}
KeyCode play_dump_alone(Glyphex& g) {
    switch (g.settings.translation) {
    case TRANSLATION_CRLF:
        return play_dump_alone<feed_cr_lf>(g);
    case TRANSLATION_ALL:
        return play_dump_alone<feed_all>(g);
    default:
        return play_dump_alone<feed_none>(g);
    }
}
} // namespace

void atascii_dump_step(Glyphex& g) {
    dump_step(g);
}

void atascii_dump_report(Glyphex& g) {
    TerminalState& t = g.term;
    int width = t.right_margin + 1;
    int length = int(std::strlen(DUMP_REPORT));
    int col = t.cursor_col < 0 ? 0 : t.cursor_col > t.right_margin ? t.right_margin : t.cursor_col;
    int row = t.cursor_row < 0 ? 0 : t.cursor_row;
    // The row the cursor goes to after the message; it must be a text row. The write wraps after
    // its last character too when that one fills the right margin, and the loop's step to the
    // next row comes on top of that.
    int next_row = row + (col + length) / width + 1;
    int excess = next_row - t.scroll_bottom;
    // The cursor's line moves up with each scroll, so the cursor shown between two scrolls
    // stands on the cell where the message begins, which the message covers.
    t.cursor_col = int16_t(col);
    for (int i = 1; i <= excess; ++i) {
        t.cursor_row = int16_t(row - i);
        atascii_scroll_up(g, t.scroll_top, t.scroll_bottom);
    }
    atascii_write(g, DUMP_REPORT, 0, 3);
    t.cursor_col = 0;
    ++t.cursor_row;
    cursor_move(g, t.cursor_row, t.cursor_col); // typing goes on there, and the cursor shows it
}

void atascii_emulation_loop(Glyphex& g) {
    // What is typed here is text for the screen or the host: a paste may type it.
    KeyboardUseScope text(g.pc, KeyboardUse::Text);
    atascii_screen_set_up(g);
    line_enter_atascii(g);
    KeyCode key;
    do {
        show_lost_capture(g);
        key = KEY_NONE;
        if (dump_plays_alone(g)) {
            key = play_dump_alone(g);
        } else if (play_quiet_line_run(g)) {
            continue;
        } else {
            if (g.run.dump_on == 1) dump_step(g);
            if (serial_has_input(g.pc)) atascii_line_step(g);
            key = read_key(g);
        }
        if (key == KEY_NONE) {
            // Waiting for a key with nothing to do.
            if (g.run.dump_on != 1 && !serial_has_input(g.pc)) flush_capture(g);
            continue;
        }
        key_step(g, key);
    } while (key != KEY_F10);
    tear_down(g);
}
