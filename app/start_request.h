#pragma once
// The command line's ways into GLYPHEX other than the main menu: a file to view, a saved
// screen to edit. Each is checked here, before any front end starts, so that a bad one is
// refused with a clear message and nothing else happens.
#include "core/glyphex.h"
#include <cstddef>
#include <string>

// View FILE: play it as the dump, on the Atari screen or (ascii) the VT100 screen.
// delay_ms -1 keeps the configured delay.
bool make_view_request(const std::string& file, bool ascii, int translation, long delay_ms,
                       StartRequest& out, std::string& error);
// What to do with the metadata record (SAUCE) at the end of a file to view or render: leave
// it out of what plays (the default), or play the file whole.
enum class SauceUse { Skip, Draw };
struct SauceScan;
struct ArtLimit;
// The file to view or render as it should play: when it ends in a SAUCE record (and use is
// Skip), limit is set so that the PC's reads of that file end with its art; the dump still
// opens it by its own name. The scan goes to scan; a record that is not taken is named on
// standard error with its reason.
bool play_without_sauce(const std::string& file, SauceUse use, ArtLimit& limit, std::string& error,
                        SauceScan* scan = nullptr);
// Load SPEC, "FILE" or "FILE:N": screen N (from 1; the last without :N) of a screen file.
bool make_load_request(const std::string& argument, StartRequest& out, std::string& error);
// A call on the line: straight into the loop that talks to it, the Atari screen's unless
// ascii (then the VT100 screen's).
StartRequest make_call_request(bool ascii);
// An argument that is a line's address rather than a file, as terminals take a URL:
// telnet://, raw://, ssh:// or serial:.
bool is_line_address(const std::string& argument);

// The whole of a file of at most MAX_INPUT_BYTES (a FIFO that no program writes to and a
// folder are refused); false with a message.
constexpr std::size_t MAX_INPUT_BYTES = std::size_t(16) << 20;
bool read_whole_file(const std::string& path, std::string& bytes, std::string& error);
// A decimal number in [low, high]; false when the text is anything else.
bool parse_number(const std::string& text, long low, long high, long& value);
