#include "frontends/tty/key_input.h"
#include "fonts/utf8.h"
#include "frontends/common/paste.h"
#include <cstring>
#include <termkey.h>

namespace {
// Terminfo describes the xterm keys with modifiers (Shift-F1 is "F13" there); without those
// entries libtermkey reads the modifier parameter itself and reports F1 with Shift.
const char* drop_modified_keys(const char*, const char* value, void*) {
    if (value && std::strchr(value, ';')) return nullptr;
    return value;
}

unsigned pc_modifiers(int termkey_mods) {
    unsigned m = MOD_NONE;
    if (termkey_mods & TERMKEY_KEYMOD_SHIFT) m |= MOD_SHIFT;
    if (termkey_mods & TERMKEY_KEYMOD_CTRL) m |= MOD_CTRL;
    if (termkey_mods & TERMKEY_KEYMOD_ALT) m |= MOD_ALT;
    return m;
}

struct SymKey {
    TermKeySym sym;
    PcNamedKey key;
};
// The terminal's named keys and the PC keys they are. Backspace usually arrives as DEL (0x7F);
// Find and Select are what VT220-style terminals send for Home and End.
constexpr SymKey SYM_KEYS[] = {
    {TERMKEY_SYM_BACKSPACE, PcNamedKey::Backspace},
    {TERMKEY_SYM_DEL, PcNamedKey::Backspace},
    {TERMKEY_SYM_TAB, PcNamedKey::Tab},
    {TERMKEY_SYM_ENTER, PcNamedKey::Enter},
    {TERMKEY_SYM_ESCAPE, PcNamedKey::Esc},
    {TERMKEY_SYM_SPACE, PcNamedKey::Space},
    {TERMKEY_SYM_UP, PcNamedKey::Up},
    {TERMKEY_SYM_DOWN, PcNamedKey::Down},
    {TERMKEY_SYM_LEFT, PcNamedKey::Left},
    {TERMKEY_SYM_RIGHT, PcNamedKey::Right},
    {TERMKEY_SYM_HOME, PcNamedKey::Home},
    {TERMKEY_SYM_FIND, PcNamedKey::Home},
    {TERMKEY_SYM_END, PcNamedKey::End},
    {TERMKEY_SYM_SELECT, PcNamedKey::End},
    {TERMKEY_SYM_PAGEUP, PcNamedKey::PgUp},
    {TERMKEY_SYM_PAGEDOWN, PcNamedKey::PgDn},
    {TERMKEY_SYM_INSERT, PcNamedKey::Ins},
    {TERMKEY_SYM_DELETE, PcNamedKey::Del},
};

std::optional<PcNamedKey> named_key(const TermKeyKey& k) {
    if (k.type == TERMKEY_TYPE_KEYSYM) {
        // Read as a number: a value that libtermkey left unset is no valid TermKeySym.
        int sym = 0;
        std::memcpy(&sym, &k.code.sym, sizeof sym);
        for (const SymKey& s : SYM_KEYS)
            if (int(s.sym) == sym) return s.key;
    }
    return std::nullopt;
}

// The history's keys after Ctrl-\: PgUp or [ a page back, PgDn or ] a page on, x empties it.
std::optional<OwnCommand> history_key(const TermKeyKey& k) {
    if (k.type == TERMKEY_TYPE_UNICODE && pc_modifiers(k.modifiers) == MOD_NONE) {
        if (k.code.codepoint == '[') return OwnCommand::ScrollBack;
        if (k.code.codepoint == ']') return OwnCommand::ScrollOn;
        if (k.code.codepoint == 'x' || k.code.codepoint == 'X') return OwnCommand::ClearHistory;
    }
    std::optional<PcNamedKey> named = named_key(k);
    if (named == PcNamedKey::PgUp) return OwnCommand::ScrollBack;
    if (named == PcNamedKey::PgDn) return OwnCommand::ScrollOn;
    return std::nullopt;
}

PcNamedKey function_key(int n) {
    return PcNamedKey(int(PcNamedKey::F1) + n - 1);
}

// The digit keys of the alternatives: 1 to 9 and 0 for F1 to F10; the shifted digits of a US
// keyboard for Shift-F1 to Shift-F10.
int digit_number(long c) {
    if (c >= '1' && c <= '9') return int(c - '0');
    if (c == '0') return 10;
    return 0;
}
int shifted_digit_number(long c) {
    const char* shifted = "!@#$%^&*()";
    const char* p = c > 0 && c < 128 ? std::strchr(shifted, int(c)) : nullptr;
    return p ? int(p - shifted) + 1 : 0;
}

} // namespace

