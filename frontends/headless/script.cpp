/*
 * Turns the text of a script into the list of commands that the headless front end carries out one
 * after another. parse_script takes it line by line, splits off the command word, and hands the
 * rest to the small parsers above it or to the table of editor commands. Parsing stops at the
 * first bad line with a message that names it, so mistakes of form surface before the run starts.
 * No state is kept between lines except the line number, which each command carries for messages
 * during the run.
 */
#include "frontends/headless/script.h"
#include "fonts/utf8.h"
#include "frontends/common/paste.h"
#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <iterator>
#include <sstream>

namespace {
// Digits only are let through because strtoull itself would take leading blanks and a sign, and
// turn "-1" into a huge count. errno is cleared first since strtoull sets it on overflow but never
// resets it.
bool parse_count(const std::string& s, uint64_t& out) {
    if (s.empty() || s.find_first_not_of("0123456789") != std::string::npos) return false;
    errno = 0;
    out = std::strtoull(s.c_str(), nullptr, 10);
    return errno == 0;
}

// The text of a paste command: \n, \r and \t stand for the line end and tab characters of
// a pasted text, \\ for a backslash.
bool unescape_paste(const std::string& in, std::string& out) {
    for (std::size_t i = 0; i < in.size(); ++i) {
        if (in[i] != '\\') {
            out += in[i];
            continue;
        }
        // Steps onto the character after the backslash; a backslash that ends the text has none
        // and is refused. The four characters a\nb thus become three: a, a line feed, b.
        if (++i == in.size()) return false;
        switch (in[i]) {
        case 'n':
            out += '\n';
            break;
        case 'r':
            out += '\r';
            break;
        case 't':
            out += '\t';
            break;
        case '\\':
            out += '\\';
            break;
        default:
            return false;
        }
    }
    return true;
}

constexpr uint64_t DEFAULT_AWAIT_SECONDS = 20;

// Returns false so that a caller can report and give up in one return statement.
bool fail(std::string& error, int line, const std::string& message) {
    error = "script line " + std::to_string(line) + ": " + message;
    return false;
}

// A number of the editor's commands, decimal or 0x hex, within lo..hi.
bool parse_number(const std::string& s, int lo, int hi, int& out) {
    if (s.empty()) return false;
    // digits is the offset of the first digit: 2 after a 0x prefix, else 0. "0x1F" is read from
    // "1F" as 31; "0x" alone is too short for a prefix and fails on its x. "010" is ten, as the
    // base is given outright.
    std::size_t digits = s.size() > 2 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X') ? 2 : 0;
    const char* allowed = digits ? "0123456789abcdefABCDEF" : "0123456789";
    if (s.size() == digits || s.find_first_not_of(allowed, digits) != std::string::npos ||
        s.size() - digits > 8)
        return false;
    // With at most eight digits no errno check is needed: where long has 32 bits, a large hex
    // value is clamped to its maximum, which the range check refuses.
    long v = std::strtol(s.c_str() + digits, nullptr, digits ? 16 : 10);
    if (v < lo || v > hi) return false;
    out = int(v);
    return true;
}

struct EditCommand {
    const char* word;
    EditKind kind;
    int numbers;   // how many it takes
    bool optional; // the one number may be left out (undo, redo: 1)
    const char* usage;
};
// The usage text is also the error message when the arguments do not fit. A command with a new
// kind needs its range in parse_edit, unless 0 to 255 suits it, and its case in
// HeadlessFrontend::edited.
constexpr EditCommand EDIT_COMMANDS[] = {
    {"click", EditKind::Click, 2, false, "click COL ROW (columns 0-39, rows 0-23)"},
    {"drag", EditKind::Drag, 4, false, "drag COL ROW COL ROW (columns 0-39, rows 0-23)"},
    {"pick", EditKind::Pick, 1, false, "pick CODE (0-255, 128 and up inverse)"},
    {"undo", EditKind::Undo, 1, true, "undo [N] (1 to 1000000 steps)"},
    {"redo", EditKind::Redo, 1, true, "redo [N] (1 to 1000000 steps)"},
    {"copy", EditKind::Copy, 0, false, "copy takes nothing after it"},
    {"cut", EditKind::Cut, 0, false, "cut takes nothing after it"},
    {"paste-block", EditKind::PasteBlock, 0, false, "paste-block takes nothing after it"},
    {"fill", EditKind::Fill, 1, false, "fill CODE (0-255, 128 and up inverse)"},
    {"flip", EditKind::Flip, 0, false, "flip takes nothing after it"},
};

bool parse_edit(const EditCommand& e, const std::string& rest, ScriptCommand& cmd) {
    std::istringstream words(rest);
    std::vector<std::string> w;
    for (std::string x; words >> x;) w.push_back(x);
    cmd.kind = ScriptCommand::Edit;
    cmd.edit = e.kind;
    if (e.optional && w.empty()) {
        cmd.args[0] = 1;
        return true;
    }
    // The exact count also bounds the writes to cmd.args below, at most four of them (drag).
    if (int(w.size()) != e.numbers) return false;
    for (std::size_t i = 0; i < w.size(); ++i) {
        int lo = 0, hi = 255;
        // Columns stand at even positions and rows at odd ones, so the four numbers of a drag have
        // the upper bounds 39, 23, 39, 23.
        if (e.kind == EditKind::Click || e.kind == EditKind::Drag) hi = i % 2 == 0 ? 39 : 23;
        if (e.kind == EditKind::Undo || e.kind == EditKind::Redo) lo = 1, hi = 1000000;
        if (!parse_number(w[i], lo, hi, cmd.args[i])) return false;
    }
    return true;
}
} // namespace

