#pragma once
// The file a render writes, whole or not at all: a new file is made beside it under a unique
// name and renamed over it once written, flushed and closed without error; on any failure the
// new file is removed and the old one stays as it was. A new file gets the mode a new file
// gets (the umask), a replaced one keeps its mode; a link is followed. A name that is no plain
// file (a device, a FIFO) is written itself.
//
// A name that render chose itself is written only where nothing is called so yet: the new
// file is put in place with a rename that never replaces (one that appeared meanwhile stays).
//
// An ending signal (SIGINT, SIGTERM, SIGHUP) removes the new file being written before it
// ends the process as that signal does.
#include "pc/pc.h"
#include <cstdio>
#include <string>

// From now on the ending signals end the process, a new file being written removed first
// (the program's Ctrl-Break hook would have the interrupt ignored: a render has no keyboard),
// and a write beyond the file size limit fails as on a full disk.
void render_catch_ending_signals();

// A progress line stands on the terminal (true) or was cleared: the message of a signal then
// begins on the next line.
void render_progress_shown(bool shown);

class RenderOutput {
  public:
    RenderOutput() = default;
    ~RenderOutput(); // abandons a file not committed
    RenderOutput(const RenderOutput&) = delete;
    RenderOutput& operator=(const RenderOutput&) = delete;

    // Start writing the file of that name; false with a message (nothing touched). With
    // replace false, a name that is there already (a file, a link, anything) is refused.
    bool open(Pc& pc, const std::string& path, std::string& error, bool replace = true);
    std::FILE* stream() const { return stream_; }
    // Put the written file in place; false with a message, the new file removed.
    bool commit(Pc& pc, std::string& error);
    // Remove the new file; the old one stays as it was.
    void abandon();

  private:
    std::string path_;
    std::string temp_; // the new file, empty when the name itself is written
    std::string target_;
    std::FILE* stream_ = nullptr;
    bool replace_ = true;
};

// The message for a name render chose that is taken already.
std::string render_output_exists(const std::string& path);
