/*
 * Leads the user from choosing a protocol to a started transfer, and words the strip's line about
 * it afterwards. In TransferPrompt, open() begins at the protocol, text() and enter() move step_
 * on, and start() builds the request, checks an upload's files and hands it to
 * serial_start_transfer(). TransferStrip shares nothing with the prompt: follow() has to be called
 * repeatedly, reads the port's state each time and compares the new text with the one it holds.
 */
#include "frontends/common/transfer_prompt.h"
#include "frontends/common/transfer_text.h"
#include "pc/serial.h"
#include <algorithm>
#include <sys/stat.h>

namespace {
std::string printable(const std::string& text) {
    std::string out;
    for (char c : text) out += c >= ' ' && c < 127 ? c : '?';
    return out;
}

// The end of text that fits in width characters, ".." before it when cut.
std::string tail(const std::string& text, std::size_t width) {
    if (text.size() <= width) return text;
    // Below 3 characters the dots would leave no room for any of the text. At width 10 the last 8
    // characters follow them.
    if (width < 3) return text.substr(text.size() - width);
    return ".." + text.substr(text.size() - (width - 2));
}

const char* protocol_title(TransferProtocol p) {
    switch (p) {
    case TransferProtocol::Xmodem:
        return "XMODEM";
    case TransferProtocol::Xmodem1k:
        return "XMODEM-1K";
    case TransferProtocol::Ymodem:
        return "YMODEM";
    case TransferProtocol::Zmodem:
        break;
    }
    return "ZMODEM";
}

// XMODEM in either form carries no file name, which is why a download has to ask for one and an
// upload is held to a single file.
bool xmodem(TransferProtocol p) {
    return p == TransferProtocol::Xmodem || p == TransferProtocol::Xmodem1k;
}
} // namespace

bool split_file_list(const std::string& typed, std::vector<std::string>& files, std::string& why) {
    files.clear();
    std::string name;
    // in_name is kept apart from name so that a pair of quotes with nothing between them still
    // counts as a name, an empty one. Quotes may also open inside a name: a"b c"d gives the one
    // name ab cd.
    bool quoted = false, in_name = false;
    for (char c : typed) {
        if (c == '"') {
            quoted = !quoted;
            in_name = true;
        } else if (c == ' ' && !quoted) {
            if (in_name) files.push_back(name);
            name.clear();
            in_name = false;
        } else {
            name += c;
            in_name = true;
        }
    }
    // files already holds the names completed before the open quote, so a caller should use it
    // only on true.
    if (quoted) {
        why = "a quote is not closed";
        return false;
    }
    if (in_name) files.push_back(name);
    return true;
}

bool TransferPrompt::open(const Pc& pc, bool upload, std::string& notice) {
    // A line is serviced once an emulation loop has started on it.
    if (!pc.serial.line || !pc.serial.started) {
        notice = "transfer: no line is open";
        return false;
    }
    if (serial_transfer_running(pc)) {
        notice = "transfer: one is running already (Esc cancels it)";
        return false;
    }
    step_ = Step::Protocol;
    upload_ = upload;
    // The preset is what Enter takes when no letter was typed.
    protocol_ = TransferProtocol::Zmodem;
    typed_.clear();
    return true;
}

void TransferPrompt::close() {
    step_ = Step::None;
    typed_.clear();
}

void TransferPrompt::backspace() {
    if (step_ == Step::Files || step_ == Step::Name)
        if (!typed_.empty()) typed_.pop_back();
}

std::string TransferPrompt::text(Pc& pc, const std::string& utf8) {
    if (step_ == Step::Protocol) {
        if (utf8.empty()) return {};
        // Only the first byte counts. A letter that matches goes straight on through enter(), with
        // no separate Enter; any other leaves the prompt as it is.
        switch (utf8[0]) {
        case 'z':
        case 'Z':
            protocol_ = TransferProtocol::Zmodem;
            break;
        case 'y':
        case 'Y':
            protocol_ = TransferProtocol::Ymodem;
            break;
        case 'x':
        case 'X':
            protocol_ = TransferProtocol::Xmodem;
            break;
        case 'k':
        case 'K':
            protocol_ = TransferProtocol::Xmodem1k;
            break;
        default:
            return {};
        }
        return enter(pc);
    }
    if (step_ != Step::Files && step_ != Step::Name) return {};
    for (char c : utf8) {
        // A name's characters pass as they are (UTF-8 too); control characters are none.
        if (uint8_t(c) < 0x20 || c == 0x7F) continue;
        if (typed_.size() >= TEXT_MAX) break;
        typed_ += c;
    }
    return {};
}