KeyInput::KeyInput(const char* term, bool utf8, bool alt_utf8)
    : utf8_(utf8), alt_utf8_(alt_utf8 && utf8) {
    std::string t = term ? term : "";
    // The Linux console and rxvt send Shift-F1 to Shift-F10 as F11 to F20.
    fkeys_from_11_are_shifted_ = t.rfind("linux", 0) == 0 || t.rfind("rxvt", 0) == 0;
    int flags = TERMKEY_FLAG_CONVERTKP | TERMKEY_FLAG_NOSTART |
                (utf8 ? TERMKEY_FLAG_UTF8 : TERMKEY_FLAG_RAW);
    tk_ = termkey_new_abstract(t.empty() ? "xterm" : t.c_str(), flags);
    // A terminal type that terminfo does not know: read the sequences xterm sends.
    if (!tk_) tk_ = termkey_new_abstract("xterm", flags);
    if (!tk_) return;
    termkey_hook_terminfo_getstr(tk_, drop_modified_keys, nullptr);
    termkey_start(tk_);
    termkey_set_waittime(tk_, ESC_WAIT_MS);
}

KeyInput::~KeyInput() {
    if (tk_) termkey_destroy(tk_);
}

void KeyInput::feed(const char* data, std::size_t size) {
    std::vector<PasteSplitter::Piece> pieces;
    splitter_.split(std::string(data, size), pieces);
    for (const PasteSplitter::Piece& p : pieces) {
        if (p.pasted) {
            // What was typed before the paste is complete. (What the splitter holds, the start
            // of a marker at the end of the read, comes after the pieces and is not typed here.)
            if (!pasting_) finish_typed();
            pasting_ = true;
            pasted_bytes(p.bytes, false);
        } else {
            typed_bytes(p.bytes);
        }
    }
    if (splitter_.in_paste() && !pasting_) {
        finish_typed();
        pasting_ = true;
    }
    if (!partial_.empty() || guard_.holding() || splitter_.holding() || splitter_.end_pending())
        waiting_ = true;
}

void KeyInput::typed_bytes(const std::string& data) {
    // A byte with bit 7 that is no UTF-8 character is a key typed with Meta: the same as Esc
    // and the key, which libtermkey reads as Alt. A character cut off at the end of a read waits
    // for the rest.
    std::string bytes = partial_ + data;
    partial_.clear();
    const auto* b = reinterpret_cast<const unsigned char*>(bytes.data());
    std::string in;
    in.reserve(bytes.size() + 8);
    for (std::size_t i = 0; i < bytes.size();) {
        if (b[i] < 0x80) {
            in += char(b[i++]);
            continue;
        }
        Utf8Unit u; // without UTF-8, one byte that is no character
        if (utf8_) u = utf8_decode(b + i, bytes.size() - i);
        if (u.cut) {
            partial_.assign(bytes, i, u.size);
            break;
        }
        if (u.valid && alt_utf8_ && u.code <= 0xFF) {
            // U+0080 to U+00FF: the byte with the top bit set that Alt gave, as UTF-8.
            in += '\x1b';
            in += char(u.code & 0x7F);
            i += u.size;
            continue;
        }
        if (u.valid) {
            in.append(bytes, i, u.size);
            i += u.size;
            continue;
        }
        for (std::size_t k = 0; k < u.size; ++k) {
            in += '\x1b';
            in += char(b[i++] & 0x7F);
        }
    }
    std::string guarded;
    guard_.filter(in, guarded);
    push_guarded(guarded);
    collect(false);
}

void KeyInput::push_guarded(const std::string& guarded) {
    std::size_t at = 0;
    for (std::size_t drop : guard_.take_drops()) {
        // What came before a dropped sequence is decoded as it stands, so that it never joins
        // the bytes after the drop (and the keys do not depend on how the reads were cut).
        push(guarded.substr(at, drop - at));
        collect(true);
        at = drop;
    }
    push(guarded.substr(at));
}

void KeyInput::pasted_bytes(const std::string& bytes, bool ends) {
    paste_text_ += bytes;
    std::size_t take = paste_text_.size();
    if (!ends) {
        // Keep back a character cut off at the end, and a CR whose LF may follow.
        const auto* t = reinterpret_cast<const unsigned char*>(paste_text_.data());
        for (std::size_t back = 1; utf8_ && back <= 3 && back <= take; ++back) {
            if (utf8_decode(t + take - back, back).cut) {
                take -= back;
                break;
            }
        }
        if (take > 0 && take == paste_text_.size() && paste_text_[take - 1] == '\r') --take;
    }
    std::string text = paste_text_.substr(0, take);
    paste_text_.erase(0, take);
    if (!utf8_) {
        // A terminal that does not speak UTF-8 pastes the bytes of its own character set,
        // taken here as Latin-1.
        std::string converted;
        for (unsigned char c : text) append_utf8(c, converted);
        text.swap(converted);
    }
    if (!text.empty()) keys.push_back(InputKey(std::move(text)));
    if (ends) paste_text_.clear();
}

