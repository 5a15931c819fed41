#pragma once
// The DOS services a program of the emulated PC uses: console output (its standard output),
// console line input (its standard input), files, the Ctrl-Break hook, child programs and the
// clock.
#include "pc/pc.h"
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

// Console output through the teletype: "\n" is CR LF, a tab moves to the next multiple of 8,
// BEL rings the bell.
void dos_putc(Pc& pc, char ch);
void dos_write(Pc& pc, const char* text);

// Console line input: keys are echoed; Backspace takes back a character, Esc starts the line
// again, Enter ends it (echoed as CR LF, not stored). At most size - 1 characters are taken; a
// character beyond that is refused with a beep. The line is NUL-terminated. While it reads, the
// keyboard is in use for a line (a paste types characters, never the line's end).
void dos_read_line(Pc& pc, char* buffer, std::size_t size);

// Open a file as a buffered byte stream ("rb", "wb", "ab", "r+b"). Trailing blanks of the name
// are not part of it, as in DOS. A directory or an empty name does not open, nor a FIFO that
// nobody is at the other end of: the open never waits. Child programs do not inherit the
// file. nullptr on failure.
FILE* dos_fopen(Pc& pc, const char* name, const char* mode);
// Whether two open streams are the same file.
bool dos_same_file(FILE* a, FILE* b);
// Byte traffic on such a stream; counted as work so the polls around it are not idle.
inline int dos_getc(Pc& pc, FILE* stream) {
    pc_note_activity(pc);
    return getc_unlocked(stream); // the stream's own buffer; one thread only
}
// EOF when the write failed. Unlocked like dos_getc: a window's process has threads of its
// own (SDL's), and stdio would otherwise take the stream's lock for every captured byte.
inline int dos_fputc(Pc& pc, int byte, FILE* stream) {
    pc_note_activity(pc);
    return putc_unlocked(byte, stream);
}
std::size_t dos_fwrite(Pc& pc, const void* data, std::size_t size, FILE* stream);
// Hand what has been written to the host's file, or hand it over and close the stream (0, or
// EOF on failure). Neither is counted as work: the loops flush the capture on an empty poll,
// which must stay idle.
int dos_fflush(Pc& pc, FILE* stream);
int dos_fclose(Pc& pc, FILE* stream);
// Cut the file of the stream back to size bytes (what was written after them is gone).
bool dos_ftruncate(Pc& pc, FILE* stream, long size);
// The size of the stream's file, -1 when unknown.
long dos_fsize(Pc& pc, FILE* stream);

// A file written whole, then put in place of the one of that name: the old file stays as it
// was until the new one is complete. A new file is made in the same folder and renamed over
// the old one; where the folder takes no new file but the old one is writable, or the name is
// no plain file (a device), the file itself is written.
struct DosReplacement {
    FILE* stream = nullptr;
    std::string temp;   // the new file, empty when writing in place
    std::string target; // the file it replaces
};
// With in_place false a plain file is only ever replaced whole: where no new file can be made
// beside it, the open fails and the old file is not touched.
bool dos_replace_open(Pc& pc, const char* name, DosReplacement& out, bool in_place = true);
// Put the new file in place; false (and the old file as it was, where a new one was made)
// when anything failed.
bool dos_replace_commit(Pc& pc, DosReplacement& r);

// Ctrl-Break hook: between install and remove the host's interrupt signal does not end the
// program; the previous disposition comes back at removal.
void dos_install_break_hook(Pc& pc);
void dos_remove_break_hook(Pc& pc);

// Run a DOS command line through the command interpreter (COMSPEC, else the user's shell,
// given -c and the line) and wait for it. Returns the exit status or -1.
int dos_run_command(Pc& pc, const char* line);
// Run the command interpreter interactively and wait for it.
int dos_run_shell(Pc& pc);
// The interpreter that dos_run_command and dos_run_shell start.
std::string dos_command_interpreter();

// Wait n milliseconds on the PC's clock.
void dos_delay_ms(Pc& pc, uint32_t ms);

// For front ends that show a child's output on the emulated screen: run argv with no input
// and feed what it writes through the console output. Returns the exit status or -1.
int run_child_on_console(Pc& pc, const std::vector<std::string>& argv);
