#pragma once
// File transfers over the line with Debian's lrzsz as the protocol engine: `rz` receives and
// `sz` sends XMODEM, YMODEM and ZMODEM, run as a child whose standard input and output are the
// line. A download is received into a private folder inside the download folder and moved to
// its final name only when it is whole: never over an existing file (a new name NAME.1,
// NAME.2, ...), and a transfer that fails or is cancelled keeps what arrived as NAME.part.
#include "pc/line.h"
#include <memory>
#include <string>

std::unique_ptr<LineTransfer> start_transfer(const TransferRequest& request, std::string& error);
