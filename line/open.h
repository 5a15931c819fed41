#pragma once
// Opening a host line from its description: the one entry to the back ends of this folder.
#include "pc/line.h"
#include <memory>
#include <string>

// Open a line from its description: telnet://HOST[:PORT], raw://HOST:PORT,
// serial:/dev/DEVICE[,SPEED][,rtscts], exec:COMMAND or modem. Opening never waits for the far
// end: a connection that fails is reported by a later service. nullptr with a message when
// the description is wrong or the device cannot be opened at all.
std::unique_ptr<LineBackend> open_line(const std::string& address, std::string& error);
