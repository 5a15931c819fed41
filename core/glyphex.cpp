/*
 * Shuts the capture and dump streams, clearing each stream's pointer and on flag together so that
 * a repeated close does nothing.
 */
#include "core/glyphex.h"
#include "pc/dos.h"
#include <cerrno>
#include <cstring>
#include <string>

namespace {
void report_capture_failure(Glyphex& g, int error) {
    pc_notice(g.pc, std::string("capture off: the capture file takes no more (") +
                        std::strerror(error) + "); it holds what was captured before");
}
} // namespace

void close_capture(Glyphex& g) {
    FILE* f = g.run.capture;
    g.run.capture = nullptr;
    g.run.capture_on = 0;
    if (f && dos_fclose(g.pc, f) != 0) report_capture_failure(g, errno);
}

void capture_write_failed(Glyphex& g) {
    // Taken first, since the dos_fclose below may overwrite errno before the reason is reported.
    int error = errno;
    FILE* f = g.run.capture;
    g.run.capture = nullptr;
    g.run.capture_on = 0;
    g.run.capture_lost = 1;
    // The result is ignored: the first error is the one reported.
    if (f) dos_fclose(g.pc, f);
    report_capture_failure(g, error);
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
    // The closes go through the pc reference, so the Pc must outlive this object.
    close_open_streams(*this);
}