// Appends one key per character of the text. On failure the keys made so far stay in out, so the
// caller must drop them.
bool keys_for_text(const std::string& text, std::vector<PcKey>& out, std::string& error) {
    for (std::size_t i = 0; i < text.size();) {
        Utf8Unit u = utf8_decode(text, i);
        if (!u.valid) {
            std::ostringstream m;
            // The position is counted from 1 and printed before the switch to hex, so it stays
            // decimal while the offending bytes come out in hex.
            m << "text is not UTF-8 (from byte " << i + 1 << " of the text:" << std::hex
              << std::uppercase;
            for (std::size_t k = 0; k < u.size; ++k) m << ' ' << unsigned(uint8_t(text[i + k]));
            m << ')';
            error = m.str();
            return false;
        }
        i += u.size;
        char32_t c = u.code;
        if (c < 0x80) {
            if (auto key = pc_char_key(char(c))) {
                out.push_back(*key);
                continue;
            }
        } else if (auto byte = cp437_from_unicode(c)) {
            // Characters beyond ASCII go in as their code page 437 byte with scan code 0, as no
            // single key stands for them.
            out.push_back({*byte, 0});
            continue;
        }
        std::ostringstream m;
        m << "no key types the character U+" << std::hex << std::uppercase << uint32_t(c);
        error = m.str();
        return false;
    }
    return true;
}

