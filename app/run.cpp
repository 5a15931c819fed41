#include "app/run.h"
#include "atascii/screen_state.h"
#include "shell/startup.h"
#include <csignal>
#include <cstdio>

namespace {
// At the end, what was typed for the host gets this long to reach it.
constexpr int LINE_DRAIN_MS = 2000;
// The exit status of a run that ended with bytes for the host that never reached it.
constexpr int STATUS_NOT_SENT = 3;

// Says how many bytes for the host the line never carried, when there were any.
bool report_not_sent(uint64_t bytes) {
    if (bytes == 0) return false;
    std::fprintf(stderr, "glyphex: line: %llu %s for the host %s not sent\n",
                 static_cast<unsigned long long>(bytes), bytes == 1 ? "byte" : "bytes",
                 bytes == 1 ? "was" : "were");
    return true;
}
} // namespace

RunEnd run_program(Glyphex& g) {
    RunEnd end;
    // What a front end's undo saves and puts back: the ATASCII screen's state.
    AtasciiScreenState state(g);
    g.pc.machine_state = &state;
    struct Unregister {
        Pc& pc;
        ~Unregister() { pc.machine_state = nullptr; }
    } unregister{g.pc};
    try {
        end.status = glyphex_run(g);
    } catch (const PowerOff& off) {
        remove_break_hook(g);
        close_open_streams(g);
        end = {off.status, true, off.signal};
    }
    return end;
}

int shut_down(Pc& pc, std::unique_ptr<Frontend> frontend, const RunEnd& end) {
    frontend.reset();
    pc.frontend = nullptr;
    if (end.signal) {
        report_not_sent(serial_give_up(pc));
        std::signal(end.signal, SIG_DFL);
        std::raise(end.signal);
    }
    int status = end.status;
    if (report_not_sent(serial_drain(pc, LINE_DRAIN_MS)) && status == 0) status = STATUS_NOT_SENT;
    return status;
}
