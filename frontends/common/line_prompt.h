#pragma once
// A question of the line (an SSH host key not seen before, a password), asked off the emulated
// screen: the window and the terminal show it over the picture and give it the keys typed while
// it is up. A secret answer is kept in a fixed buffer of its own, never shown (a fixed marker
// stands for it whatever its length), and wiped as soon as it has gone to the line.
#include "pc/pc.h"
#include <array>
#include <cstddef>
#include <string>
#include <vector>

class LinePrompt {
  public:
    LinePrompt() = default;
    LinePrompt(const LinePrompt&) = delete;
    LinePrompt& operator=(const LinePrompt&) = delete;
    ~LinePrompt() { wipe(); }

    // Looks at the line's question (at the front end's turn): true when the prompt came up,
    // went (answered, or the line moved on) or changed since the last look, so that the
    // picture is drawn again.
    bool follow(const Pc& pc);
    bool active() const { return kind_ != LineQuestion::None; }

    // The keys while the prompt is up. A YesNo question takes y (yes) and n (no); Enter and Esc
    // are no. A secret takes text, Backspace erases its last character, Enter sends it, Esc
    // cancels the login (the line is hung up).
    void enter(Pc& pc);
    void escape(Pc& pc);
    void backspace();
    // Text typed (UTF-8): a YesNo question looks at its first character only.
    void text(Pc& pc, const std::string& utf8);
    // Pasted text: its first line goes into a secret (as a password manager pastes), and a line
    // end after it sends it as Enter would (the rest is dropped); a YesNo question takes no
    // paste.
    void paste(Pc& pc, const std::string& utf8);

    // What to show: the question wrapped to lines of at most width characters (ASCII only;
    // a word longer than a line is broken, never cut), a blank line, then the keys, one a line
    // (at most 32 characters). Lines that start with a blank are the keys' lines.
    std::vector<std::string> lines(std::size_t width) const;

    // The longest secret taken, in bytes; more is refused.
    static constexpr std::size_t SECRET_MAX = 255;

  private:
    void send(Pc& pc, bool yes);
    void wipe();

    LineQuestion::Kind kind_ = LineQuestion::None;
    std::string question_;
    std::array<char, SECRET_MAX> secret_{};
    std::size_t secret_size_ = 0;
    bool answered_ = false; // an answer went since the last look
};
