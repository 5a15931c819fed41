#include "shell/key_reader.h"
#include "pc/keyboard_bios.h"

namespace {
struct ScanEntry {
    uint16_t scan;
    KeyCode code;
};

// Scan codes of the keys whose character byte is 0, and the key code each yields. An Alt-letter
// or Alt-digit yields a character code (most Alt-letters the control code of their letter). The
// last entry ends the search and gives KEY_UNKNOWN for every scan code that is not listed.
constexpr ScanEntry SCAN_TABLE[90] = {
    {0x10, 17},  // Alt-Q
    {0x11, 23},  // Alt-W
    {0x12, 5},   // Alt-E
    {0x13, 18},  // Alt-R
    {0x14, 20},  // Alt-T
    {0x15, 25},  // Alt-Y
    {0x16, 21},  // Alt-U
    {0x17, 127}, // Alt-I
    {0x18, 15},  // Alt-O
    {0x19, 16},  // Alt-P
    {0x1E, 1},   // Alt-A
    {0x1F, 19},  // Alt-S
    {0x20, 4},   // Alt-D
    {0x21, 6},   // Alt-F
    {0x22, 253}, // Alt-G
    {0x23, 126}, // Alt-H
    {0x24, 10},  // Alt-J
    {0x25, 11},  // Alt-K
    {0x26, 12},  // Alt-L
    {0x2C, 26},  // Alt-Z
    {0x2D, 24},  // Alt-X
    {0x2E, 3},   // Alt-C
    {0x2F, 22},  // Alt-V
    {0x30, 2},   // Alt-B
    {0x31, 14},  // Alt-N
    {0x32, 155}, // Alt-M
    {0x78, 123}, // Alt-1
    {0x79, 0},   // Alt-2
    {0x7A, 96},  // Alt-3
    {0x7B, 156}, // Alt-4
    {0x7C, 157}, // Alt-5
    {0x7D, 255}, // Alt-6
    {0x7E, 254}, // Alt-7
    {0x48, KEY_UP},
    {0x50, KEY_DOWN},
    {0x4B, KEY_LEFT},
    {0x4D, KEY_RIGHT},
    {0x73, KEY_CTRL_LEFT},
    {0x74, KEY_CTRL_RIGHT},
    {0x47, KEY_HOME},
    {0x4F, KEY_END},
    {0x77, KEY_CTRL_HOME},
    {0x75, KEY_CTRL_END},
    {0x49, KEY_PGUP},
    {0x51, KEY_PGDN},
    {0x84, KEY_CTRL_PGUP},
    {0x76, KEY_CTRL_PGDN},
    {0x52, KEY_INS},
    {0x53, KEY_DEL},
    // F1..F10
    {0x3B, KEY_F1},
    {0x3C, KEY_F2},
    {0x3D, KEY_F3},
    {0x3E, KEY_F4},
    {0x3F, KEY_F5},
    {0x40, KEY_F6},
    {0x41, KEY_F7},
    {0x42, KEY_F8},
    {0x43, KEY_F9},
    {0x44, KEY_F10},
    // Alt-F1..Alt-F10
    {0x68, KEY_ALT_F1},
    {0x69, KEY_ALT_F2},
    {0x6A, KEY_ALT_F3},
    {0x6B, KEY_ALT_F4},
    {0x6C, KEY_ALT_F5},
    {0x6D, KEY_ALT_F6},
    {0x6E, KEY_ALT_F7},
    {0x6F, KEY_ALT_F8},
    {0x70, KEY_ALT_F9},
    {0x71, KEY_ALT_F10},
    // Shift-F1..Shift-F10
    {0x54, KEY_SHIFT_F1},
    {0x55, KEY_SHIFT_F2},
    {0x56, KEY_SHIFT_F3},
    {0x57, KEY_SHIFT_F4},
    {0x58, KEY_SHIFT_F5},
    {0x59, KEY_SHIFT_F6},
    {0x5A, KEY_SHIFT_F7},
    {0x5B, KEY_SHIFT_F8},
    {0x5C, KEY_SHIFT_F9},
    {0x5D, KEY_SHIFT_F10},
    // Ctrl-F1..Ctrl-F10
    {0x5E, KEY_CTRL_F1},
    {0x5F, KEY_CTRL_F2},
    {0x60, KEY_CTRL_F3},
    {0x61, KEY_CTRL_F4},
    {0x62, KEY_CTRL_F5},
    {0x63, KEY_CTRL_F6},
    {0x64, KEY_CTRL_F7},
    {0x65, KEY_CTRL_F8},
    {0x66, KEY_CTRL_F9},
    {0x67, KEY_CTRL_F10},
    // end of table
    {0, KEY_UNKNOWN},
};
} // namespace

KeyCode key_code_for_scan(uint8_t scan) {
    for (const ScanEntry& e : SCAN_TABLE)
        if (e.scan == 0 || e.scan == scan) return e.code;
    return KEY_UNKNOWN;
}

KeyCode take_key(Glyphex& g) {
    BiosKey key = bios_take_key(g.pc);
    if (key.ch != 0) return key.ch;
    return key_code_for_scan(key.scan);
}

void wait_key(Glyphex& g) {
    while (read_key(g) == KEY_NONE) {
    }
}
