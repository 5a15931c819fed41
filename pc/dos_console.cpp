/*
 * Builds DOS console output, line input and delays on the BIOS calls; what the line editor echoes
 * takes the same teletype path as program output, and the cursor position is kept only in the
 * video adapter.
 */
#include "pc/dos.h"
#include "pc/keyboard_bios.h"
#include "pc/video_bios.h"
#include <cstring>

namespace {
// The colour that the console uses for text in a graphics mode.
constexpr uint8_t CONSOLE_GRAPHICS_COLOR = 3;

void teletype(Pc& pc, uint8_t ch) {
    bios_teletype(pc, ch, CONSOLE_GRAPHICS_COLOR);
}
} // namespace

void dos_putc(Pc& pc, char c) {
    uint8_t ch = uint8_t(c);
    if (ch == '\n') {
        teletype(pc, '\r');
        teletype(pc, '\n');
    } else if (ch == '\t') {
        // At least one blank is written, so a tab at column 8 goes on to 16, while one at column 5
        // writes three.
        do {
            teletype(pc, ' ');
        } while (pc.video.cursor_col[pc.video.active_page] % 8 != 0);
    } else {
        teletype(pc, ch);
    }
}

void dos_write(Pc& pc, const char* text) {
    for (; *text; ++text) dos_putc(pc, *text);
}

void dos_read_line(Pc& pc, char* buffer, std::size_t size) {
    std::size_t length = 0;
    // With no room even for the NUL, no key is taken.
    if (size == 0) return;
    KeyboardUseScope use(pc, KeyboardUse::Line);
    for (;;) {
        BiosKey key = bios_take_key(pc);
        if (key.ch == 0) continue; // keys without a character byte are ignored
        if (key.ch == '\r') {
            dos_write(pc, "\r\n");
            break;
        }
        if (key.ch == 8) {
            if (length > 0) {
                --length;
                dos_write(pc, "\b \b");
            }
            continue;
        }
        if (key.ch == 27) {
            // Start again: DOS shows a backslash and goes to the next line.
            length = 0;
            dos_write(pc, "\\\r\n");
            continue;
        }
        // The last byte stays free for the NUL: with size 10, the tenth character finds length 9
        // and is refused.
        if (length + 1 >= size) {
            pc_bell(pc);
            continue;
        }
        buffer[length++] = char(key.ch);
        dos_putc(pc, char(key.ch));
    }
    buffer[length] = 0;
}

void dos_delay_ms(Pc& pc, uint32_t ms) {
    if (ms == 0) return;
    // Without a front end nothing really waits; the clock just jumps ahead.
    if (pc.frontend)
        pc.frontend->delay(pc, ms);
    else
        pc.clock_ms += ms;
}
