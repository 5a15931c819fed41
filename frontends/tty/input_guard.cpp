#include "frontends/tty/input_guard.h"
#include <algorithm>
#include <cstring>

namespace {
constexpr char PASTE_START[] = "\x1b[200~";
constexpr char PASTE_END[] = "\x1b[201~";
constexpr std::size_t MARKER_SIZE = sizeof PASTE_START - 1;
// Longer control sequences are none that a terminal sends for a key.
constexpr std::size_t LONGEST_SEQUENCE = 32;

// Length of the longest end of text (from start) that begins the marker, shorter than it.
std::size_t marker_prefix_at_end(const std::string& text, std::size_t start, const char* marker) {
    std::size_t left = text.size() - start;
    for (std::size_t n = std::min(left, MARKER_SIZE - 1); n > 0; --n)
        if (text.compare(text.size() - n, n, marker, n) == 0) return n;
    return 0;
}
} // namespace

void PasteSplitter::split(const std::string& bytes, std::vector<Piece>& out) {
    if (bytes.empty()) return;
    // More came before the quiet: the end marker that came last was part of the pasted text.
    end_pending_ = false;
    std::string data = held_ + bytes;
    held_.clear();
    std::size_t i = 0;
    while (i < data.size()) {
        const char* marker = in_paste_ ? PASTE_END : PASTE_START;
        std::size_t at = data.find(marker, i, MARKER_SIZE);
        if (at == std::string::npos) {
            std::size_t keep = marker_prefix_at_end(data, i, marker);
            std::size_t end = data.size() - keep;
            if (end > i) out.push_back({in_paste_, data.substr(i, end - i)});
            held_ = data.substr(end);
            return;
        }
        if (at > i) out.push_back({in_paste_, data.substr(i, at - i)});
        i = at + MARKER_SIZE;
        if (!in_paste_)
            in_paste_ = true;
        else if (i == data.size())
            end_pending_ = true; // the paste stays open until the input goes quiet
    }
}

bool PasteSplitter::confirm_end() {
    if (!end_pending_) return false;
    end_pending_ = false;
    in_paste_ = false;
    return true;
}

std::string PasteSplitter::take_held() {
    if (in_paste_) return "";
    std::string h;
    h.swap(held_);
    return h;
}

void SequenceGuard::pass_held(std::string& out) {
    if (alt_) out += '\x1b';
    out += held_;
    held_.clear();
    alt_ = false;
}

void SequenceGuard::drop_held(const std::string& out) {
    held_.clear();
    alt_ = false;
    drops_.push_back(out.size());
}

std::vector<std::size_t> SequenceGuard::take_drops() {
    std::vector<std::size_t> d;
    d.swap(drops_);
    return d;
}

bool SequenceGuard::modified_key_complete() const {
    // The parameters of the held ESC [ ..., cut at ';'.
    std::vector<std::string> fields(1);
    for (std::size_t i = 2; i < held_.size(); ++i) {
        if (held_[i] == ';')
            fields.emplace_back();
        else
            fields.back() += held_[i];
    }
    if (fields[0] != "27") return true; // not that form
    return fields.size() >= 3 && !fields[1].empty() && !fields[2].empty();
}

void SequenceGuard::take(unsigned char b, std::string& out) {
    if (held_.empty()) {
        if (b == 0x1B)
            held_ = char(b);
        else
            out += char(b);
        return;
    }
    if (held_.size() == 1) {
        if (b == '[') {
            held_ += char(b);
            bad_ = false;
            return;
        }
        if (b == 0x1B) {
            // ESC ESC: Alt and whatever the second ESC begins. The first is held with it, so
            // that it goes or is dropped with it and never joins the bytes after a dropped
            // sequence into a new one.
            if (alt_) out += '\x1b';
            alt_ = true;
            return;
        }
        // ESC and a key (Alt and that key), or ESC O and the rest of a keypad key: the decoder
        // reads those itself.
        pass_held(out);
        take(b, out);
        return;
    }
    if (held_.size() == 2 && b == '[') {
        held_ += char(b); // ESC [ [ and a letter: F1 to F5 of the Linux console
        return;
    }
    if (held_.size() == 3 && held_[2] == '[') {
        // The letter of ESC [ [, or ESC [ [ alone: a sequence that ends in its own final byte.
        pass_held(out);
        if (b >= 0x40 && b <= 0x7E)
            out += char(b);
        else
            take(b, out);
        return;
    }
    // Inside ESC [: parameter bytes, then one final byte. A key has only digits and ';' for
    // parameters; the others (':', '<', '=', '>', '?') begin reports, which are no keys.
    if (b >= 0x30 && b <= 0x3F) {
        held_ += char(b);
        if (!(b <= '9' || b == ';')) bad_ = true;
    } else if (b >= 0x20 && b <= 0x2F) {
        held_ += char(b);
        bad_ = true; // an intermediate byte: no key is sent that way
    } else if (b >= 0x40 && b <= 0x7E) {
        // A sequence without parameters is a key only with the finals that terminals send so
        // (the arrows, Home, End, F1 to F4, Shift-Tab); ESC [ ~ needs its number first.
        // libtermkey would read parameters that are not there.
        if (held_.size() == 2 && !std::strchr("ABCDEFHPQRSZ", b)) bad_ = true;
        if (b == '~' && held_.size() > 2 && (held_[2] < '0' || held_[2] > '9')) bad_ = true;
        // CSI 27 ; modifiers ; code ~ is xterm's form of a modified key: libtermkey reads the
        // two numbers after 27 whether or not they came, so both must be there.
        if (b == '~' && !modified_key_complete()) bad_ = true;
        if (bad_) {
            drop_held(out);
        } else {
            held_ += char(b);
            pass_held(out);
        }
        return;
    } else {
        // A byte that has no place in a control sequence: the sequence is dropped and the
        // byte read afresh.
        drop_held(out);
        take(b, out);
        return;
    }
    if (held_.size() > LONGEST_SEQUENCE) drop_held(out);
}

void SequenceGuard::filter(const std::string& in, std::string& out) {
    for (char c : in) take(static_cast<unsigned char>(c), out);
}

void SequenceGuard::flush(std::string& out) {
    // ESC alone, or ESC [ with parameters only: Alt-[ and the keys after it.
    if (!bad_)
        pass_held(out);
    else
        drop_held(out);
    bad_ = false;
}
