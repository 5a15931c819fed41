#include "pc/pc.h"
#include <cstdio>

void pc_bell(Pc& pc) {
    ++pc.beeps;
    ++pc.activity;
    if (pc.frontend) pc.frontend->bell(pc);
}

uint8_t* pc_video_memory(Pc& pc) {
    ++pc.video.generation;
    return pc.video.memory;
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
