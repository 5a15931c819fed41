#pragma once
// The keyboard BIOS (INT 16h) over the emulated keyboard buffer, and the way a front end
// puts keys into it.
#include "pc/frontend.h"
#include "pc/pc.h"
#include <cstdint>

struct BiosKey {
    uint8_t ch;   // character byte (AL)
    uint8_t scan; // scan code (AH)
};

inline bool keyboard_empty(const Pc& pc) {
    return pc.keyboard.count == 0;
}

// 01h: is a key waiting? Leaves it in the buffer. Gives the front end its turn first. Inline:
// the loops poll once a step.
inline bool bios_key_waiting(Pc& pc) {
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
// How many coming polls of a busy program would find no key and do nothing else (the line's
// service idle while the program takes one received byte a step, the front end's own promise):
// the steps a program may take before it polls again.
inline uint64_t bios_quiet_polls(const Pc& pc) {
    if (!keyboard_empty(pc)) return 0;
    uint64_t quiet = pc.frontend ? pc.frontend->quiet_polls(pc) : UINT64_MAX;
    if (pc.serial.line && quiet > 0) {
        uint64_t line = serial_quiet_polls(pc);
        if (line < quiet) quiet = line;
    }
    return quiet;
}
// n of those polls left out, each counted as done after some work.
inline void bios_skip_polls(Pc& pc, uint64_t n) {
    if (pc.frontend) pc.frontend->skip_polls(pc, n);
    pc.last_idle_activity = pc.activity + pc.video.generation;
}
// 00h: take the next key, waiting for one if the buffer is empty.
BiosKey bios_take_key(Pc& pc);

// For front ends: put a key into the buffer. A full buffer drops it with a beep (false).
bool keyboard_push(Pc& pc, uint8_t ch, uint8_t scan);
// For a front end's paste: a key of pasted text, marked as such.
bool keyboard_push_pasted(Pc& pc, uint8_t ch, uint8_t scan);

// For the program: what it now reads keys for. On a change to a line or to commands, pasted
// keys still in the buffer are taken out, so that none reaches a prompt or a menu that did not
// ask for it. Gives the use before.
KeyboardUse keyboard_set_use(Pc& pc, KeyboardUse use);

// Sets the keyboard's use for as long as it lives, and puts back the use before.
class KeyboardUseScope {
  public:
    KeyboardUseScope(Pc& pc, KeyboardUse use) : pc_(pc), before_(keyboard_set_use(pc, use)) {}
    ~KeyboardUseScope() { keyboard_set_use(pc_, before_); }
    KeyboardUseScope(const KeyboardUseScope&) = delete;
    KeyboardUseScope& operator=(const KeyboardUseScope&) = delete;

  private:
    Pc& pc_;
    KeyboardUse before_;
};
