#pragma once
// Two passes over the bytes the terminal sends, before its keys are decoded: the paste markers
// of bracketed paste are found and what lies between them is set apart as pasted text; and
// every escape sequence is held until it is complete, so that a control sequence the key
// decoder cannot take is dropped whole rather than handed to it.
#include <string>
#include <vector>

// Splits the bytes into typed and pasted pieces at the markers ESC [ 200 ~ and ESC [ 201 ~.
class PasteSplitter {
  public:
    struct Piece {
        bool pasted = false;
        bool ends_paste = false; // the end marker came after this piece
        std::string bytes;
    };
    // The pieces of bytes, in order. The start of a marker cut off at the end is held back
    // until the next call.
    void split(const std::string& bytes, std::vector<Piece>& out);
    // The bytes held back outside a paste: a marker never came, so they were typed.
    std::string take_held();
    bool holding() const { return !held_.empty() && !in_paste_; }
    bool in_paste() const { return in_paste_; }

  private:
    std::string held_;
    bool in_paste_ = false;
};

// Holds each escape sequence until it is complete and drops the control sequences (ESC [ ...)
// that have intermediate bytes, parameters other than digits and semicolons, bytes out of
// place, or that go on too long.
class SequenceGuard {
  public:
    // Bytes for the key decoder go to out.
    void filter(const std::string& in, std::string& out);
    // The wait is over: what is held goes on as it stands, or is dropped when it is no
    // sequence the decoder can take.
    void flush(std::string& out);
    bool holding() const { return !held_.empty(); }

  private:
    void take(unsigned char b, std::string& out);
    std::string held_; // ESC, or ESC [ and what followed
    bool bad_ = false; // the held control sequence cannot be passed on
};
