#include "pc/pc.h"

void pc_bell(Pc& pc) {
    ++pc.beeps;
    ++pc.activity;
    if (pc.frontend) pc.frontend->bell(pc);
}

uint8_t* pc_video_memory(Pc& pc) {
    ++pc.video.generation;
    return pc.video.memory;
}
