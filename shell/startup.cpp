#include "atascii/screen.h"
#include "display/console.h"
#include "display/gfx.h"
#include "pc/dos.h"
#include "pc/video_bios.h"
#include "shell/config.h"
#include "shell/console_io.h"
#include "shell/main_menu.h"
#include "vt100/reset.h"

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
} // namespace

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
    main_menu(g);
    remove_break_hook(g);
    close_open_streams(g);
    return 0;
}
