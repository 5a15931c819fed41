#pragma once
// The table of a front end's own keys that its help key shows: first the way on from the
// screen now shown (the menu from an emulation loop, the way out from the menus), then the keys
// the front end keeps for itself, which the PC never receives. ASCII only: the window draws it
// with the PC font and the terminal writes it to any terminal.
#include "pc/pc.h"
#include <string>
#include <vector>

struct OwnKey {
    std::string keys; // how to type it
    std::string what; // what it does
    bool own = true;  // the front end's own key, false for a key of the program
};

std::vector<OwnKey> window_own_keys(const Pc& pc);
std::vector<OwnKey> terminal_own_keys(const Pc& pc);

// The table as lines of at most width characters: the program's keys of this screen, then under
// a heading naming the front end (its name: "window", "terminal") its own keys, each in a column
// as wide as the widest with what it does beside it, and how to close the table.
std::vector<std::string> own_keys_lines(const std::vector<OwnKey>& keys, const std::string& name,
                                        std::size_t width);

// The window's keys for drawing on the Atari screen put into keys before its last entry (the
// key that shows the table): the glyph palette's, and while the ATASCII loop shows the Atari
// screen the mouse's and the block keys'.
void add_window_drawing_keys(const Pc& pc, std::vector<OwnKey>& keys);
