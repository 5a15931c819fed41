#pragma once
// The record of one GLYPHEX run: every piece of state the program has, with the types of its
// members. main creates one; every test creates one afresh. Operations are free functions over
// it in the folder of the subsystem that owns them.
#include "core/key_code.h"
#include "core/translation_mode.h"
#include <cstdint>
#include <cstdio>

struct Pc;
struct Glyphex;

constexpr int NAME_SIZE = 100; // name buffers: at most 99 characters and the NUL

// A 16-bit flag counts as on only when it is 1; a toggle makes any other value 1, and 1 zero.
inline void toggle_flag(int16_t& flag) {
    flag = flag == 1 ? 0 : 1;
}

struct Settings {
    int16_t atascii_mode = 0; // 1 ATASCII mode, otherwise ASCII (VT100)
    char capture_name[NAME_SIZE] = "capture.dat";
    char dump_name[NAME_SIZE] = "None       ";
    char screen_name[NAME_SIZE] = "screen.dat ";
    TranslationMode translation = TRANSLATION_ALL;
    uint16_t dump_delay_ms = 0;
    int16_t graphics_cursor = 1;
    uint16_t cpu_mhz = 10;
    char config_name[NAME_SIZE] = "glyphx.dat";
    int16_t tab_width = 8;
    char new_line_default = 0; // 'Y' turns VT100 new-line mode on at each reset
    uint8_t backspace_byte = 8;
    uint8_t delete_byte = 255;
};

// Run flags and the file streams of capture and dump, which live across the menu and loops.
struct RunState {
    int16_t capture_on = 0;
    int16_t capture_lost = 0; // a write failed and capture went off: show it
    int16_t dump_on = 0;
    FILE* capture = nullptr; // opened "ab"
    FILE* dump = nullptr;    // opened "rb"
};

constexpr int TAB_COLUMNS = 80;

struct TerminalState {
    int16_t cursor_row = 0;
    int16_t cursor_col = 0;
    int16_t right_margin = 79;
    int16_t tab_stops[TAB_COLUMNS] = {};
    int16_t scroll_top = 0;
    int16_t scroll_bottom = 0;
    int16_t auto_wrap = 0;
    int16_t inverse = 0;
    int16_t graphics_screen = 0;
};

// Set (1) or clear (0) the tab stop at the cursor column; a column outside 0..79 has none.
inline void set_tab_stop_at_cursor(TerminalState& t, int16_t value) {
    if (t.cursor_col >= 0 && t.cursor_col < TAB_COLUMNS) t.tab_stops[t.cursor_col] = value;
}

// The console globals of the text primitives.
struct Console {
    uint16_t screen_rows = 25;
    uint16_t screen_columns = 80;
    uint8_t startup_video_mode = 0;
    uint8_t display_page = 0;
    uint8_t text_attribute = 7;
};

constexpr int ATASCII_ROWS = 25;
constexpr int ATASCII_COLUMNS = 40;

struct AtasciiScreen {
    uint8_t cells[ATASCII_ROWS][ATASCII_COLUMNS] = {};
    int16_t row_end[ATASCII_ROWS] = {};
    int16_t cursor_shown = 0;
    int16_t cursor_shown_row = 0;
    int16_t cursor_shown_col = 0;
    uint8_t atascii_wrap_pending = 0;
};

constexpr int VT_PARAMS = 6;

// The VT100 screen's output port (vt100/port.h): where the bytes the terminal sends go, the
// keys its encoder makes and its answers to DSR, DA and ESC Z.
enum class VtPortTo : uint8_t {
    Screen, // no host: the terminal's own parser takes them, as without a line
    Line,   // the host on the line takes them, through the line's writer
    Gone,   // the line has closed: keys show on the screen again; answers are lost with it
};
// Hands one byte to the line.
using VtLineWriter = void (*)(Glyphex& g, uint8_t byte);
struct VtPort {
    VtPortTo to = VtPortTo::Screen;
    VtLineWriter line = nullptr; // Line: the writer
    bool echo = false;           // Line: a key's bytes go into the parser as well
    // Above 0 while the terminal feeds bytes to its own parser (the echo, a dump, its typing
    // with the line gone): what it answers them goes back into the parser.
    uint8_t self = 0;
};

// The parser's states and the key formats that the fields hold are the VT100 screen's own
// (vt100/state.h).
struct Vt100State {
    uint8_t parser_state = 0; // ground
    int16_t param_index = 0;
    int16_t params[VT_PARAMS] = {};
    uint8_t wrap_pending = 0;
    int16_t ansi_mode = 0;
    int16_t cursor_keys_app = 0;
    int16_t keypad_app = 0;
    const char* cursor_key_format = nullptr;
    const char* keypad_format = nullptr;
    int16_t new_line_mode = 0;
    int16_t origin_mode = 0;
    int16_t origin_top = 0;
    int16_t origin_bottom = 0;
    int16_t saved_row = 0;
    int16_t saved_col = 0;
    uint8_t saved_attribute = 0;
    VtPort port;
};

// How a run begins: at the main menu as always, or (from the command line, for this run
// only) straight in an emulation loop, playing a file to view, holding a saved screen or
// talking to the line.
struct StartRequest {
    enum Kind : uint8_t { Menu, View, Load, Call } kind = Menu;
    // View: the file that plays as the dump, on the Atari screen (1) or the VT100 screen (0);
    // Call: the loop that talks to the host's line, chosen the same way.
    int16_t atascii_mode = 1;
    char dump_name[NAME_SIZE] = {};
    TranslationMode translation = TRANSLATION_NONE;
    int32_t dump_delay_ms = -1; // -1 keeps the configured delay
    // Load: the cells of a saved screen, and the screen file F4 appends to.
    uint8_t cells[ATASCII_ROWS][ATASCII_COLUMNS] = {};
    char screen_name[NAME_SIZE] = {};
    // Both: -1 keeps the configured cursor, 0 or 1 sets it for this run.
    int16_t graphics_cursor = -1;
};

// The host line, when one is open behind the PC's serial port: how typed keys and its bytes
// are shown.
struct LineSettings {
    int16_t echo = 0; // typed keys are shown as well as sent
    // How host bytes are shown on the Atari screen: None as they are, CR-LF or All.
    TranslationMode translation = TRANSLATION_NONE;
};

struct Glyphex {
    explicit Glyphex(Pc& machine) : pc(machine) {}
    ~Glyphex(); // closes the streams still open, as the run time's exit does
    Glyphex(const Glyphex&) = delete;
    Glyphex& operator=(const Glyphex&) = delete;

    Pc& pc;
    Settings settings;
    RunState run;
    TerminalState term;
    Console console;
    AtasciiScreen atascii;
    Vt100State vt;
    StartRequest start;
    LineSettings line;
    // Segment of the frame buffer that the graphics layer writes; set by every mode change.
    uint16_t gfx_segment = 0;
};

// Close the capture stream if it is open; capture is off afterwards. A failure to write what
// was still buffered is reported off the screen.
void close_capture(Glyphex& g);
// The capture file took no more: capture goes off (capture_lost tells the loop to show it), the
// reason goes off the emulated screen.
void capture_write_failed(Glyphex& g);
// Close the dump stream if it is open; the dump is off afterwards.
void close_dump(Glyphex& g);
// Close the capture and dump streams that are open (the run time's exit).
void close_open_streams(Glyphex& g);
