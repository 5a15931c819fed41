#include "pc/keyboard_bios.h"

bool keyboard_push(Pc& pc, uint8_t ch, uint8_t scan) {
    KeyboardBuffer& k = pc.keyboard;
    if (k.count == KEYBOARD_BUFFER_KEYS) {
        pc_bell(pc);
        return false;
    }
    int tail = (k.head + k.count) % KEYBOARD_BUFFER_KEYS;
    k.chars[tail] = ch;
    k.scans[tail] = scan;
    ++k.count;
    return true;
}

BiosKey bios_take_key(Pc& pc) {
    while (keyboard_empty(pc)) {
        if (!pc.frontend) return {0, 0};
        pc.frontend->wait_key(pc);
    }
    KeyboardBuffer& k = pc.keyboard;
    BiosKey key{k.chars[k.head], k.scans[k.head]};
    k.head = (k.head + 1) % KEYBOARD_BUFFER_KEYS;
    --k.count;
    ++pc.activity;
    return key;
}
