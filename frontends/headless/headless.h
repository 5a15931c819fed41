#pragma once
// The headless front end: keys come from a script, snapshots go to files, the clock is
// virtual and child programs get no input.
#include "frontends/common/editor.h"
#include "frontends/common/paste.h"
#include "frontends/headless/script.h"
#include "pc/frontend.h"
#include "pc/serial.h"
#include <chrono>
#include <memory>
#include <string>
#include <vector>

class HeadlessFrontend : public Frontend {
  public:
    explicit HeadlessFrontend(std::vector<ScriptCommand> script);
    void poll(Pc& pc, bool idle) override;
    uint64_t quiet_polls(const Pc& pc) const override;
    void skip_polls(Pc& pc, uint64_t n) override;
    void wait_key(Pc& pc) override;
    void delay(Pc& pc, uint32_t ms) override;
    int run_child(Pc& pc, const std::vector<std::string>& argv) override;

  private:
    // The program asks for a key: take snapshots and put the next key in, as the script says.
    void advance(Pc& pc, bool waiting);
    // An await command: true when it is met; otherwise waits a little for the line.
    bool awaited(Pc& pc, const ScriptCommand& cmd);
    // A download or upload: started, then true once it has ended (its end said on standard
    // error, with its progress once a second meanwhile).
    bool transferred(Pc& pc, const ScriptCommand& cmd);
    // Sleep until the line (or a transfer) has something, at most ms, then service it.
    void wait_for_line(Pc& pc, int ms);
    // An editor command: started, then true once the keys it typed have all been taken (undo
    // and redo at once).
    bool edited(Pc& pc, const ScriptCommand& cmd);

    std::vector<ScriptCommand> script_;
    std::size_t next_ = 0;     // next command
    std::size_t next_key_ = 0; // next key within a Keys command
    uint64_t idle_left_ = 0;
    Paste paste_;
    bool awaiting_ = false;
    std::chrono::steady_clock::time_point await_deadline_;
    static constexpr unsigned AWAIT_CLOCK_POLLS = 4096;
    unsigned await_polls_ = 0;
    // The await going on waits for a count of bytes only (not a text, a close or a transfer),
    // this many: what the polls between two looks at the clock check.
    bool await_count_only_ = false;
    uint64_t await_bytes_ = 0;
    uint64_t transfers_seen_ = 0; // transfers that had ended when the last await transfer was met
    bool transferring_ = false;
    std::chrono::steady_clock::time_point progress_said_;

    // The text of an `await text`, looked for in what the program takes from the port: the
    // port tells it each byte while it is set as the port's observer.
    class TextWatch final : public SerialObserver {
      public:
        void start(const std::string& text) {
            text_ = text;
            tail_.clear();
            seen_ = false;
        }
        bool seen() const { return seen_; }
        void taken(uint8_t byte) override {
            tail_ += char(byte);
            if (tail_.size() > text_.size()) tail_.erase(0, 1);
            if (tail_ == text_) seen_ = true;
        }

      private:
        std::string text_, tail_;
        bool seen_ = false;
    };
    TextWatch watch_;

    // The editor of the Atari screen, with its undo history hooked to the PC only when the
    // script has editor commands.
    Editor editor_;
    bool edits_ = false;
    bool editor_attached_ = false;
    bool editing_ = false;
};

// The longest script that is read.
constexpr std::size_t MAX_SCRIPT_BYTES = std::size_t(16) << 20;
// Read and parse a script file; nullptr with a message on error.
std::unique_ptr<HeadlessFrontend> load_headless_script(const std::string& path, std::string& error);
