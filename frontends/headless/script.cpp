#include "frontends/headless/script.h"
#include "fonts/utf8.h"
#include "frontends/common/paste.h"
#include <cerrno>
#include <cstdlib>
#include <sstream>

namespace {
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

bool fail(std::string& error, int line, const std::string& message) {
    error = "script line " + std::to_string(line) + ": " + message;
    return false;
}
} // namespace

bool keys_for_text(const std::string& text, std::vector<PcKey>& out, std::string& error) {
    for (std::size_t i = 0; i < text.size();) {
        Utf8Unit u = utf8_decode(text, i);
        if (!u.valid) {
            std::ostringstream m;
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
        if (!raw.empty() && raw.back() == '\r') raw.pop_back();
        if (raw.empty() || raw[0] == '#') continue;
        std::size_t space = raw.find(' ');
        std::string word = raw.substr(0, space);
        std::string rest = space == std::string::npos ? "" : raw.substr(space + 1);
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
            if (!extra.empty() ||
                (!seconds.empty() && (!parse_count(seconds, bound) || bound == 0 || bound > 3600)))
                return fail(error, number, "await takes at most a bound of 1 to 3600 seconds");
            cmd.await_ms = bound * 1000;
        } else if (word == "snapshot") {
            cmd.kind = ScriptCommand::Snapshot;
            std::size_t sep = rest.find(' ');
            std::string kind = rest.substr(0, sep);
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
            words >> cmd.protocol;
            for (std::string f; words >> f;) cmd.files.push_back(f);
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
        } else {
            return fail(error, number, "unknown command '" + word + "'");
        }
        out.push_back(std::move(cmd));
    }
    return true;
}
