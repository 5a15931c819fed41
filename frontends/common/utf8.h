#pragma once
// UTF-8 for the front ends that write characters as text (snapshots, the terminal).
#include <string>

void append_utf8(char32_t c, std::string& out);
