// GLYPHEX's start-up sequence, the main menu, and the shut-down.
#include "shell/startup.h"
#include "atascii/screen.h"
#include "display/gfx.h"
#include "display/text_console.h"
#include "pc/dos.h"
#include "pc/video_bios.h"
#include "shell/ascii_loop.h"
#include "shell/atascii_loop.h"
#include "shell/config.h"
#include "shell/dump_capture.h"
#include "shell/main_menu.h"
#include "shell/menu_io.h"
#include "vt100/reset.h"
#include <cstring>

namespace {
struct BulletinBoard {
    const char* name;
    const char* phone;
};
constexpr BulletinBoard BULLETIN_BOARDS[] = {
    {"Bit Bazaar", "(212) 555-0142"},
    {"Antic Attic", "(312) 555-0117"},
    {"Player Six", "(415) 555-0188"},
};

void print_banner(Glyphex& g) {
    print(g, "--  GLYPHEX Version 0.0.A --\n");
    print(g, "\n02-FEB-91  This is test version A of the ATARI screen maker.\n");
    print(g, "GLYPHEX emulates ATARI 8 bit computer character graphics\n");
    print(g, "and screen control functions and is meant to be used\n");
    print(g, "in conjunction with CALLNET.\n");
    print(g, "Call the following bulletin boards for more information\n");
    print(g, "on this ATASCII screen maker:\n");
    for (const BulletinBoard& board : BULLETIN_BOARDS)
        printf_out(g, "%-12s%s\n", board.name, board.phone);
}
void copy_name(char* to, const char* from) {
    std::size_t n = strnlen(from, NAME_SIZE - 1);
    std::memcpy(to, from, n);
    to[n] = 0;
}

// A run asked for on the command line (a file to view, a saved screen, a call) goes straight
// into its emulation loop, with the settings it names changed for this run; F10 then leads to
// the menu as always.
void start_as_requested(Glyphex& g) {
    const StartRequest& s = g.start;
    if (s.kind == StartRequest::Menu) return;
    if (s.graphics_cursor == 0 || s.graphics_cursor == 1)
        g.settings.graphics_cursor = s.graphics_cursor;
    if (s.kind == StartRequest::View) {
        g.settings.atascii_mode = s.atascii_mode == 1 ? 1 : 0;
        copy_name(g.settings.dump_name, s.dump_name);
        g.settings.translation = s.translation;
        if (s.dump_delay_ms >= 0 && s.dump_delay_ms <= UINT16_MAX)
            g.settings.dump_delay_ms = uint16_t(s.dump_delay_ms);
        toggle_dump(g, nullptr); // the file was found readable before the run began
    } else if (s.kind == StartRequest::Call) {
        g.settings.atascii_mode = s.atascii_mode == 1 ? 1 : 0;
    } else {
        g.settings.atascii_mode = 1;
        if (s.screen_name[0]) copy_name(g.settings.screen_name, s.screen_name);
        atascii_load(g, s.cells);
    }
    if (g.settings.atascii_mode == 1)
        atascii_emulation_loop(g);
    else
        ascii_emulation_loop(g);
}
} // namespace

void install_break_hook(Glyphex& g) {
    dos_install_break_hook(g.pc);
}
void remove_break_hook(Glyphex& g) {
    dos_remove_break_hook(g.pc);
}

int glyphex_run(Glyphex& g) {
    load_default_config(g);
    install_break_hook(g);
    print_banner(g);
    read_video_state(g);
    draw_title_line(g);
    set_bios_cursor(g, 23, 0);
    vt_startup(g);
    // The ATASCII screen is cleared once in graphics mode; the text mode is back for the menu.
    gfx_set_mode(g, 4);
    atascii_clear(g);
    gfx_set_mode(g, 2);
    start_as_requested(g);
    main_menu(g);
    remove_break_hook(g);
    close_open_streams(g);
    return 0;
}
