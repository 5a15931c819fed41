#include "frontends/common/paste.h"
#include "pc/keyboard_bios.h"
#include "pc/pc.h"
#include <algorithm>

namespace {
// F2 to F10, Alt-F4 to Alt-F6, Alt-F9 and Alt-F10 as the key reader gives them.
const std::vector<uint8_t> COMMAND_CODES = {211, 212, 213, 214, 215, 216, 217,
                                            218, 219, 223, 224, 225, 228, 229};

// Decode one UTF-8 character at text[i]; a malformed byte is skipped and gives false.
bool next_utf8(const std::string& text, std::size_t& i, char32_t& out) {
    unsigned char c = text[i];
    int extra = c < 0x80                 ? 0
                : c >= 0xC2 && c <= 0xDF ? 1
                : c >= 0xE0 && c <= 0xEF ? 2
                : c >= 0xF0 && c <= 0xF4 ? 3
                                         : -1;
    if (extra < 0 || i + std::size_t(extra) >= text.size()) {
        ++i;
        return false;
    }
    char32_t v = extra == 0 ? c : extra == 1 ? (c & 0x1F) : extra == 2 ? (c & 0x0F) : (c & 0x07);
    for (int k = 1; k <= extra; ++k) {
        unsigned char cc = text[i + std::size_t(k)];
        if ((cc & 0xC0) != 0x80) {
            ++i;
            return false;
        }
        v = (v << 6) | (cc & 0x3F);
    }
    i += std::size_t(extra) + 1;
    out = v;
    return true;
}
} // namespace

const std::vector<uint8_t>& paste_command_codes() {
    return COMMAND_CODES;
}

bool paste_drops(PcKey key) {
    // A key without a character byte is read through the scan table: never a character.
    if (key.ch == 0) return true;
    return std::find(COMMAND_CODES.begin(), COMMAND_CODES.end(), key.ch) != COMMAND_CODES.end();
}

std::vector<PcKey> paste_keys_for_text(const std::string& utf8, std::size_t* skipped) {
    std::vector<PcKey> keys;
    std::size_t left_out = 0;
    for (std::size_t i = 0; i < utf8.size();) {
        char32_t c;
        if (!next_utf8(utf8, i, c)) {
            ++left_out;
            continue;
        }
        if (c == '\r' || c == '\n') {
            if (c == '\r' && i < utf8.size() && utf8[i] == '\n') ++i;
            keys.push_back(*pc_named_key(PcNamedKey::Enter, MOD_NONE));
            continue;
        }
        if (c == '\t') {
            keys.push_back(*pc_named_key(PcNamedKey::Tab, MOD_NONE));
            continue;
        }
        std::optional<uint8_t> byte;
        if (c >= 0x20 && c != 0x7F) byte = cp437_from_unicode(c);
        if (!byte) {
            ++left_out;
            continue;
        }
        std::optional<PcKey> key;
        if (*byte >= 0x20 && *byte < 0x7F) key = pc_char_key(char(*byte));
        keys.push_back(key ? *key : PcKey{*byte, 0});
    }
    if (skipped) *skipped = left_out;
    return keys;
}

void Paste::add(Pc& pc, const std::vector<PcKey>& keys) {
    if (keys_.empty()) mode_ = pc.video.mode;
    keys_.insert(keys_.end(), keys.begin(), keys.end());
    feed(pc);
}

void Paste::feed(Pc& pc) {
    if (keys_.empty()) return;
    if (pc.video.mode != mode_) {
        end(pc, "the video mode changed");
        return;
    }
    while (!keys_.empty() && pc.keyboard.count < KEYBOARD_BUFFER_KEYS - 1) {
        PcKey k = keys_.front();
        keys_.pop_front();
        if (paste_drops(k))
            ++dropped_;
        else
            keyboard_push(pc, k.ch, k.scan);
    }
    if (keys_.empty()) end(pc, nullptr);
}

void Paste::typed(Pc& pc) {
    if (!keys_.empty()) end(pc, "a key was typed");
}

void Paste::discard(Pc& pc) {
    if (!keys_.empty()) end(pc, "a program took the keyboard");
}

void Paste::end(Pc& pc, const char* why) {
    std::string text;
    if (dropped_ > 0)
        text = "paste: " + std::to_string(dropped_) +
               (dropped_ == 1 ? " character was" : " characters were") +
               " not typed (their key codes are commands)";
    if (why && !keys_.empty()) {
        text += text.empty() ? "paste: " : "; ";
        text += std::to_string(keys_.size()) + " more left out: " + why;
    }
    keys_.clear();
    dropped_ = 0;
    if (!text.empty()) pc_notice(pc, text);
}
