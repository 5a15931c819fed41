#pragma once
// A list to choose from in a small window of its own, before the PC starts: `glyphex call`
// with no board named and no terminal to ask on shows the phonebook's boards this way.
#include <string>
#include <vector>

// The index of the line chosen (Enter on the marked one, or its number typed), or -1 when
// none was (Esc, the window closed). unavailable: there is no display to open a window on.
int sdl_choose(const std::string& title, const std::vector<std::string>& lines, bool& unavailable);
