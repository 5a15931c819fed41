#pragma once
// What the monitor shows, written to a file: text, raw video memory, picture, or state.
#include "frontends/headless/script.h"
#include "pc/pc.h"
#include <string>

// The screen as UTF-8 text, one line per character row.
std::string snapshot_text(const Pc& pc);
// False with a message when the file cannot be written.
bool write_snapshot(const Pc& pc, SnapshotKind kind, const std::string& path, std::string& error);
