#pragma once
// What the terminal can draw, asked once when the terminal is taken: the primary device
// attributes (a 4 among them: sixel), the kitty graphics protocol's query, and the size of a
// character cell in pixels. The answers are read out of the input and never reach the keys.
#include <cstddef>
#include <string>

struct TerminalAnswers {
    bool answered = false; // the device attributes came: nothing more is on its way
    bool sixel = false;
    bool kitty = false;
    int cell_width = 0, cell_height = 0; // pixels, 0 when not known
    int area_width = 0, area_height = 0; // the text area in pixels, 0 when not known
};

// The answers read out of the bytes the terminal sends, in pieces cut anywhere; what is no
// answer (keys typed meanwhile) is handed on.
class AnswerReader {
  public:
    // Reads size bytes; appends the bytes that are no answer to rest.
    void feed(const char* data, std::size_t size, std::string& rest);
    // The input ends here (the wait is over): a sequence begun is handed on whole.
    void finish(std::string& rest);
    const TerminalAnswers& answers() const { return answers_; }

  private:
    // Takes the sequence at the start of pending_ if it is whole: true when it was taken
    // (an answer, or bytes handed on), false when more bytes are needed.
    bool take(std::string& rest);

    std::string pending_;
    TerminalAnswers answers_;
};

// The kitty query's image id: its answer names it.
constexpr int KITTY_QUERY_ID = 31;
// The queries, device attributes last: every terminal answers those, so their answer ends the
// wait.
std::string terminal_queries();

// Sends the queries and reads the answers from standard input for at most wait_ms. Keys typed
// meanwhile are appended to typed.
TerminalAnswers query_terminal(int wait_ms, std::string& typed);
