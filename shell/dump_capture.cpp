// The dump and capture files of both emulation loops, and the delay that paces a dump.
#include "shell/dump_capture.h"
#include "atascii/screen.h"
#include "pc/dos.h"
#include "shell/key_reader.h"
#include <cstdio>

int dump_ended(Glyphex& g) {
    if (!g.run.dump) {
        g.run.dump_on = 0;
        return DUMP_NONE;
    }
    // The end of the file, or a read error: either way the dump is over.
    close_dump(g);
    pc_dump_ended(g.pc, g.settings.dump_name);
    return DUMP_NONE;
}

void toggle_dump(Glyphex& g, DumpReport report) {
    if (g.run.dump_on == 1) {
        close_dump(g); // the dump is abandoned
        return;
    }
    close_dump(g); // a stream left without its flag is not kept either
    g.run.dump = dos_fopen(g.pc, g.settings.dump_name, "rb");
    if (g.run.dump && dos_same_file(g.run.dump, g.run.capture)) {
        // The dump would read what it writes into the capture until the disk is full.
        close_dump(g);
        pc_notice(g.pc, "the dump file is the capture file: not dumped");
    }
    if (g.run.dump) {
        g.run.dump_on = 1;
        return;
    }
    g.run.dump_on = 0;
    if (report) report(g);
}

void toggle_capture(Glyphex& g) {
    if (g.run.capture_on == 1) {
        close_capture(g);
    } else {
        close_capture(g); // a stream left without its flag is not kept either
        g.run.capture = dos_fopen(g.pc, g.settings.capture_name, "ab");
        if (g.run.capture && dos_same_file(g.run.capture, g.run.dump)) {
            close_capture(g);
            pc_notice(g.pc, "the capture file is the dump file that is playing: no capture");
        }
        if (g.run.capture)
            g.run.capture_on = 1;
        else
            dos_write(g.pc, "could not open capture file \n");
    }
    draw_status_line(g);
}

void flush_capture(Glyphex& g) {
    if (g.run.capture_on == 1 && g.run.capture && dos_fflush(g.pc, g.run.capture) != 0)
        capture_write_failed(g);
}

void draw_lost_capture(Glyphex& g) {
    g.run.capture_lost = 0;
    draw_status_line(g);
}

void loop_inverse(Glyphex& g) {
    toggle_flag(g.term.inverse);
}
void loop_set_tab(Glyphex& g) {
    set_tab_stop_at_cursor(g.term, 1);
}
void loop_clear_tab(Glyphex& g) {
    set_tab_stop_at_cursor(g.term, 0);
}
void loop_hold(Glyphex& g) {
    flush_capture(g);
    wait_key(g);
}
void loop_menu(Glyphex&) {}
