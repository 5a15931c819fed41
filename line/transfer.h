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

// The protocol by its name (xmodem, xmodem-1k, ymodem, zmodem); false when there is none.
bool transfer_protocol_named(const std::string& name, TransferProtocol& protocol);
const char* transfer_protocol_name(TransferProtocol protocol);

// The start of a ZMODEM transfer that a sender puts on the line (ZRQINIT, "**" ZDLE "B00"),
// looked for in a stream read in pieces: where the start's first byte is in p once the whole
// of it has been seen (0 when it began in an earlier piece), or n when it has not been seen.
// matched carries how much of it the pieces so far end with.
std::size_t find_zmodem_start(const uint8_t* p, std::size_t n, int& matched);
