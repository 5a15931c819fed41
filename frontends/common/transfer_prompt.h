#pragma once
// The front ends' keys for file transfers: a small prompt over the picture that asks for the
// protocol, then (an upload) the files to send or (an XMODEM download) the name to save under,
// and starts the transfer; and what the strip shows of a transfer while it runs and for a few
// seconds after it ends.
#include "pc/pc.h"
#include <chrono>
#include <cstddef>
#include <string>
#include <vector>

class TransferPrompt {
  public:
    // Opens the prompt for a download or an upload; false with a notice for the user when no
    // line is open or a transfer runs already.
    bool open(const Pc& pc, bool upload, std::string& notice);
    bool active() const { return step_ != Step::None; }

    // The keys while the prompt is up. Each returns a notice for the user (a file missing, a
    // transfer that could not start), empty when there is none. At the protocol, a letter picks
    // it (z ZMODEM, y YMODEM, x XMODEM, k XMODEM-1K) and Enter takes ZMODEM; at the files or the
    // name, text is typed, Backspace erases, Enter goes on. Esc closes the prompt.
    std::string enter(Pc& pc);
    void escape() { close(); }
    void backspace();
    std::string text(Pc& pc, const std::string& utf8);

    // What to show, lines of at most width characters (ASCII only); lines that start with a
    // blank are the keys' lines.
    std::vector<std::string> lines(std::size_t width) const;

    // The longest file list or name taken, in bytes.
    static constexpr std::size_t TEXT_MAX = 1024;

  private:
    enum class Step { None, Protocol, Files, Name };
    void close();
    std::string start(Pc& pc);

    Step step_ = Step::None;
    bool upload_ = false;
    TransferProtocol protocol_ = TransferProtocol::Zmodem;
    std::string typed_;
};

// The upload's files from what was typed: separated by blanks, a name with blanks in double
// quotes. False with the reason when a quote is left open.
bool split_file_list(const std::string& typed, std::vector<std::string>& files, std::string& why);

// What the strip shows of transfers: the one running, with a bar and the key that cancels it,
// then the result of the last one until a key is typed or RESULT_SECONDS have passed.
class TransferStrip {
  public:
    static constexpr int RESULT_SECONDS = 8;
    // Looks at the port at the moment now: true when what to show changed.
    bool follow(const Pc& pc, std::chrono::steady_clock::time_point now);
    // A key was typed: a result shown goes.
    void key() { result_until_ = {}; }
    bool shown() const { return !text_.empty(); }
    // The text, at most width characters; cancel names the key that cancels ("Esc").
    const std::string& text() const { return text_; }
    void set_format(std::size_t width, const std::string& cancel) {
        width_ = width;
        cancel_ = cancel;
    }
    bool running() const { return running_; }

  private:
    uint64_t finished_seen_ = 0;
    bool running_ = false;
    std::chrono::steady_clock::time_point result_until_{};
    std::string text_;
    std::size_t width_ = 79;
    std::string cancel_ = "Esc";
};
