#pragma once
// A program on a pseudo-terminal of this process's own: the program has the terminal as its
// standard input and output, and this side reads what it writes and answers as a terminal
// would. For what tmux cannot show: the bytes themselves, answers to the program's questions, a
// terminal that stops reading or goes away.
#include <chrono>
#include <functional>
#include <string>
#include <sys/ioctl.h>
#include <sys/types.h>
#include <vector>

class PtyProgram {
  public:
    struct Options {
        winsize size{.ws_row = 25, .ws_col = 80, .ws_xpixel = 0, .ws_ypixel = 0};
        std::string term = "xterm";
        // The terminal is the program's controlling one, so that closing this side hangs it up;
        // without, the program only sees its input end.
        bool controlling = true;
        // A program that hangs is ended by SIGALRM after this many seconds (0: never).
        unsigned alarm_seconds = 120;
    };

    // Runs argv (argv[0] a path) in a session of its own in the folder dir, with only TERM and
    // LANG=C.UTF-8 in its environment and its standard error in dir's err.txt.
    PtyProgram(const std::string& dir, const std::vector<std::string>& argv,
               const Options& options);
    // Ends the program if it still runs.
    ~PtyProgram();
    PtyProgram(const PtyProgram&) = delete;
    PtyProgram& operator=(const PtyProgram&) = delete;

    // The terminal was made and the program started.
    bool ok() const { return master_ >= 0 && pid_ > 0; }
    int master() const { return master_; }
    // The program's process; -1 once it has been waited for.
    pid_t pid() const { return pid_; }

    // Reads what the program writes into seen until check passes on it; false when it has not
    // after the timeout, or when the program has closed the terminal.
    bool wait_for(const std::function<bool(const std::string&)>& check,
                  std::chrono::milliseconds timeout = std::chrono::seconds(20));
    // Types the bytes; false when the terminal did not take them all.
    bool send(const std::string& bytes) const;
    // This side goes away: the program's input ends.
    void close_master();
    // Waits at most timeout for the program to end: its wait status, -1 while it still runs.
    int wait_exit(std::chrono::milliseconds timeout);
    // Ends the program with SIGKILL, if it still runs, and waits for it.
    void kill_now();

    std::string seen;

  private:
    int master_ = -1;
    pid_t pid_ = -1;
};
