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
