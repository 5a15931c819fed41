#pragma once
// Opening a host line from its description: the one entry to the back ends of this folder.
#include "pc/line.h"
#include <memory>
#include <string>

// Open a line from its description: telnet://HOST[:PORT], raw://HOST:PORT,
// ssh://[USER@]HOST[:PORT], serial:/dev/DEVICE[,SPEED][,rtscts], exec:COMMAND or modem. Opening
// never waits for the far end: a connection that fails is reported by a later service. nullptr with
// a message when the description is wrong or the device cannot be opened at all.
std::unique_ptr<LineBackend> open_line(const std::string& address, std::string& error);

// What an ssh://[USER@]HOST[:PORT] line is opened with beyond its address.
struct LineOptions {
    std::string known_hosts;          // the known hosts file (empty: ~/.ssh/known_hosts)
    std::string identity;             // a private key file to log in with
    bool accept_new_host_key = false; // trust a host key not seen before, and add it
    bool can_ask = false;             // the front end can ask the user (a host key, a password)
};
std::unique_ptr<LineBackend> open_line(const std::string& address, const LineOptions& options,
                                       std::string& error);
