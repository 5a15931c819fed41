#pragma once
// What the tests and benchmarks use of the host: temporary folders, whole files, child
// processes, the clock and the processor time of a process, programs on the PATH. Free of the
// program's headers, so that files which include the X headers can use it too.
#include <chrono>
#include <initializer_list>
#include <string>
#include <sys/types.h>
#include <vector>

// A fresh temporary folder, removed with its contents at the end of the test.
struct TempDir {
    TempDir();
    ~TempDir();
    std::string path;
    std::string file(const std::string& name) const { return path + "/" + name; }
};

std::string read_file(const std::string& path);
void write_file(const std::string& path, const std::string& bytes);

struct ChildResult {
    int status = -1; // exit status, or 128 and the signal that ended it
    std::string out, err;
};
// Run a program with the given standard input, in the folder cwd (empty: this one).
ChildResult run_program(const std::vector<std::string>& argv, const std::string& input,
                        const std::string& cwd = "");
// Processor time (user and system) that a running process has used so far, in clock ticks;
// -1 when it cannot be read.
long cpu_ticks(pid_t pid);

using Clock = std::chrono::steady_clock;
double seconds_since(Clock::time_point start);
// Sleep between two looks of a wait for a sign.
void pause_ms(int ms);

// The full path of a program on the PATH, or empty.
std::string find_in_path(const std::string& program);

// The bytes of these codes, each 0..255.
std::string bytes_of(std::initializer_list<int> codes);
// How many times part occurs in text.
std::size_t count_of(const std::string& text, const std::string& part);
// The lines of a text snapshot, blanks at their ends taken off.
std::vector<std::string> text_rows(const std::string& text);
