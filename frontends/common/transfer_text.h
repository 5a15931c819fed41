#pragma once
// A file transfer's progress in words, as the window's strip, the terminal's hint row and the
// headless front end's standard error show it.
#include "pc/line.h"
#include <chrono>
#include <string>

// "receiving art.bin  524288 of 1048576 bytes  50 %  2.1 MB/s  0:01 left" (what is known of
// it); width > 0 draws a bar of that many characters before the numbers.
std::string transfer_text(const TransferProgress& p, std::chrono::steady_clock::duration elapsed,
                          int bar_width = 0);
