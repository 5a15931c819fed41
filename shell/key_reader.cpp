#include "shell/key_reader.h"
#include "pc/keyboard_bios.h"

namespace {
struct ScanEntry {
    uint16_t scan;
    uint16_t code;
};

// Scan codes of the keys whose character byte is 0, and the key code each yields. The last
// entry ends the search and gives 255 for every scan code that is not listed.
constexpr ScanEntry SCAN_TABLE[90] = {
    {0x10, 17},
    {0x11, 23},
    {0x12, 5},
    {0x13, 18},
    {0x14, 20},
    {0x15, 25},
    {0x16, 21},
    {0x17, 127},
    {0x18, 15},
    {0x19, 16},
    {0x1E, 1},
    {0x1F, 19},
    {0x20, 4},
    {0x21, 6},
    {0x22, 253},
    {0x23, 126},
    {0x24, 10},
    {0x25, 11},
    {0x26, 12},
    {0x2C, 26},
    {0x2D, 24},
    {0x2E, 3},
    {0x2F, 22},
    {0x30, 2},
    {0x31, 14},
    {0x32, 155},
    {0x78, 123},
    {0x79, 0},
    {0x7A, 96},
    {0x7B, 156},
    {0x7C, 157},
    {0x7D, 255},
    {0x7E, 254},
    {0x48, 240},
    {0x50, 241},
    {0x4B, 243},
    {0x4D, 242},
    {0x73, 0x804E},
    {0x74, 0x8049},
    {0x47, 0x8045},
    {0x4F, 0x804C},
    {0x77, 0x8046},
    {0x75, 0x804D},
    {0x49, 0x8047},
    {0x51, 0x804A},
    {0x84, 0x8048},
    {0x76, 0x804B},
    {0x52, 206},
    {0x53, 207},
    // F1..F10
    {0x3B, 210},
    {0x3C, 211},
    {0x3D, 212},
    {0x3E, 213},
    {0x3F, 214},
    {0x40, 215},
    {0x41, 216},
    {0x42, 217},
    {0x43, 218},
    {0x44, 219},
    // Alt-F1..Alt-F10
    {0x68, 220},
    {0x69, 221},
    {0x6A, 222},
    {0x6B, 223},
    {0x6C, 224},
    {0x6D, 225},
    {0x6E, 226},
    {0x6F, 227},
    {0x70, 228},
    {0x71, 229},
    // Shift-F1..Shift-F10
    {0x54, 230},
    {0x55, 231},
    {0x56, 232},
    {0x57, 233},
    {0x58, 234},
    {0x59, 235},
    {0x5A, 236},
    {0x5B, 237},
    {0x5C, 238},
    {0x5D, 239},
    // Ctrl-F1..Ctrl-F10
    {0x5E, 240},
    {0x5F, 241},
    {0x60, 242},
    {0x61, 243},
    {0x62, 244},
    {0x63, 245},
    {0x64, 246},
    {0x65, 247},
    {0x66, 248},
    {0x67, 249},
    // end of table
    {0, 255},
};
} // namespace

KeyCode key_code_for_scan(uint8_t scan) {
    for (const ScanEntry& e : SCAN_TABLE)
        if (e.scan == 0 || e.scan == scan) return KeyCode(e.code);
    return KEY_UNKNOWN;
}

KeyCode read_key(Glyphex& g) {
    if (!bios_key_waiting(g.pc)) return KEY_NONE;
    BiosKey key = bios_take_key(g.pc);
    if (key.ch != 0) return key.ch;
    return key_code_for_scan(key.scan);
}

void wait_key(Glyphex& g) {
    while (read_key(g) == KEY_NONE) {
    }
}
