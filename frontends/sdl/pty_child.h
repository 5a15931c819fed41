#pragma once
// A host program run in a pseudo-terminal (TERM=dumb), so that it can be typed to from the
// window and what it writes can be shown on the emulated screen.
#include "fonts/utf8.h"
#include <cstdint>
#include <string>
#include <sys/types.h>
#include <vector>

class PtyChild {
  public:
    PtyChild() = default;
    PtyChild(const PtyChild&) = delete;
    PtyChild& operator=(const PtyChild&) = delete;
    // Ends the child if it is still running.
    ~PtyChild();

    // Start argv[0] with the terminal's size rows x cols. False when it cannot be started.
    bool start(const std::vector<std::string>& argv, int rows, int cols);
    // Wait up to timeout_ms for output; append what came to out. False once nothing more can
    // come (every writer has closed the terminal).
    bool read(std::string& out, int timeout_ms);
    void write(const std::string& bytes);
    // True once the child has ended; status is its exit status (-1 when it did not exit
    // normally, or could not run the program).
    bool ended(int& status);
    // Hang up on the child and wait for it to end.
    void hang_up();

  private:
    pid_t pid_ = -1;
    int master_ = -1;
    bool reaped_ = false;
    int status_ = -1;
};

// Turns a host program's output into the bytes that the console shows: UTF-8 characters into
// code page 437 ('?' for those it lacks), line feed, carriage return, backspace, tab and bell
// as they are, escape sequences and other control codes dropped (a dumb terminal's program
// should send none, but some do anyway). Bytes that are no UTF-8 show as '?', one for each
// invalid unit; a character split over two reads comes out whole.
class ConsoleOutputFilter {
  public:
    void feed(const std::string& in, std::string& out);
    // The output has ended: a character cut short shows as '?'.
    void finish(std::string& out);

  private:
    void unit(const Utf8Unit& u, std::string& out);

    enum class State { Text, Escape, Csi, Osc, OscEscape };
    State state_ = State::Text;
    Utf8Stream utf8_;
};
