#include "core/glyphex.h"

void close_open_streams(Glyphex& g) {
    if (g.run.capture) {
        std::fclose(g.run.capture);
        g.run.capture = nullptr;
        g.run.capture_on = 0;
    }
    if (g.run.dump) {
        std::fclose(g.run.dump);
        g.run.dump = nullptr;
        g.run.dump_on = 0;
    }
}

Glyphex::~Glyphex() {
    close_open_streams(*this);
}
