#pragma once
// Test support: a real Glyphex record over a real emulated Pc, with a front end that types a
// queue of keys, and the headless run of the real binary.
#include "core/glyphex.h"
#include "frontends/common/pc_keys.h"
#include "pc/pc.h"
#include "support/host.h"
#include <deque>
#include <string>
#include <sys/types.h>
#include <vector>

// Types the queued keys one at a time, each when the one before has been taken. When the
// queue is empty, polls report no key; after max_empty_polls of them in a row, or when the
// program waits for a key, the run ends (PowerOff), so no test can hang.
class KeyQueueFrontend : public Frontend {
  public:
    std::deque<PcKey> keys;
    uint64_t max_empty_polls = 100000;
    uint64_t polls = 0;
    uint64_t empty_polls_in_a_row = 0;
    std::vector<std::vector<std::string>> children; // argv of each child run
    void poll(Pc& pc, bool idle) override;
    void wait_key(Pc& pc) override;
    void delay(Pc& pc, uint32_t ms) override { pc.clock_ms += ms; }
    int run_child(Pc& pc, const std::vector<std::string>& argv) override;

  private:
    bool feed(Pc& pc);
};

struct TestMachine {
    TestMachine();
    KeyQueueFrontend fe;
    Pc pc;
    Glyphex g;
    // Queue keys by script names ("a", "Enter", "Alt-F10", "0:121") or text to type.
    void keys(std::initializer_list<const char*> names);
    void type(const std::string& text);
    // Run fn until it returns or the keys run out (PowerOff); true when fn returned.
    template <typename Fn> bool run(Fn fn) {
        try {
            fn(g);
            return true;
        } catch (const PowerOff&) {
            return false;
        }
    }
    // The text-mode screen row as text (code page 437 bytes as they are), and one cell.
    std::string row_text(int row) const;
    uint8_t char_at(int row, int col) const;
    uint8_t attr_at(int row, int col) const;
};

// The ATASCII-to-Unicode map of the project's data file (fonts/atascii-unicode.tsv), read here
// on its own as the tests' expectation: codes 0..127 to UTF-8.
std::vector<std::string> atascii_unicode_map();

// Run the real glyphex binary headless on a script written into dir, with more arguments.
ChildResult run_glyphex_script(const TempDir& dir, const std::string& script,
                               const std::vector<std::string>& more = {});

// A screen file's record of 25 rows of 40 cells: rows[r] from column 0, the rest blanks, each
// row ended by the end of line.
std::string screen_record(const std::vector<std::string>& rows);
