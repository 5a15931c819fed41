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

bool bios_key_waiting(Pc& pc) {
    if (pc.serial.line) serial_poll_service(pc);
    if (pc.frontend) {
        // An empty poll with nothing done since the previous one means the program is idle.
        uint64_t work = pc.activity + pc.video.generation;
        bool idle = keyboard_empty(pc) && work == pc.last_idle_activity;
        pc.last_idle_activity = work;
        pc.frontend->poll(pc, idle);
    }
    return !keyboard_empty(pc);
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
