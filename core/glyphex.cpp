#include "core/glyphex.h"
#include "pc/dos.h"

void close_capture(Glyphex& g) {
    if (g.run.capture) dos_fclose(g.pc, g.run.capture);
    g.run.capture = nullptr;
    g.run.capture_on = 0;
}

void close_dump(Glyphex& g) {
    if (g.run.dump) dos_fclose(g.pc, g.run.dump);
    g.run.dump = nullptr;
    g.run.dump_on = 0;
}

void close_open_streams(Glyphex& g) {
    if (g.run.capture) close_capture(g);
    if (g.run.dump) close_dump(g);
}

Glyphex::~Glyphex() {
    close_open_streams(*this);
}
