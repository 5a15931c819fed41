// The VT100 screen's output port: its destination and the bytes that do not go straight into
// the parser.
#include "vt100/port.h"

void vt_port_to_screen(Glyphex& g) {
    g.vt.port = VtPort{};
}

void vt_port_to_line(Glyphex& g, VtLineWriter write, bool echo) {
    VtPort& p = g.vt.port;
    p.to = VtPortTo::Line;
    p.line = write;
    p.echo = echo;
}

void vt_port_line_gone(Glyphex& g) {
    VtPort& p = g.vt.port;
    p.to = VtPortTo::Gone;
    p.line = nullptr;
}

void vt_feed_self_elsewhere(Glyphex& g, uint8_t byte) {
    VtPort& p = g.vt.port;
    // Nested only as deep as the parser re-enters itself (an answer fed back in).
    ++p.self;
    vt_input(g, byte);
    --p.self;
}

void vt_send_elsewhere(Glyphex& g, uint8_t byte, VtSends what) {
    VtPort& p = g.vt.port;
    if (p.self > 0) { // answering what the terminal fed itself
        vt_input(g, byte);
        return;
    }
    if (p.to == VtPortTo::Line && p.line) {
        p.line(g, byte);
        if (what == VtSends::Key && p.echo) vt_feed_self_elsewhere(g, byte);
        return;
    }
    // Gone: a key shows on the screen; an answer had only the line to go to.
    if (what == VtSends::Key) vt_feed_self_elsewhere(g, byte);
}