std::string TransferPrompt::enter(Pc& pc) {
    switch (step_) {
    case Step::Protocol:
        // An upload needs files whatever the protocol. A YMODEM or ZMODEM download starts at once,
        // since the sender supplies the names.
        if (upload_)
            step_ = Step::Files;
        else if (xmodem(protocol_))
            step_ = Step::Name;
        else
            return start(pc);
        return {};
    case Step::Files:
    case Step::Name:
        return start(pc);
    case Step::None:
        break;
    }
    return {};
}

std::string TransferPrompt::start(Pc& pc) {
    TransferRequest request;
    request.upload = upload_;
    request.protocol = protocol_;
    std::string why;
    if (upload_) {
        // The returns from here to close() leave the prompt open with the typed text intact, so
        // the user can correct it.
        if (!split_file_list(typed_, request.files, why)) return "transfer: " + why;
        // Nothing typed: the prompt stays for a name.
        if (request.files.empty()) return {};
        if (xmodem(protocol_) && request.files.size() > 1)
            return "transfer: XMODEM sends one file only";
        // Every file is checked before anything is sent. stat() follows symbolic links, so a link
        // to a regular file passes and a directory does not.
        for (const std::string& f : request.files) {
            struct stat st {};
            if (stat(f.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
                return "transfer: no such file: " + printable(f);
        }
    } else if (!typed_.empty()) {
        // A download's name is taken whole: blanks don't split it and quotes stay part of it.
        request.files.push_back(typed_);
    }
    // The request has its own copy of the names by now, so clearing typed_ does no harm. A start
    // that fails therefore leaves the prompt closed, with only the notice.
    close();
    if (!serial_start_transfer(pc, request, why)) return "transfer: " + why;
    return {};
}

std::vector<std::string> TransferPrompt::lines(std::size_t width) const {
    if (!active() || width < 16) return {};
    std::vector<std::string> out;
    std::string what = upload_ ? "Upload" : "Download";
    if (step_ == Step::Protocol) {
        out = {what + " by which protocol?",
               "",
               "  z      ZMODEM (also Enter)",
               "  y      YMODEM",
               "  x      XMODEM",
               "  k      XMODEM-1K",
               "  Esc    cancel"};
    } else {
        out.push_back(what + " by " + protocol_title(protocol_) + ": " +
                      (step_ == Step::Files ? "the file(s) to send" : "the name to save under"));
        out.push_back("");
        // printable() comes before tail() so that the width counts characters as shown, and the
        // end is kept so that the cursor mark stays in sight.
        out.push_back(tail("> " + printable(typed_) + "_", width));
        out.push_back("");
        out.push_back(step_ == Step::Files ? "  Enter  send" : "  Enter  receive (none: download)");
        out.push_back("  Esc    cancel");
    }
    for (std::string& line : out)
        if (line.size() > width) line.resize(width);
    return out;
}

bool TransferStrip::follow(const Pc& pc, std::chrono::steady_clock::time_point now) {
    std::string text;
    bool running = serial_transfer_running(pc);
    // Comparing the count, not the running flag, also catches a transfer that began and ended
    // between two looks.
    if (pc.serial.transfers_finished != finished_seen_) {
        finished_seen_ = pc.serial.transfers_finished;
        result_until_ = now + std::chrono::seconds(RESULT_SECONDS);
    }
    if (running) {
        // The bar as wide as there is room for, up to 20 characters.
        std::string keys = "   " + cancel_ + " cancels";
        TransferProgress p = serial_transfer_progress(pc);
        auto elapsed = now - pc.serial.transfer_started;
        // The 4 is what transfer_text() puts around a bar: two blanks and two brackets. At width
        // 79 with plain at 63, the bar gets 16.
        std::size_t plain = transfer_text(p, elapsed, 0).size() + keys.size() + 4;
        std::size_t bar = width_ > plain ? std::min<std::size_t>(width_ - plain, 20) : 0;
        if (bar >= 5)
            text = transfer_text(p, elapsed, int(bar));
        else // too narrow for both: the bar stays, the rate and the time left go
            text = transfer_text(p, {}, 20);
        // The progress text gives way first, so the key that cancels stays readable.
        if (text.size() + keys.size() > width_)
            text.resize(width_ > keys.size() ? width_ - keys.size() : 0);
        text = printable(text) + keys;
    } else if (now < result_until_) {
        // This comes second to a running transfer: a new one hides the last result. Past the
        // deadline neither branch runs and the empty text clears the strip.
        const TransferProgress& p = pc.serial.last_transfer;
        text = p.failed ? "transfer failed: " + p.why : p.why;
        for (const std::string& f : p.saved) text += "; saved " + f;
        text = printable(text);
    }
    if (text.size() > width_) text.resize(width_);
    // Stored before the early return, so running() is current even when the text has not changed.
    running_ = running;
    if (text == text_) return false;
    text_ = std::move(text);
    return true;
}
