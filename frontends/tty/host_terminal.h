#pragma once
// The host terminal on standard input and output: taken into raw mode on the alternate screen,
// and given back exactly as it was on every way out — normal return, exit(), a terminating or
// fatal signal — and around child programs.
#include <cstddef>
#include <string>

struct TerminalSize {
    int columns = 0;
    int rows = 0;
};

// Take the terminal: save its modes, switch to raw mode and the alternate screen, install the
// signal handlers that give it back. False with the reason when stdin or stdout is no terminal.
bool host_terminal_take(std::string& why_not);
// Give it back (cooked modes as saved, main screen, cursor shown). Safe to call twice.
void host_terminal_release();
// Take it again after a release (a child program ended).
void host_terminal_retake();
// Raw mode for the keys while the main screen stays (a child's output is being read).
void host_terminal_raw_on_main_screen();
bool host_terminal_taken();

TerminalSize host_terminal_size();
// The signal that asked the program to end (SIGTERM, SIGHUP ...), 0 when none did.
int host_terminal_signal_asking_to_end();
// Readable when a signal asked for attention (a resize, a continue after a stop).
int host_terminal_wake_fd();
// Empty the wake pipe; true when the screen must be redrawn from scratch since the last call
// (resized, or continued after a stop).
bool host_terminal_take_redraw();

// Bytes written to the terminal that it has not read yet.
int host_terminal_backlog();
// Hand the terminal what it can take of the output kept back; the bytes still kept back.
std::size_t host_terminal_flush();
// Show text in the terminal's title (control characters left out); the title it had comes back
// when the terminal is given back.
void host_terminal_set_title(const std::string& text);
// Bytes written first whenever the terminal is given back from the alternate screen (pictures
// taken off it), on every way out; at most 255 bytes.
void host_terminal_set_leave_prefix(const std::string& bytes);
// Write text to the terminal (standard output). While the terminal is taken this never
// waits: what the terminal cannot take yet is kept back and goes at the next flush.
void host_terminal_write(const std::string& text);
