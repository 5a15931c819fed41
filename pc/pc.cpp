#include "pc/pc.h"
#include "pc/dos.h"
#include <cstdio>

void pc_bell(Pc& pc) {
    ++pc.beeps;
    ++pc.activity;
    if (pc.frontend) pc.frontend->bell(pc);
}

void Frontend::notice(Pc&, const std::string& text) {
    std::fprintf(stderr, "glyphex: %s\n", text.c_str());
}

void pc_notice(Pc& pc, const std::string& text) {
    if (pc.frontend)
        pc.frontend->notice(pc, text);
    else
        std::fprintf(stderr, "glyphex: %s\n", text.c_str());
}

void pc_pace_byte_at_baud(Pc& pc) {
    // 10 bits at baud bits a second is 10000 / baud ms; the remainder carries to the next byte.
    pc.pace_remainder += 10000;
    uint64_t ms = pc.pace_remainder / pc.baud;
    pc.pace_remainder %= pc.baud;
    if (ms > 0) dos_delay_ms(pc, uint32_t(ms));
}
