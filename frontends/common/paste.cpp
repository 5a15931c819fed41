#include "frontends/common/paste.h"
#include "fonts/fonts.h"
#include "fonts/inverse_glyphs.h"
#include "fonts/utf8.h"
#include "pc/keyboard_bios.h"
#include "pc/pc.h"
#include <algorithm>

namespace {
// F2 to F10, Alt-F4 to Alt-F6, Alt-F9 and Alt-F10 as the key reader gives them.
const std::vector<uint8_t> COMMAND_CODES = {211, 212, 213, 214, 215, 216, 217,
                                            218, 219, 223, 224, 225, 228, 229};

// The key of Alt and 2 on the top row: no character byte, and the key code 0 (the Atari's heart),
// which is no command.
constexpr PcKey HEART_KEY{0, 0x79};

// ATASCII codes that act on the Atari screen instead of being drawn (bit 7 clear): the
// cursor moves, clear screen, backspace and tab.
constexpr uint8_t ATARI_ACTING[] = {0x1C, 0x1D, 0x1E, 0x1F, 0x7D, 0x7E, 0x7F};
// ATASCII codes that the screen gets from a key code other than their own, because the key
// reader's codes for Alt-G, Alt-H, Alt-I and Alt-M are undone by the screen's translation.
struct AtariViaKey {
    uint8_t atascii, key_code;
};
constexpr AtariViaKey ATARI_VIA_KEY[] = {{0x07, 0xFD}, {0x08, 0x7E}, {0x09, 0x7F}, {0x0D, 0x9B}};
// Code page 437 bytes that a text screen does not draw: the controls that the VT100 screen
// and the menus' line input act on (bell, backspace, tab, line feed to carriage return, cancel,
// substitute, escape), and the codes that the VT100 key encoder sends as key sequences (F1,
// Shift-F1 to Shift-F10, the four arrows, Home (200) and Del).
bool text_screen_acts_on(uint8_t byte) {
    return (byte >= 0x07 && byte <= 0x0D) || byte == 0x18 || byte == 0x1A || byte == 0x1B ||
           byte == 200 || byte == 207 || byte == 210 || (byte >= 230 && byte <= 243);
}

} // namespace

const std::vector<uint8_t>& paste_command_codes() {
    return COMMAND_CODES;
}

bool paste_drops(PcKey key) {
    // A key without a character byte is read through the scan table: never a character, but
    // for the one that gives the code 0.
    if (key.ch == 0) return !(key.scan == HEART_KEY.scan);
    return std::find(COMMAND_CODES.begin(), COMMAND_CODES.end(), key.ch) != COMMAND_CODES.end();
}

namespace {
// The characters of a paste in order: a line end (CR, LF or CR LF) as Enter, an ill-formed
// piece given to invalid, every other character to each.
template <class Invalid, class Each>
std::vector<PcKey> paste_characters(const std::string& utf8, Invalid invalid, Each each) {
    std::vector<PcKey> keys;
    for (std::size_t i = 0; i < utf8.size();) {
        Utf8Unit u = utf8_decode(utf8, i);
        i += u.size;
        if (!u.valid) {
            invalid();
        } else if (u.code == '\r' || u.code == '\n') {
            if (u.code == '\r' && i < utf8.size() && utf8[i] == '\n') ++i;
            keys.push_back(*pc_named_key(PcNamedKey::Enter, MOD_NONE));
        } else {
            each(u.code, keys);
        }
    }
    return keys;
}

// The key of a byte: its character's key where the keyboard has one, else the byte alone.
PcKey key_of_byte(uint8_t byte) {
    std::optional<PcKey> key;
    if (byte >= 0x20 && byte < 0x7F) key = pc_char_key(char(byte));
    return key ? *key : PcKey{byte, 0};
}
} // namespace

std::vector<PcKey> paste_keys_for_text(const std::string& utf8, std::size_t* skipped) {
    std::size_t left_out = 0;
    std::vector<PcKey> keys = paste_characters(
        utf8, [&] { ++left_out; },
        [&](char32_t c, std::vector<PcKey>& out) {
            if (c == '\t') {
                out.push_back(*pc_named_key(PcNamedKey::Tab, MOD_NONE));
                return;
            }
            std::optional<uint8_t> byte;
            if (c >= 0x20 && c != 0x7F) byte = cp437_from_unicode(c);
            if (!byte) {
                ++left_out;
                return;
            }
            out.push_back(key_of_byte(*byte));
        });
    if (skipped) *skipped = left_out;
    return keys;
}

