// The terminal's input decoder on byte streams that once gave other keys when the reads were
// cut otherwise, or that made libtermkey read numbers that were not sent: the keys are the same
// whether the bytes come in one read or one byte a read.
#include <gtest/gtest.h>
#ifdef GLYPHEX_HAVE_TTY
#include "frontends/tty/key_input.h"
#include <string>
#include <vector>

namespace {
struct Decoded {
    std::vector<int> typed; // ch << 8 | scan
    std::string pasted;
    // h for a hang-up, r for a reconnect, ? for the table of keys, d a download, u an upload,
    // c a transfer's cancel
    std::string commands;
    bool operator==(const Decoded&) const = default;
};

Decoded decode(const std::string& bytes, const char* term, bool utf8, bool byte_by_byte,
               bool transferring = false) {
    KeyInput in(term, utf8, false);
    in.transfer_running = transferring;
    if (byte_by_byte)
        for (char c : bytes) in.feed(&c, 1);
    else
        in.feed(bytes.data(), bytes.size());
    in.force();
    Decoded d;
    for (const InputKey& k : in.keys) {
        if (k.command != OwnCommand::None)
            d.commands += k.command == OwnCommand::HangUp           ? 'h'
                          : k.command == OwnCommand::Reconnect      ? 'r'
                          : k.command == OwnCommand::Download       ? 'd'
                          : k.command == OwnCommand::Upload         ? 'u'
                          : k.command == OwnCommand::CancelTransfer ? 'c'
                                                                    : '?';
        else if (k.pasted)
            d.pasted += k.text;
        else
            d.typed.push_back(k.key.ch << 8 | k.key.scan);
    }
    return d;
}

struct Case {
    const char* what;
    std::string bytes;
    const char* term;
    std::string typed_text; // the characters the keys type, when known ("" for no check)
};

TEST(TtyKeyInput, KeysDoNotDependOnHowTheReadsWereCut) {
    const Case cases[] = {
        // Alt and a report that is dropped: the Alt goes with it, the text after stays text.
        {"ESC before a dropped sequence", "\x1b\x1b[I[!5~", "linux", "[!5~"},
        // What is typed after an empty paste comes after it, in order.
        {"an empty paste, then keys", std::string("\x1b[200~\x1b[201~x\x1b", 14), "xterm", ""},
        // xterm's modified-key form without its numbers is no key.
        {"CSI 27 ~ without its numbers", "\x1b\x1b[27~tone", "linux", "tone"},
        {"CSI 27 ; 7 ; ~ without the code", "a\x1b[27;7;;~b", "xterm", "ab"},
        // A sequence that is dropped ends the one before it, which never joins what follows.
        {"ESC [ [ before a dropped sequence", "\x1b[[\x1b[cA", "linux", ""},
        {"a report between two keys", "q\x1b[?1;2cw", "xterm", "qw"},
    };
    for (const Case& c : cases) {
        for (bool utf8 : {false, true}) {
            Decoded whole = decode(c.bytes, c.term, utf8, false);
            EXPECT_EQ(decode(c.bytes, c.term, utf8, true), whole) << c.what;
            if (*c.typed_text.c_str() == 0) continue;
            std::string text;
            for (int k : whole.typed) text += char(k >> 8);
            EXPECT_EQ(text, c.typed_text) << c.what;
        }
    }
}
// The line's keys and the table's are the terminal's own: they come out as commands, never as
// PC keys.
TEST(TtyKeyInput, LineKeysAreCommandsOfTheirOwn) {
    struct LineCase {
        const char* what;
        std::string bytes;
        const char* term;
        const char* commands;
        std::size_t typed; // PC keys besides
        bool transferring = false;
    };
    const LineCase cases[] = {
        {"Ctrl-\\ h, Ctrl-\\ R", "\x1ch\x1cR", "xterm", "hr", 0},
        {"F12, Shift-F12", "\x1b[24~\x1b[24;2~", "xterm", "hr", 0},
        {"Ctrl-F12, Ctrl-Shift-F12; Alt-F12 is nothing", "\x1b[24;5~\x1b[24;6~\x1b[24;3~", "xterm",
         "du", 0},
        {"Ctrl-\\ d, Ctrl-\\ U",
         "\x1c"
         "d\x1cU",
         "xterm", "du", 0},
        // Ctrl-\ c cancels a transfer running; else it waits for a key to go with Ctrl.
        {"Ctrl-\\ c in a transfer",
         "\x1c"
         "c",
         "xterm", "c", 0, true},
        {"Ctrl-\\ c, Right without one",
         "\x1c"
         "c\x1b[C",
         "xterm", "", 1},
        {"F12 of the Linux console is Shift-F2", "\x1b[24~", "linux", "", 1},
        {"Ctrl-\\ ?, Shift-F11", "\x1c?\x1b[23;2~", "xterm", "??", 0},
        {"F11 and Ctrl-F11 are nothing", "\x1b[23~\x1b[23;5~", "xterm", "", 0},
        {"Shift-F11 of the Linux console is F11, Shift-F1", "\x1b[23~", "linux", "", 1},
    };
    for (const LineCase& c : cases) {
        for (bool utf8 : {false, true}) {
            Decoded d = decode(c.bytes, c.term, utf8, false, c.transferring);
            EXPECT_EQ(decode(c.bytes, c.term, utf8, true, c.transferring), d) << c.what;
            EXPECT_EQ(d.commands, c.commands) << c.what;
            EXPECT_EQ(d.typed.size(), c.typed) << c.what;
        }
    }
}
} // namespace
#endif
