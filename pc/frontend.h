#pragma once
// What a front end (window, terminal, headless script) does for the emulated PC. The PC calls
// it on the program's single thread of control: when the program polls or waits for the
// keyboard, waits in a delay, sounds the bell or runs a child program.
#include <cstdint>
#include <string>
#include <vector>

struct Pc;

class Frontend {
  public:
    virtual ~Frontend() = default;
    // The program asked whether a key is waiting. idle is true when nothing has happened
    // since the previous empty poll (no key, no screen change, no file work): the front end
    // may then sleep a little until input arrives. A busy program gets a quick turn.
    virtual void poll(Pc& pc, bool idle) = 0;
    // How many of the coming polls, each after some work of the program (not idle), would do
    // nothing at all: neither look at the PC nor put a key nor end the run. A program may do
    // the work of that many steps before it polls again, and then tells skip_polls how many
    // polls it left out; none by default.
    virtual uint64_t quiet_polls(const Pc&) const { return 0; }
    // Count n polls left out of those quiet_polls promised, as if each had happened.
    virtual void skip_polls(Pc&, uint64_t) {}
    // The program waits for a key and the buffer is empty: push one, or end the run.
    virtual void wait_key(Pc& pc) = 0;
    // Wait ms milliseconds of the PC's clock, keeping the front end alive meanwhile.
    virtual void delay(Pc& pc, uint32_t ms) = 0;
    // The bell rang once (the PC has already counted it).
    virtual void bell(Pc&) {}
    // Run a child program and wait for it. argv[0] is the program. Returns its exit status,
    // or -1 when it could not be started.
    virtual int run_child(Pc& pc, const std::vector<std::string>& argv) = 0;
    // Say something to the user off the emulated screen, without changing the picture (a
    // failure the program does not show, what a paste left out). Standard error by default.
    virtual void notice(Pc& pc, const std::string& text);
};

// Thrown by a front end to end the run the way the program's own exit would (the window was
// closed, the script ran out). The program's entry catches it, closes its files and returns.
struct PowerOff {
    int status = 0;
    int signal = 0; // ended by this signal: once the files are closed, it ends the process
};
