#include "frontends/common/line_prompt.h"
#include <cstring>
#include <utility>

namespace {
const char* const MARKER = "[typing is not shown]";

// Printable ASCII only: the prompt is drawn with the PC font and written to any terminal. A
// host's prompt may run over lines: they are words of one text here.
std::string printable(const std::string& text) {
    std::string out;
    for (char c : text)
        out += c == '\n' || c == '\r' || c == '\t' ? ' ' : c >= ' ' && c < 127 ? c : '?';
    return out;
}

// Words to lines of at most width characters; a word longer than that is broken.
std::vector<std::string> wrap(const std::string& text, std::size_t width) {
    std::vector<std::string> out;
    std::string line;
    std::size_t at = 0;
    while (at < text.size()) {
        std::size_t start = text.find_first_not_of(' ', at);
        if (start == std::string::npos) break;
        std::size_t end = text.find(' ', start);
        if (end == std::string::npos) end = text.size();
        std::string word = text.substr(start, end - start);
        at = end;
        if (!line.empty() && line.size() + 1 + word.size() > width) {
            out.push_back(line);
            line.clear();
        }
        if (!line.empty()) line += ' ';
        line += word;
        while (line.size() > width) {
            out.push_back(line.substr(0, width));
            line.erase(0, width);
        }
    }
    if (!line.empty()) out.push_back(line);
    return out;
}
} // namespace

bool LinePrompt::follow(const Pc& pc) {
    LineQuestion q;
    if (pc.serial.line) q = pc.serial.line->question();
    bool answered = std::exchange(answered_, false);
    if (q.kind == kind_ && (q.kind == LineQuestion::None || q.text == question_)) return answered;
    // A new question starts afresh: nothing typed for an earlier one is kept.
    wipe();
    kind_ = q.kind;
    question_ = printable(q.text);
    return true;
}

void LinePrompt::send(Pc& pc, bool yes) {
    if (!active()) return;
    std::string reply;
    if (kind_ == LineQuestion::YesNo) {
        reply = yes ? "y" : "n";
    } else {
        reply.reserve(SECRET_MAX);
        reply.assign(secret_.data(), secret_size_);
    }
    // The line may have closed or moved on since the question was shown.
    if (pc.serial.line && pc.serial.line->question().kind == kind_) {
        pc.serial.line->answer(reply);
        // The line goes on with the answer now: it waits on nothing while it asks.
        serial_service(pc);
    }
    explicit_bzero(reply.data(), reply.size());
    reply.clear();
    wipe();
    kind_ = LineQuestion::None;
    question_.clear();
    answered_ = true;
}

void LinePrompt::enter(Pc& pc) {
    send(pc, false);
}
void LinePrompt::escape(Pc& pc) {
    if (kind_ != LineQuestion::Secret) {
        send(pc, false);
        return;
    }
    // Esc ends the login rather than send an empty answer, which the host would take as a try
    // of its own: the line is hung up, and reconnecting starts it again.
    wipe();
    kind_ = LineQuestion::None;
    question_.clear();
    answered_ = true;
    pc_notice(pc, "line: the login was cancelled");
    serial_hang_up(pc);
}

void LinePrompt::backspace() {
    // The whole of the last UTF-8 character.
    while (secret_size_ > 0 && (uint8_t(secret_[secret_size_ - 1]) & 0xC0) == 0x80) --secret_size_;
    if (secret_size_ > 0) --secret_size_;
    explicit_bzero(secret_.data() + secret_size_, secret_.size() - secret_size_);
}

void LinePrompt::text(Pc& pc, const std::string& utf8) {
    if (kind_ == LineQuestion::YesNo) {
        if (utf8.empty()) return;
        char c = utf8[0];
        if (c == 'y' || c == 'Y') send(pc, true);
        if (c == 'n' || c == 'N') send(pc, false);
        return;
    }
    if (kind_ != LineQuestion::Secret) return;
    for (char c : utf8) {
        // Control characters are no part of an answer; what does not fit is refused whole.
        if (uint8_t(c) < 0x20 || c == 0x7F) continue;
        if (secret_size_ >= secret_.size()) break;
        secret_[secret_size_++] = c;
    }
}

void LinePrompt::paste(Pc& pc, const std::string& utf8) {
    if (kind_ != LineQuestion::Secret) return;
    std::size_t end = utf8.find_first_of("\r\n");
    std::string first = utf8.substr(0, end);
    text(pc, first);
    explicit_bzero(first.data(), first.size());
    // A line end sends the answer, as Enter would; what follows it is dropped.
    if (end != std::string::npos) send(pc, false);
}

void LinePrompt::wipe() {
    explicit_bzero(secret_.data(), secret_.size());
    secret_size_ = 0;
}

std::vector<std::string> LinePrompt::lines(std::size_t width) const {
    if (!active() || width < 8) return {};
    std::vector<std::string> out = wrap(question_, width);
    out.emplace_back();
    if (kind_ == LineQuestion::YesNo) {
        out.push_back("  y      yes");
        out.push_back("  n      no (also Enter and Esc)");
    } else {
        out.push_back("  " + std::string(MARKER));
        out.push_back("  Enter      send");
        out.push_back("  Backspace  erase");
        out.push_back("  Esc        cancel the login");
    }
    return out;
}
