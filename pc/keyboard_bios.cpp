/*
 * Keeps the emulated key buffer, a ring counted from head: pushes go in at the tail, and
 * bios_take_key removes at the head, handing control to the front end while the ring is empty.
 * Each slot carries a pasted mark, which lets a change of keyboard use discard pasted keys alone.
 */
#include "pc/keyboard_bios.h"

namespace {
bool push(Pc& pc, uint8_t ch, uint8_t scan, bool pasted) {
    KeyboardBuffer& k = pc.keyboard;
    if (k.count == KEYBOARD_BUFFER_KEYS) {
        pc_bell(pc);
        return false;
    }
    int tail = (k.head + k.count) % KEYBOARD_BUFFER_KEYS;
    k.chars[tail] = ch;
    k.scans[tail] = scan;
    k.pasted[tail] = pasted;
    ++k.count;
    return true;
}

// Takes the pasted keys out of the buffer; the keys typed by hand keep their order.
void drop_pasted(KeyboardBuffer& k) {
    int kept = 0;
    // Compacts in place: kept never passes i, so no unread slot is overwritten. Typed a, pasted x,
    // typed b becomes a, b.
    for (int i = 0; i < k.count; ++i) {
        int from = (k.head + i) % KEYBOARD_BUFFER_KEYS;
        if (k.pasted[from]) continue;
        int to = (k.head + kept) % KEYBOARD_BUFFER_KEYS;
        k.chars[to] = k.chars[from];
        k.scans[to] = k.scans[from];
        k.pasted[to] = false;
        ++kept;
    }
    k.count = kept;
}
} // namespace

bool keyboard_push(Pc& pc, uint8_t ch, uint8_t scan) {
    return push(pc, ch, scan, false);
}

bool keyboard_push_pasted(Pc& pc, uint8_t ch, uint8_t scan) {
    return push(pc, ch, scan, true);
}

KeyboardUse keyboard_set_use(Pc& pc, KeyboardUse use) {
    KeyboardUse before = pc.keyboard.use;
    pc.keyboard.use = use;
    if (use != before && use != KeyboardUse::Text) drop_pasted(pc.keyboard);
    return before;
}

BiosKey bios_take_key(Pc& pc) {
    while (keyboard_empty(pc)) {
        if (!pc.frontend) return {0, 0};
        pc.frontend->wait_key(pc);
    }
    KeyboardBuffer& k = pc.keyboard;
    BiosKey key{k.chars[k.head], k.scans[k.head]};
    // The watcher runs while the key is still in the buffer.
    if (pc.key_watch) pc.key_watch->before_take(pc, key.ch, key.scan);
    k.head = (k.head + 1) % KEYBOARD_BUFFER_KEYS;
    --k.count;
    // Makes the next poll count as not idle.
    ++pc.activity;
    return key;
}
