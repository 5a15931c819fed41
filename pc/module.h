#pragma once
// The parts of the program that only some runs use (the window, the terminal, SSH) live in
// shared objects of their own, opened when a run needs one, so that every other run starts
// without their libraries. They are looked for only beside the running executable: in
// `../lib/glyphex/` of its folder (an install) and in its own folder (the build tree), never in
// the current folder or a folder named by the environment.
#include <string>

// The address of the C entry `entry` of the module `file` (a bare name such as
// "glyphex-sdl.so"), or nullptr with the reason in why (the module's path and dlerror's words).
// A module, once loaded, stays loaded until the program ends.
void* load_module_entry(const char* file, const char* entry, std::string& why);