bool parse_script(const std::string& text, std::vector<ScriptCommand>& out, std::string& error) {
    std::istringstream in(text);
    std::string raw;
    int number = 0;
    while (std::getline(in, raw)) {
        ++number;
        // getline removes only the line feed; the carriage return of a CR LF file would otherwise
        // end up in typed text and file names.
        if (!raw.empty() && raw.back() == '\r') raw.pop_back();
        if (raw.empty() || raw[0] == '#') continue;
        // Only the first space separates, so further ones belong to the argument: "type" followed
        // by two spaces and hi types a space, then hi.
        std::size_t space = raw.find(' ');
        std::string word = raw.substr(0, space);
        std::string rest = space == std::string::npos ? "" : raw.substr(space + 1);
        // A fresh command per line, so nothing carries over. The key, type and line branches set
        // no kind and rely on its default being Keys.
        ScriptCommand cmd;
        cmd.line = number;
        if (word == "key") {
            std::istringstream names(rest);
            std::string name;
            while (names >> name) {
                auto key = pc_key_from_name(name);
                if (!key) return fail(error, number, "unknown key name '" + name + "'");
                cmd.keys.push_back(*key);
            }
            if (cmd.keys.empty()) return fail(error, number, "key needs at least one key name");
        } else if (word == "type" || word == "line") {
            std::string why;
            if (!keys_for_text(rest, cmd.keys, why)) return fail(error, number, why);
            // Enter, as character 13 with scan code 28; line without text is just this key.
            if (word == "line") cmd.keys.push_back({13, 28});
            if (cmd.keys.empty()) continue; // type with no text types nothing
        } else if (word == "paste") {
            cmd.kind = ScriptCommand::Paste;
            if (!unescape_paste(rest, cmd.text))
                return fail(error, number, "paste knows the escapes \\n \\r \\t and \\\\ only");
        } else if (word == "idle") {
            cmd.kind = ScriptCommand::Idle;
            if (!parse_count(rest, cmd.idle_polls))
                return fail(error, number, "idle needs a number of polls");
        } else if (word == "await") {
            // await N [SECONDS] | await close [SECONDS] | await text STRING
            cmd.kind = ScriptCommand::Await;
            // Taken before the split into words because the text may hold spaces. No bound can
            // follow it: "await text READY 5" looks for "READY 5" with the default bound.
            if (rest.compare(0, 5, "text ") == 0 && rest.size() > 5) {
                cmd.await_text = rest.substr(5);
                cmd.await_ms = DEFAULT_AWAIT_SECONDS * 1000;
                out.push_back(std::move(cmd));
                continue;
            }
            std::istringstream words(rest);
            std::string what, seconds, extra;
            words >> what >> seconds >> extra;
            uint64_t bound = DEFAULT_AWAIT_SECONDS;
            if (what == "close")
                cmd.await_close = true;
            else if (what == "transfer")
                cmd.await_transfer = true;
            else if (!parse_count(what, cmd.await_bytes))
                return fail(error, number, "await needs a number of bytes, 'close' or 'transfer'");
            // The bound is checked only when given, and parse_count then replaces the default:
            // "await 100 5" gets 5000 ms. The limit of 3600 seconds also keeps the milliseconds
            // within the int that HeadlessFrontend::awaited computes.
            if (!extra.empty() ||
                (!seconds.empty() && (!parse_count(seconds, bound) || bound == 0 || bound > 3600)))
                return fail(error, number, "await takes at most a bound of 1 to 3600 seconds");
            cmd.await_ms = bound * 1000;
        } else if (word == "snapshot") {
            cmd.kind = ScriptCommand::Snapshot;
            std::size_t sep = rest.find(' ');
            std::string kind = rest.substr(0, sep);
            // All that follows the kind is the file name, spaces included.
            cmd.file = sep == std::string::npos ? "" : rest.substr(sep + 1);
            if (kind == "text")
                cmd.snapshot = SnapshotKind::Text;
            else if (kind == "vram")
                cmd.snapshot = SnapshotKind::Vram;
            else if (kind == "png")
                cmd.snapshot = SnapshotKind::Png;
            else if (kind == "info")
                cmd.snapshot = SnapshotKind::Info;
            else if (kind == "scrollback")
                cmd.snapshot = SnapshotKind::Scrollback;
            else
                return fail(error, number, "unknown snapshot kind '" + kind + "'");
            if (cmd.file.empty()) return fail(error, number, "snapshot needs a file name");
        } else if (word == "download" || word == "upload") {
            // download PROTOCOL [NAME] | upload PROTOCOL FILE...
            cmd.kind = ScriptCommand::Transfer;
            cmd.upload = word == "upload";
            std::istringstream words(rest);
            // Words are split at blanks, so a file name here cannot contain one, unlike that of a
            // snapshot. Without arguments the protocol stays empty and is refused below.
            words >> cmd.protocol;
            for (std::string f; words >> f;) cmd.files.push_back(f);
            // The name has to be settled here, since HeadlessFrontend::transferred does not look
            // at whether its own lookup succeeded.
            if (cmd.protocol != "xmodem" && cmd.protocol != "xmodem-1k" &&
                cmd.protocol != "ymodem" && cmd.protocol != "zmodem")
                return fail(error, number,
                            word + " needs a protocol: xmodem, xmodem-1k, ymodem or zmodem");
            if (cmd.upload && cmd.files.empty())
                return fail(error, number, "upload needs the files to send");
            if (!cmd.upload && cmd.files.size() > 1)
                return fail(error, number, "download takes at most a name (for XMODEM)");
        } else if (word == "hangup" || word == "reconnect") {
            // The front end's keys of the line: hang up, reconnect.
            if (!rest.empty()) return fail(error, number, word + " takes nothing after it");
            cmd.kind = word == "hangup" ? ScriptCommand::HangUp : ScriptCommand::Reconnect;
        } else if (word == "exit") {
            cmd.kind = ScriptCommand::Exit;
        } else if (auto e = std::find_if(std::begin(EDIT_COMMANDS), std::end(EDIT_COMMANDS),
                                         [&](const EditCommand& c) { return word == c.word; });
                   e != std::end(EDIT_COMMANDS)) {
            if (!parse_edit(*e, rest, cmd)) return fail(error, number, e->usage);
        } else {
            return fail(error, number, "unknown command '" + word + "'");
        }
        out.push_back(std::move(cmd));
    }
    return true;
}
