#pragma once
// Settings and the configuration file: the default load at start-up and the configuration
// menu (processor speed, load and save).
//
// The file is 210 raw bytes: cpu_mhz, 0, capture_name (100 bytes), 0, dump_name (100 bytes), 0,
// dump_delay_ms, 0, graphics_cursor, 0, atascii_mode, 0; each number as its low 8 bits.
#include "core/glyphex.h"
#include <cstddef>
#include <cstdint>
#include <cstdio>

constexpr std::size_t CONFIG_FILE_SIZE = 210;

// Start-up: load the file named by config_name, or say that the default file is missing.
void load_default_config(Glyphex& g);
// The configuration menu, until F10.
void config_menu(Glyphex& g);
void draw_config_menu(Glyphex& g);
// Ask for the file name (Enter alone keeps config_name) and open it with mode "rb" or "wb".
// Returns the open file, or nullptr after "\nCould not open configuration file\n".
FILE* ask_config_file(Glyphex& g, const char* mode);
// Read the record from the open file into the settings and close the file; nothing when file
// is nullptr. A file shorter than 210 bytes sets only the members whose bytes it holds in full:
// a member cut by the end of the file, and every member after it, keep their values. Bytes
// beyond 210 are not read. Each name buffer ends with a NUL whatever the file holds.
void read_config(Glyphex& g, FILE* file);
// Write the 210 bytes to the open file and close it; nothing when file is nullptr.
void write_config(Glyphex& g, FILE* file);
// The S command: ask for the file name and write the 210 bytes in place of the old file, which
// stays whole until the new one is complete; a failure shows the open failure's message.
void save_config(Glyphex& g);
// The M command: ask for the processor speed in MHz and show it.
void speed_prompt(Glyphex& g);

// The 210 bytes that a save writes for the settings, and the load of such bytes (the first
// length of them) into the settings, as read_config does.
void config_image(const Settings& s, uint8_t (&image)[CONFIG_FILE_SIZE]);
void apply_config_image(Settings& s, const uint8_t* image, std::size_t length);
