#pragma once
// Turns the bytes that the terminal sends into PC keys (character byte, scan code): libtermkey
// decodes the escape sequences, this maps its keys to the PC keyboard's pairs, and a prefix
// key (Ctrl-\ and a letter or digit) gives the keys that some terminals cannot send. Text the
// terminal marks as pasted (bracketed paste) comes out as pieces of pasted text.
#include "frontends/common/pc_keys.h"
#include "frontends/tty/input_guard.h"
#include <deque>
#include <string>

struct TermKey;

// How long to wait after an Esc before it counts as Esc alone rather than the start of a key.
constexpr int ESC_WAIT_MS = 50;

// The terminal's own keys, which the PC never receives: the line's, the one that shows the
// table of these keys, the file transfers', and those that read back the rows scrolled off the
// top (a page back, a page on, the history emptied).
enum class OwnCommand {
    None,
    Palette, // the glyph palette over the Atari screen, or away
    HangUp,
    Reconnect,
    ShowKeys,
    Download,
    Upload,
    CancelTransfer,
    ScrollBack,
    ScrollOn,
    ClearHistory
};

// A key typed, a piece of pasted text (typed later as the screen then showing has its
// characters), or a command of the terminal's own.
struct InputKey {
    InputKey(PcKey k) : key(k) {}
    explicit InputKey(std::string pasted_text) : pasted(true), text(std::move(pasted_text)) {}
    explicit InputKey(OwnCommand c) : command(c) {}
    PcKey key{};
    bool pasted = false;
    std::string text; // UTF-8, when pasted
    OwnCommand command = OwnCommand::None;
};

class KeyInput {
  public:
    // term is the terminal type (TERM); utf8 whether the terminal sends UTF-8; alt_utf8 whether
    // a character from U+0080 to U+00FF is a key typed with Alt, its code less 0x80 (xterm's
    // top-bit Alt encoded in UTF-8), rather than a character.
    KeyInput(const char* term, bool utf8, bool alt_utf8 = false);
    ~KeyInput();
    KeyInput(const KeyInput&) = delete;
    KeyInput& operator=(const KeyInput&) = delete;
    bool ok() const { return tk_ != nullptr; }

    // Bytes read from the terminal. Keys that are complete go to keys.
    void feed(const char* bytes, std::size_t size);
    // True when the bytes end in what may be the start of a sequence (a lone Esc so far).
    bool waiting() const { return waiting_; }
    // Inside a bracketed paste, or after its end marker until the input has gone quiet.
    bool pasting() const { return pasting_; }
    // The wait is over: what is buffered is taken as it stands (Esc is Esc).
    void force();

    std::deque<InputKey> keys; // decoded keys, oldest first
    int bells = 0;             // alternatives that went wrong: ring the bell this often
    // While a transfer runs, Ctrl-\ c cancels it (it waits for a key to go with Ctrl else).
    bool transfer_running = false;

  private:
    void typed_bytes(const std::string& bytes);
    void pasted_bytes(const std::string& bytes, bool ends);
    // The typed bytes held back (a character cut off, an ESC, a sequence) decoded as they are:
    // everything typed before a paste, or at the end of the wait.
    void finish_typed();
    void push(const std::string& bytes);
    // Push what the guard passed on, decoding what came before each sequence it dropped.
    void push_guarded(const std::string& guarded);
    void collect(bool forced);
    void translate(const void* key);
    void deliver(std::optional<PcKey> key);
    bool prefixed(const void* key);

    TermKey* tk_ = nullptr;
    bool utf8_;
    bool alt_utf8_;
    bool fkeys_from_11_are_shifted_;
    bool waiting_ = false;
    std::string partial_; // the start of a UTF-8 character whose rest has not come yet
    PasteSplitter splitter_;
    SequenceGuard guard_;
    bool pasting_ = false;
    std::string paste_text_; // pasted bytes not yet made keys (a character cut off)
    enum class Prefix { None, Started, Function, Meta } prefix_ = Prefix::None;
    unsigned prefix_mods_ = 0;
    bool translate_with_alt_ = false; // Ctrl-\ m before a named key
};
