#pragma once
// The makers of the line back ends, one file each; open_line picks one by the description.
#include "pc/line.h"
#include <memory>
#include <string>

std::unique_ptr<LineBackend> make_raw_line(const std::string& host, const std::string& port);
std::unique_ptr<LineBackend> make_telnet_line(const std::string& host, const std::string& port);
// device: the path; speed: bits a second (0 leaves it); rtscts: hardware flow control.
std::unique_ptr<LineBackend> make_serial_line(const std::string& device, unsigned speed,
                                              bool rtscts, std::string& error);
std::unique_ptr<LineBackend> make_exec_line(const std::string& command);
std::unique_ptr<LineBackend> make_modem_line();
// How an SSH line checks the host and logs in (line/open.h's LineOptions, for one line).
struct SshSettings {
    std::string known_hosts; // empty: ~/.ssh/known_hosts
    std::string identity;    // a private key to log in with instead of the agent and ~/.ssh
    bool accept_new_host_key = false;
    bool can_ask = false; // the front end puts the line's questions to the user
};
std::unique_ptr<LineBackend> make_ssh_line(const std::string& user, const std::string& host,
                                           const std::string& port, const SshSettings& settings);