std::vector<PcKey> paste_atari_keys_for_text(const std::string& utf8, PasteSkips& skipped) {
    return paste_characters(
        utf8, [&] { ++skipped.unmapped; },
        [&](char32_t c, std::vector<PcKey>& out) {
            // The characters of Atari text as GLYPHEX and FLIPTX write it; an inverse shape's
            // character would need inverse video, which a paste does not switch.
            int found = atari_code_of_char(c);
            if (c == '\t' ||
                (found >= 0 && std::find(std::begin(ATARI_ACTING), std::end(ATARI_ACTING), found) !=
                                   std::end(ATARI_ACTING))) {
                ++skipped.acting;
                return;
            }
            if (found < 0 || found >= 0x80) {
                ++skipped.unmapped;
                return;
            }
            uint8_t code = uint8_t(found);
            if (code == 0) {
                out.push_back(HEART_KEY);
                return;
            }
            for (const AtariViaKey& v : ATARI_VIA_KEY)
                if (v.atascii == code) code = v.key_code;
            out.push_back(key_of_byte(code));
        });
}

std::vector<PcKey> paste_text_screen_keys_for_text(const std::string& utf8, PasteSkips& skipped) {
    std::vector<PcKey> keys = paste_keys_for_text(utf8, &skipped.unmapped);
    std::size_t before = keys.size();
    // The Enter and Tab keys of line ends and tabs stay; a glyph whose byte is a control does not.
    keys.erase(
        std::remove_if(keys.begin(), keys.end(),
                       [](const PcKey& k) { return k.scan == 0 && text_screen_acts_on(k.ch); }),
        keys.end());
    skipped.acting += before - keys.size();
    return keys;
}

void Paste::add_text(Pc& pc, const std::string& utf8) {
    bool atari = pc.video.mode == 4 || pc.video.mode == 5;
    PasteSkips skips;
    std::vector<PcKey> keys = atari ? paste_atari_keys_for_text(utf8, skips)
                                    : paste_text_screen_keys_for_text(utf8, skips);
    skipped_.unmapped += skips.unmapped;
    skipped_.acting += skips.acting;
    add(pc, keys);
}

void Paste::add(Pc& pc, const std::vector<PcKey>& keys) {
    if (keys_.empty()) mode_ = pc.video.mode;
    keys_.insert(keys_.end(), keys.begin(), keys.end());
    if (keys_.empty()) {
        end(pc, nullptr); // nothing to type: what was left out is told at once
        return;
    }
    feed(pc);
}

void Paste::feed(Pc& pc) {
    if (keys_.empty()) return;
    if (pc.video.mode != mode_) {
        end(pc, "the video mode changed");
        return;
    }
    // A menu chooses by single keys: pasted text would choose commands and answer prompts.
    if (pc.keyboard.use == KeyboardUse::Commands) {
        end(pc, "a menu takes keys typed by hand only");
        return;
    }
    bool line = pc.keyboard.use == KeyboardUse::Line;
    while (!keys_.empty() && pc.keyboard.count < KEYBOARD_BUFFER_KEYS - 1) {
        PcKey k = keys_.front();
        if (line && k.ch == '\r') {
            // The answer is sent by the user's own Enter, never by the paste.
            end(pc, "a prompt's answer ends with Enter typed by hand");
            return;
        }
        keys_.pop_front();
        if (paste_drops(k))
            ++dropped_;
        else
            keyboard_push_pasted(pc, k.ch, k.scan);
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
    uint64_t not_typed = dropped_ + skipped_.unmapped + skipped_.acting;
    if (not_typed > 0) {
        text = "paste: " + std::to_string(not_typed) +
               (not_typed == 1 ? " character was" : " characters were") + " not typed (";
        std::string reasons;
        auto reason = [&](uint64_t n, const char* what) {
            if (n == 0) return;
            if (!reasons.empty()) reasons += ", ";
            reasons += std::to_string(n) + " " + what;
        };
        if (dropped_ == not_typed) {
            reasons = "their key codes are commands";
        } else {
            reason(dropped_, "with the key codes of commands");
            reason(skipped_.unmapped, "not on this screen");
            reason(skipped_.acting, "that would act instead of being drawn");
        }
        text += reasons + ")";
    }
    if (why && !keys_.empty()) {
        text += text.empty() ? "paste: " : "; ";
        text += std::to_string(keys_.size()) + " more left out: " + why;
    }
    keys_.clear();
    dropped_ = 0;
    skipped_ = PasteSkips{};
    if (!text.empty()) pc_notice(pc, text);
}