void KeyInput::push(const std::string& bytes) {
    // libtermkey takes what fits in its buffer: the keys decoded make room for the rest.
    std::size_t done = 0;
    while (done < bytes.size()) {
        std::size_t n = termkey_push_bytes(tk_, bytes.data() + done, bytes.size() - done);
        done += n;
        if (done == bytes.size()) break;
        collect(false);
        if (n == 0) collect(true); // the buffer holds only the start of a sequence
    }
}

void KeyInput::force() {
    if (splitter_.confirm_end()) {
        pasted_bytes("", true);
        pasting_ = false;
    }
    std::string rest = splitter_.take_held();
    if (!rest.empty()) typed_bytes(rest);
    finish_typed();
}

void KeyInput::finish_typed() {
    if (!partial_.empty()) {
        // The rest never came: those were keys typed with Meta.
        std::string in;
        for (char c : partial_) {
            in += '\x1b';
            in += char(c & 0x7F);
        }
        partial_.clear();
        std::string guarded;
        guard_.filter(in, guarded);
        push_guarded(guarded);
    }
    std::string held;
    guard_.flush(held);
    push_guarded(held);
    collect(true);
}

void KeyInput::collect(bool forced) {
    TermKeyKey key{};
    waiting_ = false;
    for (;;) {
        TermKeyResult r = forced ? termkey_getkey_force(tk_, &key) : termkey_getkey(tk_, &key);
        if (r == TERMKEY_RES_KEY) {
            translate(&key);
            continue;
        }
        if (r == TERMKEY_RES_AGAIN) waiting_ = true;
        break;
    }
}

void KeyInput::deliver(std::optional<PcKey> key) {
    if (key) keys.push_back(*key);
}

// The alternatives after Ctrl-\ (the README lists them):
//   1..9, 0        F1..F10          ! @ # $ % ^ & * ( )   Shift-F1..Shift-F10
//   s, c, a + 1..0 Shift-, Ctrl-, Alt-F1..F10 (c also with an arrow, Home, End, PgUp, PgDn)
//   m + key        the key with Alt  b  Ctrl-Break   t  Shift-Tab   Ctrl-\  Ctrl-\ itself
//   h              hang the line up  r  reconnect it   ?  show the table of these keys
//   g              the glyph palette over the Atari screen
//   d, u           a download, an upload   c  (while a transfer runs) cancel it
//   PgUp or [      a page back in the history   PgDn or ]  a page on   x  empty the history
// Anything else rings the bell and is dropped.
bool KeyInput::prefixed(const void* p) {
    const TermKeyKey& k = *static_cast<const TermKeyKey*>(p);
    bool is_char = k.type == TERMKEY_TYPE_UNICODE;
    long c = is_char ? k.code.codepoint : 0;
    unsigned mods = pc_modifiers(k.modifiers);
    bool prefix_key = is_char && c == '\\' && mods == MOD_CTRL;

    switch (prefix_) {
    case Prefix::None:
        if (!prefix_key) return false;
        prefix_ = Prefix::Started;
        return true;
    case Prefix::Started:
        prefix_ = Prefix::None;
        if (prefix_key) {
            deliver(pc_char_key('\\', MOD_CTRL));
        } else if (is_char && mods == MOD_NONE && digit_number(c)) {
            deliver(pc_named_key(function_key(digit_number(c)), MOD_NONE));
        } else if (is_char && shifted_digit_number(c)) {
            deliver(pc_named_key(function_key(shifted_digit_number(c)), MOD_SHIFT));
        } else if (is_char && (c == 's' || c == 'S')) {
            prefix_ = Prefix::Function, prefix_mods_ = MOD_SHIFT;
        } else if (is_char && (c == 'c' || c == 'C') && transfer_running) {
            keys.emplace_back(OwnCommand::CancelTransfer);
        } else if (is_char && (c == 'c' || c == 'C')) {
            prefix_ = Prefix::Function, prefix_mods_ = MOD_CTRL;
        } else if (is_char && (c == 'a' || c == 'A')) {
            prefix_ = Prefix::Function, prefix_mods_ = MOD_ALT;
        } else if (is_char && (c == 'm' || c == 'M')) {
            prefix_ = Prefix::Meta;
        } else if (is_char && (c == 'b' || c == 'B')) {
            deliver(pc_named_key(PcNamedKey::Break, MOD_CTRL));
        } else if (is_char && (c == 't' || c == 'T')) {
            deliver(pc_named_key(PcNamedKey::Tab, MOD_SHIFT));
        } else if (is_char && (c == 'h' || c == 'H')) {
            keys.emplace_back(OwnCommand::HangUp);
        } else if (is_char && (c == 'r' || c == 'R')) {
            keys.emplace_back(OwnCommand::Reconnect);
        } else if (is_char && (c == 'd' || c == 'D')) {
            keys.emplace_back(OwnCommand::Download);
        } else if (is_char && (c == 'u' || c == 'U')) {
            keys.emplace_back(OwnCommand::Upload);
        } else if (is_char && (c == 'g' || c == 'G')) {
            keys.emplace_back(OwnCommand::Palette);
        } else if (is_char && c == '?') {
            keys.emplace_back(OwnCommand::ShowKeys);
        } else if (std::optional<OwnCommand> history = history_key(k)) {
            keys.emplace_back(*history);
        } else {
            ++bells;
        }
        return true;
    case Prefix::Function: {
        prefix_ = Prefix::None;
        std::optional<PcNamedKey> named = named_key(k);
        if (is_char && digit_number(c)) {
            deliver(pc_named_key(function_key(digit_number(c)), prefix_mods_));
        } else if (prefix_mods_ == MOD_CTRL && named && *named >= PcNamedKey::Left &&
                   *named <= PcNamedKey::PgDn) {
            deliver(pc_named_key(*named, MOD_CTRL));
        } else {
            ++bells;
        }
        return true;
    }
    case Prefix::Meta:
        prefix_ = Prefix::None;
        if (is_char && c > ' ' && c < 127) {
            std::optional<PcKey> key = pc_char_key(char(c), MOD_ALT);
            if (key)
                deliver(key);
            else
                ++bells;
        } else {
            translate_with_alt_ = true;
            return false;
        }
        return true;
    }
    return false;
}

