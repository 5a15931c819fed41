#pragma once
// The VT100 screen's output port: every byte the terminal sends (the keys the encoder makes,
// the answers to DSR, DA and ESC Z) leaves through vt_send. Where it goes is chosen by the
// loop when it starts and when it finds the line opened or closed, not byte by byte:
// - the screen: with no host the terminal is its own, and its parser takes what it sends;
// - the line: the line's writer takes it; with echo a key's bytes go into the parser too;
// - gone (the line has closed): keys go into the parser again; an answer to the line's last
//   bytes is lost with the line.
// Bytes the terminal feeds its own parser (the echo, a dump, typing without a host) are
// answered into the parser, wherever the port points.
#include "core/glyphex.h"
#include "vt100/input.h"
#include <cstdint>

void vt_port_to_screen(Glyphex& g);
void vt_port_to_line(Glyphex& g, VtLineWriter write, bool echo);
void vt_port_line_gone(Glyphex& g);

// What a sent byte belongs to: a typed key (shown as well with echo on) or an answer.
enum class VtSends : uint8_t { Key, Answer };

// A byte for the port that does not point at the screen (out of line).
void vt_send_elsewhere(Glyphex& g, uint8_t byte, VtSends what);
// The one point where the terminal's bytes leave. Inline: without a line the screen takes
// every byte at the cost of one test.
inline void vt_send(Glyphex& g, uint8_t byte, VtSends what) {
    if (g.vt.port.to == VtPortTo::Screen)
        vt_input(g, byte);
    else
        vt_send_elsewhere(g, byte, what);
}

// A byte into the terminal's own parser, whatever the port points at; what the parser
// answers it goes back into the parser. Inline: a dump plays every byte through it.
void vt_feed_self_elsewhere(Glyphex& g, uint8_t byte);
inline void vt_feed_self(Glyphex& g, uint8_t byte) {
    if (g.vt.port.to == VtPortTo::Screen)
        vt_input(g, byte);
    else
        vt_feed_self_elsewhere(g, byte);
}
