#pragma once
// Two passes over the bytes the terminal sends, before its keys are decoded: the paste markers
// of bracketed paste are found and what lies between them is set apart as pasted text; and
// every escape sequence is held until it is complete, so that a control sequence the key
// decoder cannot take is dropped whole rather than handed to it.
#include <string>
#include <vector>

// Splits the bytes into typed and pasted pieces at the markers ESC [ 200 ~ and ESC [ 201 ~.
// Pasted text may itself hold an end marker (a terminal or multiplexer that passes the text
// through unchanged), and what follows it would then be taken as typed keys. So an end marker
// ends the paste only when nothing follows it before the input goes quiet: bytes that come
// after it in the same burst are still pasted text, and the marker is dropped.
class PasteSplitter {
  public:
    struct Piece {
        bool pasted = false;
        std::string bytes;
    };
    // The pieces of bytes, in order. The start of a marker cut off at the end is held back
    // until the next call.
    void split(const std::string& bytes, std::vector<Piece>& out);
    // The input went quiet: an end marker that came last ends the paste (true when one did).
    bool confirm_end();
    // The bytes held back outside a paste: a marker never came, so they were typed.
    std::string take_held();
    bool holding() const { return !held_.empty() && !in_paste_; }
    bool in_paste() const { return in_paste_; }
    // An end marker came last: the paste ends when nothing follows it before the quiet.
    bool end_pending() const { return end_pending_; }

  private:
    std::string held_;
    bool in_paste_ = false;
    bool end_pending_ = false;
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
    // Where in the output of the calls since the last take a sequence was dropped (offsets
    // into each call's out, in order). What came before a drop is complete: a decoder that
    // waited to join it with what follows would join it with the bytes after the drop.
    std::vector<std::size_t> take_drops();

  private:
    void take(unsigned char b, std::string& out);
    // The held ESC [ 27 ... has both numbers after 27 (or is no ESC [ 27 at all).
    bool modified_key_complete() const;
    // Passes on what is held, after the ESC before it (Alt) when there is one.
    void pass_held(std::string& out);
    // Drops what is held, and the ESC before it, noting where in out.
    void drop_held(const std::string& out);
    std::string held_;               // ESC, or ESC [ and what followed
    bool bad_ = false;               // the held control sequence cannot be passed on
    bool alt_ = false;               // an ESC came before the held one: Alt and what is held
    std::vector<std::size_t> drops_; // where in out sequences were dropped, for take_drops
};