void KeyInput::translate(const void* p) {
    const TermKeyKey& k = *static_cast<const TermKeyKey*>(p);
    if (prefixed(p)) return;
    unsigned mods = pc_modifiers(k.modifiers);
    if (translate_with_alt_) {
        mods |= MOD_ALT;
        translate_with_alt_ = false;
    }
    switch (k.type) {
    case TERMKEY_TYPE_UNICODE: {
        long c = k.code.codepoint;
        if (c >= ' ' && c < 127) {
            deliver(pc_char_key(char(c), mods));
        } else if (c >= 128) {
            // A character the keyboard has no key for: typed as its code page 437 byte, the
            // way Alt and the numeric keypad type any byte.
            if (std::optional<uint8_t> b = cp437_from_unicode(char32_t(c)))
                keys.push_back(PcKey{*b, 0});
        }
        return;
    }
    case TERMKEY_TYPE_KEYSYM:
        if (std::optional<PcNamedKey> named = named_key(k)) {
            // Shift-PgUp and Shift-PgDn page through the history, where the terminal passes them.
            if (mods == MOD_SHIFT && (*named == PcNamedKey::PgUp || *named == PcNamedKey::PgDn))
                keys.emplace_back(*named == PcNamedKey::PgUp ? OwnCommand::ScrollBack
                                                             : OwnCommand::ScrollOn);
            else
                deliver(pc_named_key(*named, mods));
        }
        return;
    case TERMKEY_TYPE_FUNCTION: {
        int n = k.code.number;
        if (n >= 1 && n <= 10) {
            deliver(pc_named_key(function_key(n), mods));
        } else if (fkeys_from_11_are_shifted_ && n >= 11 && n <= 20) {
            deliver(pc_named_key(function_key(n - 10), mods | MOD_SHIFT));
        } else if (n == 12 && (mods & ~MOD_SHIFT) == 0) {
            // F12, which the PC keyboard BIOS does not report, hangs the line up; Shift-F12
            // reconnects it.
            keys.emplace_back(mods ? OwnCommand::Reconnect : OwnCommand::HangUp);
        } else if (n == 12 && (mods & ~MOD_SHIFT) == MOD_CTRL) {
            // Ctrl-F12 asks for a download, Ctrl-Shift-F12 for an upload.
            keys.emplace_back(mods & MOD_SHIFT ? OwnCommand::Upload : OwnCommand::Download);
        } else if (n == 11 && mods == MOD_SHIFT) {
            // Shift-F11 shows the terminal's keys; F11 alone is nothing.
            keys.emplace_back(OwnCommand::ShowKeys);
        }
        return;
    }
    default:
        return; // mouse reports, cursor position reports and the like
    }
}
