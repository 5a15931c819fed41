#pragma once
// A board on 127.0.0.1 that takes one call and runs a shell command on it: the caller's socket
// becomes the command's standard input and output (lrzsz's sz or rz for the transfer tests),
// run in the given folder.
#include <atomic>
#include <chrono>
#include <cstddef>
#include <string>
#include <thread>

class ProgramBoard {
  public:
    // stop_after: the board hangs up once it has sent that many bytes (0: never), its program
    // killed.
    ProgramBoard(const std::string& command, const std::string& folder, std::size_t stop_after = 0);
    ~ProgramBoard();
    ProgramBoard(const ProgramBoard&) = delete;
    ProgramBoard& operator=(const ProgramBoard&) = delete;

    std::string spec() const { return "raw://127.0.0.1:" + std::to_string(port_); }
    // The program's wait status, once it has ended (-1 before).
    int status() const { return status_; }
    // Waits for the program to end, at most limit: its wait status, -1 when it has not ended.
    int wait_status(std::chrono::seconds limit) const;

    // A shell command for a board that takes an upload by ZMODEM (rz), waits for the caller to
    // send a "g", then sends file by ZMODEM (sz) at a slow pace, so that a test can cancel it
    // while it runs; sz's exit status goes to the file sz.status.
    static std::string upload_then_slow_download(const std::string& file);

  private:
    static void pass_until(int caller, int program, std::size_t limit);
    int listener_ = -1, port_ = 0;
    std::atomic<int> status_{-1};
    std::thread thread_;
};
