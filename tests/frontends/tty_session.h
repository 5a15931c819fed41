#pragma once
// Test support for the terminal front end: a private tmux server whose one pane runs the real
// glyphex binary, the keys tmux sends, and what the pane shows as Unicode rows.
#include "support/test_pc.h"
#include <chrono>
#include <functional>
#include <initializer_list>
#include <string>
#include <sys/types.h>
#include <vector>

std::u32string from_utf8(const std::string& s);
std::string utf8(const std::u32string& s);
std::string shell_quote(const std::string& s);

// One tmux server of our own (a socket named after this process) with one pane of the given
// size that runs a shell command.
class Tmux {
  public:
    explicit Tmux(const std::string& command, int width = 100, int height = 30);
    ~Tmux();
    // The server is up and its pane runs the command; else why() says what went wrong.
    bool started() const { return started_; }
    const std::string& why() const { return why_; }

    ChildResult tmux(std::vector<std::string> args) const;
    static const std::string& tmux_path();

    // One key at a time, as a person types: each is a read of its own for the program.
    void keys(std::initializer_list<std::string> names) const;
    // A key name, or "hex:" and bytes that the terminal sends as they are.
    void send(const std::string& k) const;

    std::vector<std::u32string> screen(bool colors = false) const;
    std::u32string row(int r) const;
    std::string show(const std::string& format) const;

    // Waits until what the pane shows passes the check; false after the timeout.
    bool wait_for(const std::function<bool()>& check,
                  std::chrono::milliseconds timeout = std::chrono::seconds(15));
    bool wait_text(const std::u32string& text,
                   std::chrono::milliseconds timeout = std::chrono::seconds(15));

    // The glyphex process in the pane (a child of the pane's shell), 0 when there is none.
    pid_t glyphex_pid() const;

  private:
    std::string socket_;
    std::string why_;
    bool started_ = false;
    mutable pid_t last_program_ = 0; // the program the pane last ran, for the clean-up
};

// The pane command: glyphex in a temporary folder with the environment given, and the
// terminal's modes written down before and after it.
// args are more options for glyphex, after --frontend tty.
std::string glyphex_command(const TempDir& dir, const std::string& env = "",
                            const std::string& args = "");

// The main menu is up in the pane.
bool menu_shown(const Tmux& t);
// The character cells of the ATASCII screen in the pane: every second column.
std::u32string atari_row(const std::u32string& pane_row);
