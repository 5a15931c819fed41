#pragma once
// UTF-8 for what writes characters as text: the snapshots, the terminal, the render, FLIPTX.
#include <string>

void append_utf8(char32_t c, std::string& out);
