#pragma once
// The status strip that the window and the terminal show off the emulated screen: with a line,
// its address, whether it is connected (connecting, connected, closed and why), the time online
// and the keys for the menu, hang-up and reconnect; for a file to view (glyphex FILE), its
// name, whether it still plays, and the way to the menu.
#include "pc/pc.h"
#include <chrono>
#include <cstddef>
#include <string>
#include <vector>

enum class StripTone { Plain, Good, Busy, Bad, Key };

struct StripPart {
    std::string text;
    StripTone tone = StripTone::Plain;
};

// How a front end names its keys: lead, then each key and what it does, separated by sep
// ("F10 menu  F12 hang up", or "Ctrl-\ 0 menu, h hang up").
struct StripKeys {
    std::string lead;
    std::string sep;
    std::string menu;      // in an emulation loop: to the menu
    std::string leave;     // elsewhere (the menus): out of GLYPHEX
    std::string hang_up;   // while a line is open
    std::string reconnect; // whenever a line was opened
    std::string help;      // the table of the front end's keys, offered when there is room
};
const StripKeys& window_strip_keys();
const StripKeys& terminal_strip_keys();

// Whether there is anything to show: a line was opened in this run, or a file is viewed.
bool strip_shown(const Pc& pc);
// Whether the strip shows a clock that runs (a call that is connected).
bool strip_clock_runs(const Pc& pc);

// The strip at the moment now, at most width characters long (ASCII only): the address and
// the reason are shortened first, then the keys are cut.
std::vector<StripPart> status_strip(const Pc& pc, std::chrono::steady_clock::time_point now,
                                    const StripKeys& keys, std::size_t width);
std::string strip_text(const std::vector<StripPart>& parts);

// A duration as mm:ss under an hour, else h:mm:ss.
std::string online_time(std::chrono::steady_clock::duration d);
