#pragma once
// What the monitor shows, written to a file: text, raw video memory, picture, state, or the
// rows that have scrolled off the screen.
#include "frontends/headless/script.h"
#include "pc/pc.h"
#include <string>

// The screen as UTF-8 text, one line per character row.
std::string snapshot_text(const Pc& pc);
// The rows scrolled off the screen as UTF-8 text, oldest first, one line a row, read as
// snapshot_text reads the screen.
std::string snapshot_scrollback(const Pc& pc);
// False with a message when the file cannot be written.
bool write_snapshot(const Pc& pc, SnapshotKind kind, const std::string& path, std::string& error);
