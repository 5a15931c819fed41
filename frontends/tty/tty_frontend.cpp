// The terminal front end: shows the CGA in the terminal GLYPHEX runs in and takes its keys.
#include "fonts/utf8.h"
#include "frontends/common/editor.h"
#include "frontends/common/line_prompt.h"
#include "frontends/common/own_keys.h"
#include "frontends/common/paste.h"
#include "frontends/common/scrollback_view.h"
#include "frontends/common/status_strip.h"
#include "frontends/common/transfer_prompt.h"
#include "frontends/frontends.h"
#include "frontends/tty/graphics.h"
#include "frontends/tty/host_terminal.h"
#include "frontends/tty/key_input.h"
#include "frontends/tty/palette_overlay.h"
#include "frontends/tty/screen_cells.h"
#include "frontends/tty/screen_painter.h"
#include "pc/keyboard_bios.h"
#include "pc/pc.h"
#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <poll.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {
constexpr int64_t MS = 1000000; // nanoseconds
// At most 60 pictures a second; the terminal is asked for keys every few milliseconds while
// the program is busy; an idle program sleeps in poll() this long at a time.
constexpr int64_t FRAME_NS = 1000 * MS / 60;
constexpr int64_t INPUT_CHECK_NS = 4 * MS;
constexpr int IDLE_WAIT_MS = 25;
// A delay's running target further behind than this is not caught up with.
constexpr int64_t DELAY_SLACK_NS = 50 * MS;
constexpr unsigned BUSY_POLLS_PER_CLOCK_READ = 256;

int64_t now_ns() {
    timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return int64_t(t.tv_sec) * 1000 * MS + t.tv_nsec;
}

bool locale_is_utf8() {
    for (const char* name : {"LC_ALL", "LC_CTYPE", "LANG"}) {
        const char* v = std::getenv(name);
        if (!v || !*v) continue;
        std::string s = v;
        for (char& c : s) c = char(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
        return s.find("utf-8") != std::string::npos || s.find("utf8") != std::string::npos;
    }
    return true; // nothing said: today's terminals speak UTF-8
}

// Terminals that draw the block characters themselves rather than take them from a font.
bool draws_blocks_itself() {
    const char* term = std::getenv("TERM");
    const char* program = std::getenv("TERM_PROGRAM");
    std::string t = term ? term : "", p = program ? program : "";
    return t == "xterm-kitty" || t.rfind("foot", 0) == 0 || p == "WezTerm";
}

// The keys that terminals and desktops often keep for themselves, shown below the picture: in
// the menus the way out, in the loops (where Alt-F10 would type onto the screen) the menu.
constexpr const char* KEYS_HINT =
    "Ctrl-\\ 0: F10   Ctrl-\\ a 0: Alt-F10 (exit)   Ctrl-\\ m x: Alt-x   Ctrl-\\ ?: keys";
constexpr const char* LOOP_KEYS_HINT =
    "Ctrl-\\ 0: F10 (menu)   Ctrl-\\ m x: Alt-x   Ctrl-\\ s 1: Shift-F1   Ctrl-\\ ?: keys";
// While a paste is being typed (and until its end is certain), keys typed stop it.
constexpr const char* PASTE_HINT = "Typing a paste: a key typed stops it";
// A notice stays beside the status strip in the title of a terminal without a hint row this
// long.
constexpr int64_t NOTICE_NS = 5000 * MS;

class TtyFrontend : public Frontend {
  public:
    explicit TtyFrontend(const FrontendOptions& options)
        : keys_(std::getenv("TERM"), locale_is_utf8(), options.alt_utf8),
          painter_(color_depth_from(std::getenv("COLORTERM"), std::getenv("TERM"))),
          graphics_(options.graphics, options.colors) {
        using Glyphs = FrontendOptions::Glyphs;
        palette_.configure(options.colors == Mode4Colors::Atari,
                           options.glyphs == Glyphs::Common ||
                               (options.glyphs == Glyphs::Auto && !draws_blocks_itself()));
        reader_.set_atari_colors(options.colors == Mode4Colors::Atari);
        reader_.set_common_glyphs(options.glyphs == Glyphs::Common ||
                                  (options.glyphs == Glyphs::Auto && !draws_blocks_itself()));
        history_reader_.set_atari_colors(options.colors == Mode4Colors::Atari);
        history_reader_.set_common_glyphs(
            options.glyphs == Glyphs::Common ||
            (options.glyphs == Glyphs::Auto && !draws_blocks_itself()));
        resized();
    }
    ~TtyFrontend() override { host_terminal_release(); }
    bool ok() const { return keys_.ok(); }

    void poll(Pc& pc, bool idle) override {
        if (!idle) {
            // A busy program: a look at the keys and a picture now and then, never a wait. The
            // clock, the signals and the keys are looked at every few polls only, as a dump
            // polls once a byte (keys arrive only when the input is read, below).
            if (++busy_polls_ % BUSY_POLLS_PER_CLOCK_READ != 0) return;
            end_if_asked();
            to_keyboard(pc);
            int64_t now = now_ns();
            if (now >= next_input_) {
                next_input_ = now + INPUT_CHECK_NS;
                pump(pc, 0);
                // A terminal gone away ends a busy program too (an endless dump, a line).
                end_if_input_ended(pc);
            }
            if (now >= next_frame_) refresh(pc, now, true);
            return;
        }
        end_if_asked();
        to_keyboard(pc);
        refresh(pc, now_ns());
        if (!keyboard_empty(pc)) return;
        end_if_input_ended(pc);
        pump(pc, IDLE_WAIT_MS);
    }

    // The busy polls between two looks at the clock return at once.
    uint64_t quiet_polls(const Pc&) const override {
        return BUSY_POLLS_PER_CLOCK_READ - 1 - busy_polls_ % BUSY_POLLS_PER_CLOCK_READ;
    }
    void skip_polls(Pc&, uint64_t n) override { busy_polls_ += unsigned(n); }

    void wait_key(Pc& pc) override {
        for (;;) {
            end_if_asked();
            to_keyboard(pc);
            if (!keyboard_empty(pc)) return;
            refresh(pc, now_ns());
            end_if_input_ended(pc);
            pump(pc, -1);
        }
    }

    void delay(Pc& pc, uint32_t ms) override {
        // Delays add up on a running target, so that many short ones (a line's pace) take
        // their sum in all and the time a turn takes is not lost; a target long past starts
        // afresh.
        pc.clock_ms += ms;
        int64_t start = now_ns();
        if (delay_until_ < start - DELAY_SLACK_NS) delay_until_ = start;
        delay_until_ += int64_t(ms) * MS;
        int64_t deadline = delay_until_;
        for (;;) {
            end_if_asked();
            to_keyboard(pc);
            int64_t now = now_ns();
            if (now >= next_frame_) refresh(pc, now, true);
            if (now >= deadline) return;
            int64_t until = std::min(deadline, next_frame_) - now;
            pump_ns(pc, std::max<int64_t>(until, 0));
            end_if_input_ended(pc);
        }
    }

    void bell(Pc&) override {
        if (host_terminal_taken() || on_main_screen_) host_terminal_write("\a");
    }

    int run_child(Pc& pc, const std::vector<std::string>& argv) override;
    // The terminal has been taken: a terminal without a row for the hint shows it in its title.
    void started() {
        start_graphics();
        if (!has_hint_row()) set_title(KEYS_HINT);
    }
    // On standard error, unless that is the terminal drawn on: then in its title.
    void notice(Pc& pc, const std::string& text) override;

  private:
    void pump(Pc& pc, int timeout_ms) { pump_ns(pc, timeout_ms < 0 ? -1 : timeout_ms * MS); }
    void pump_ns(Pc& pc, int64_t timeout);
    void to_keyboard(Pc& pc);
    void line_command(Pc& pc, OwnCommand command);
    // The table of the terminal's keys over the picture (in the terminal only: the PC's memory
    // and keys are untouched), until the next key, which goes no further.
    void show_keys(bool open) {
        keys_shown_ = open;
        painted_ = false;
    }
    void draw_keys(const Pc& pc, TtyPicture& out) const;
    // Reading back the history: the paging keys move the view, the clear key empties the
    // history; the view replaces the live screen's picture, read as the screen is read.
    void history_command(Pc& pc, OwnCommand command);
    void draw_view(const Pc& pc, TtyPicture& out);
    // A key while the line's question is up: it goes to the question, not to the PC.
    void to_prompt(Pc& pc, InputKey& k);
    // The transfer keys: the prompt comes up; a key while it is up goes to it.
    void transfer_command(Pc& pc, OwnCommand command);
    void to_transfer_prompt(Pc& pc, InputKey& k);
    // Show the picture if it changed. A busy program skips the picture while the terminal has
    // not yet taken the previous one (a slow link, a loaded machine) rather than wait for it.
    void refresh(Pc& pc, int64_t now, bool busy = false);
    void end_if_input_ended(Pc& pc);
    // The terminal's size is new (or first known).
    void resized() {
        size_ = host_terminal_size();
        graphics_.resized(size_);
        painter_.set_rows(std::min(size_.rows, TTY_ROWS));
        // Never as wide as the terminal: a line that reached its last column could wrap.
        show_hint();
        retitle();
    }
    void show_hint() {
        std::string hint = hint_pasting_ ? PASTE_HINT : hint_loop_ ? LOOP_KEYS_HINT : KEYS_HINT;
        if (int(hint.size()) >= size_.columns)
            hint.resize(std::size_t(std::max(size_.columns - 1, 0)));
        // The status strip takes the row itself (written apart from the picture, as its clock
        // runs): the painter leaves the row to it.
        painter_.set_hint(size_.rows > TTY_ROWS && strip_.empty() ? hint : "");
        graphics_.set_hint(has_hint_row() && strip_.empty() ? hint : "");
        strip_shown_.clear();
    }
    // The hint row follows what the keys now go to: a paste, a loop's text, a menu; with a line
    // (or a file to view) the status strip stands there instead, but for a paste's hint.
    void show_keys_state(const Pc& pc) {
        bool pasting = paste_.active() || keys_.pasting();
        bool loop = pc.keyboard.use == KeyboardUse::Text;
        std::string strip;
        transfer_strip_.set_format(std::size_t(std::max(size_.columns - 1, 0)), "Esc or Ctrl-\\ c");
        transfer_strip_.follow(pc, std::chrono::steady_clock::now());
        if (!pasting && transfer_strip_.shown())
            strip = transfer_strip_.text(); // a transfer stands there instead of the line
        else if (!pasting && strip_shown(pc))
            strip =
                strip_text(status_strip(pc, std::chrono::steady_clock::now(), terminal_strip_keys(),
                                        std::size_t(std::max(size_.columns - 1, 0))));
        view_mark(pc, strip);
        if (pasting == hint_pasting_ && loop == hint_loop_ && strip == strip_) return;
        bool was_strip = !strip_.empty();
        bool hint_changed =
            pasting != hint_pasting_ || loop != hint_loop_ || was_strip != !strip.empty();
        bool loop_changed = loop != hint_loop_;
        hint_pasting_ = pasting;
        hint_loop_ = loop;
        strip_ = std::move(strip);
        if (!has_hint_row() && host_terminal_taken()) {
            if (!strip_.empty())
                show_strip_title();
            else if (loop_changed || was_strip)
                set_title(loop ? LOOP_KEYS_HINT : KEYS_HINT);
        }
        if (hint_changed) {
            show_hint();
            painted_ = false;
        }
    }
    // While the view is back in the history, how far back stands where the hint or the strip
    // stood.
    void view_mark(const Pc& pc, std::string& strip) {
        if (view_.follow(pc.scrollback)) painted_ = false;
        if (view_.live()) return;
        strip = view_.mark() + "   Shift-PgUp/PgDn, Ctrl-\\ [ ]: page   other keys: live";
        strip.resize(std::min(strip.size(), std::size_t(std::max(size_.columns - 1, 0))));
    }
    // A terminal without a hint row shows the strip in its title, a recent notice after it.
    void show_strip_title() {
        std::string title = strip_;
        if (now_ns() < title_notice_until_) title += "   " + title_notice_;
        set_title(title);
    }
    // A terminal without the picture's last row or the hint row has their text in its title:
    // the picture's bottom row (the status line of either screen) first, then the hint or the
    // strip.
    void set_title(const std::string& rest) {
        title_rest_ = rest;
        std::string title = "GLYPHEX   ";
        if (!bottom_text_.empty()) title += bottom_text_ + "   ";
        host_terminal_set_title(title + rest);
        titled_ = true;
    }
    // The terminal's size changed: what has no row now goes to the title; with the rows back,
    // the title says only the program's name.
    void retitle() {
        if (!host_terminal_taken()) return;
        if (!has_hint_row() || size_.rows < TTY_ROWS) {
            if (!strip_.empty())
                show_strip_title();
            else
                set_title(hint_pasting_ ? PASTE_HINT : hint_loop_ ? LOOP_KEYS_HINT : KEYS_HINT);
        } else if (titled_) {
            bottom_text_.clear();
            host_terminal_set_title("GLYPHEX");
            titled_ = false;
        }
    }
    // The text of the picture's bottom row when the terminal has no row for it, in the title.
    void follow_bottom_row() {
        std::string text;
        if (size_.rows < TTY_ROWS && !graphics_.active()) {
            std::u32string row;
            for (int c = 0; c < TTY_COLUMNS; ++c) row += picture_.at(TTY_ROWS - 1, c).ch;
            // Runs of blanks as three, none at the ends.
            std::size_t blanks = 0;
            for (char32_t ch : row) {
                if (ch == U' ' || ch < 0x20) {
                    ++blanks;
                    continue;
                }
                if (blanks > 0 && !text.empty()) text += blanks > 1 ? "   " : " ";
                blanks = 0;
                append_utf8(ch, text);
            }
        }
        if (text == bottom_text_) return;
        bottom_text_ = text;
        set_title(title_rest_);
    }
    // The terminal has a row for the hint below the picture.
    bool has_hint_row() const {
        return size_.rows > (graphics_.active() ? graphics_.rows_used() : TTY_ROWS);
    }
    int hint_row() const { return (graphics_.active() ? graphics_.rows_used() : TTY_ROWS) + 1; }
    // Asks the terminal what it can draw; keys typed meanwhile are kept.
    void start_graphics();
    // The strip's row below the picture, written when it is not what the terminal shows: saved
    // cursor and colours around it, so that the painter's picture of the terminal stays true.
    void paint_strip(std::string& out) {
        if (strip_.empty() || !has_hint_row() || strip_ == strip_shown_) return;
        out += "\x1b"
               "7\x1b[?25l\x1b[" +
               std::to_string(hint_row()) + ";1H\x1b[0m" + strip_ +
               "\x1b[K\x1b"
               "8";
        if (picture_.cursor_visible && !keys_shown_ && !prompt_.active() &&
            !transfer_prompt_.active() && !graphics_.active())
            out += "\x1b[?25h";
        strip_shown_ = strip_;
    }
    // The painter draws everything afresh at its next paint, the strip's row blank.
    void invalidate() {
        painter_.invalidate();
        graphics_.invalidate();
        strip_shown_.clear();
    }
    // A signal asked the program to end: it ends as its own exit does, files closed.
    static void end_if_asked() {
        if (int sig = host_terminal_signal_asking_to_end()) throw PowerOff{128 + sig, sig};
    }

    KeyInput keys_;
    Paste paste_;
    LinePrompt prompt_; // the line's question, shown over the picture while it waits
    TransferPrompt transfer_prompt_;
    TransferStrip transfer_strip_;
    ScreenPainter painter_;
    TtyGraphics graphics_;
    bool text_shown_ = true;  // the picture is text now (or a text overlay over the pixels)
    std::string bottom_text_; // the picture's bottom row in the title, when it has no row
    std::string title_rest_;  // what the title shows after it
    bool titled_ = false;     // the title was set
    int64_t started_ns_ = now_ns();
    CellReader reader_;
    CellReader history_reader_; // the rows of the history, each on an adapter of its own
    VideoAdapter history_row_;
    TtyPicture history_cells_;
    ScrollbackView view_;
    TtyPicture picture_;
    std::string out_;
    TerminalSize size_;
    bool too_small_shown_ = false;
    bool painted_ = false;
    uint64_t painted_generation_ = 0;
    int64_t next_frame_ = 0;
    int64_t next_input_ = 0;
    int64_t esc_deadline_ = 0;
    bool input_ended_ = false;
    unsigned busy_polls_ = 0;
    int64_t delay_until_ = 0;
    // After a DOS command its output stays on the main screen until the next key.
    bool on_main_screen_ = false;
    bool keys_shown_ = false; // the table of keys is over the picture
    // The glyph palette over the picture (Ctrl-\ g on the Atari screen), and the editor that
    // types the glyph picked there.
    TtyPalette palette_;
    Editor editor_;
    void palette_command(Pc& pc, OwnCommand command, const InputKey& k);
    bool hint_pasting_ = false;
    bool hint_loop_ = false;
    std::string strip_;        // the status strip now, empty when none is shown
    std::string strip_shown_;  // the strip the terminal's row shows
    std::string title_notice_; // the last notice, shown in the title until then
    int64_t title_notice_until_ = 0;
};

void TtyFrontend::start_graphics() {
    std::string typed, why;
    graphics_.start(typed, why);
    resized();
    if (!typed.empty()) {
        keys_.feed(typed.data(), typed.size());
        if (keys_.waiting()) esc_deadline_ = now_ns() + ESC_WAIT_MS * MS;
    }
    if (!why.empty()) host_terminal_set_title("GLYPHEX: " + why);
}

void TtyFrontend::to_keyboard(Pc& pc) {
    if (prompt_.follow(pc)) painted_ = false;
    paste_.feed(pc);
    palette_command(pc, OwnCommand::None, InputKey(PcKey{}));
    // Typed keys wait here while the BIOS buffer is full; pasted keys go to the paste, which
    // types them as the buffer takes them.
    while (!keys_.keys.empty()) {
        InputKey k = keys_.keys.front();
        bool transferring = serial_transfer_running(pc);
        keys_.transfer_running = transferring;
        if (!k.pasted && !prompt_.active() && !transfer_prompt_.active() && !transferring &&
            (pc.keyboard.count >= KEYBOARD_BUFFER_KEYS || editor_.busy()))
            break;
        if (on_main_screen_) {
            on_main_screen_ = false;
            host_terminal_write("\r\x1b[K"); // the hint goes; the command's output stays
            host_terminal_retake();
            invalidate();
            painted_ = false;
        }
        keys_.keys.pop_front();
        if (keys_shown_ && !k.pasted) {
            show_keys(false); // the key that closes the table goes no further
            continue;
        }
        if (k.command == OwnCommand::Palette ||
            (palette_.is_open() && !k.pasted && k.command == OwnCommand::None)) {
            palette_command(pc, k.command, k);
            continue;
        }
        if (k.command == OwnCommand::ShowKeys) {
            show_keys(true);
            continue;
        }
        if (k.command == OwnCommand::ScrollBack || k.command == OwnCommand::ScrollOn ||
            k.command == OwnCommand::ClearHistory) {
            history_command(pc, k.command);
            continue;
        }
        // Any other key returns to the live screen first, and goes on as usual.
        if (view_.to_live()) painted_ = false;
        if (!k.pasted && k.command == OwnCommand::None) transfer_strip_.key();
        if (k.command == OwnCommand::Download || k.command == OwnCommand::Upload ||
            k.command == OwnCommand::CancelTransfer) {
            transfer_command(pc, k.command);
            continue;
        }
        if (k.command != OwnCommand::None) {
            line_command(pc, k.command);
            continue;
        }
        if (transfer_prompt_.active()) {
            to_transfer_prompt(pc, k);
            painted_ = false;
            continue;
        }
        if (transferring) {
            // While a transfer runs the keys are not the program's: Esc cancels it.
            if (!k.pasted && k.key.ch == 0x1B) serial_cancel_transfer(pc);
            continue;
        }
        if (prompt_.active()) {
            to_prompt(pc, k);
            if (!prompt_.active()) painted_ = false;
            continue;
        }
        if (k.pasted) {
            std::string pasted = k.text;
            while (!keys_.keys.empty() && keys_.keys.front().pasted) {
                pasted += keys_.keys.front().text;
                keys_.keys.pop_front();
            }
            paste_.add_text(pc, pasted);
            continue;
        }
        paste_.typed(pc);
        keyboard_push(pc, k.key.ch, k.key.scan);
    }
    show_keys_state(pc);
}

void TtyFrontend::to_prompt(Pc& pc, InputKey& k) {
    if (k.pasted) {
        prompt_.paste(pc, k.text);
        explicit_bzero(k.text.data(), k.text.size());
    } else if (k.key.ch == '\r') {
        prompt_.enter(pc);
    } else if (k.key.ch == 0x1B) {
        prompt_.escape(pc);
    } else if (k.key.ch == '\b' && k.key.scan == 14) {
        prompt_.backspace();
    } else if (k.key.ch >= ' ' && k.key.ch < 0x7F) {
        prompt_.text(pc, std::string(1, char(k.key.ch)));
    }
}

void TtyFrontend::transfer_command(Pc& pc, OwnCommand command) {
    if (command == OwnCommand::CancelTransfer) {
        serial_cancel_transfer(pc);
        return;
    }
    std::string why;
    if (!transfer_prompt_.open(pc, command == OwnCommand::Upload, why))
        notice(pc, why);
    else
        painted_ = false;
}

void TtyFrontend::to_transfer_prompt(Pc& pc, InputKey& k) {
    std::string why;
    if (k.pasted)
        why = transfer_prompt_.text(pc, k.text.substr(0, k.text.find_first_of("\r\n")));
    else if (k.key.ch == '\r')
        why = transfer_prompt_.enter(pc);
    else if (k.key.ch == 0x1B)
        transfer_prompt_.escape();
    else if (k.key.ch == '\b' && k.key.scan == 14)
        transfer_prompt_.backspace();
    else if (k.key.ch >= ' ' && k.key.ch < 0x7F)
        why = transfer_prompt_.text(pc, std::string(1, char(k.key.ch)));
    if (!why.empty()) notice(pc, why);
}

// The editor's turn (command None), Ctrl-\ g, or a key while the palette is open.
void TtyFrontend::palette_command(Pc& pc, OwnCommand command, const InputKey& k) {
    // The terminal has no undo: the editor's history stays unattached and keeps nothing.
    editor_.turn(pc);
    if (std::string why = editor_.take_error(); !why.empty()) notice(pc, why);
    if (command == OwnCommand::Palette) {
        // The palette is the Atari screen's, in the ATASCII loop; elsewhere the key is nothing.
        if (palette_.is_open())
            palette_.close();
        else if (Editor::on_atascii_screen(pc) && pc.keyboard.use == KeyboardUse::Text)
            palette_.open();
        else
            ++keys_.bells;
        painted_ = false;
        return;
    }
    if (!palette_.is_open() || k.pasted || k.command != OwnCommand::None) return;
    if (k.key.ch == 0 && k.key.scan == 0) return; // the turn alone
    switch (palette_.key(k.key)) {
    case TtyPalette::Answer::Pick: {
        palette_.close();
        std::string why;
        if (!editor_.pick(uint8_t(palette_.chosen()), why)) notice(pc, why);
        break;
    }
    case TtyPalette::Answer::Close:
        palette_.close();
        break;
    case TtyPalette::Answer::None:
        ++keys_.bells; // only the arrows, Enter and Esc mean something here
        break;
    case TtyPalette::Answer::Moved:
        break;
    }
    painted_ = false;
}

namespace {
// Lines in a double frame in the middle of the picture's cells: lines that start at the margin
// bright, a keys' line's keys (up to the two blanks before what they do) in cyan.
void draw_box(const std::vector<std::string>& lines, TtyPicture& out) {
    std::size_t widest = 0;
    for (const std::string& l : lines) widest = std::max(widest, l.size());
    int cols = std::min(int(widest) + 4, TTY_COLUMNS);
    int rows = std::min(int(lines.size()) + 4, TTY_ROWS);
    int col0 = (TTY_COLUMNS - cols) / 2, row0 = (TTY_ROWS - rows) / 2;
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < cols; ++c) {
            bool top = r == 0, bottom = r == rows - 1, left = c == 0, right = c == cols - 1;
            TtyCell cell{U' ', 7, 0, false};
            std::size_t line = std::size_t(r - 2), at = std::size_t(c - 2);
            if (top || bottom || left || right) {
                cell.fg = 15;
                cell.ch = top && left       ? U'╔'
                          : top && right    ? U'╗'
                          : bottom && left  ? U'╚'
                          : bottom && right ? U'╝'
                          : top || bottom   ? U'═'
                                            : U'║';
            } else if (r >= 2 && line < lines.size() && c >= 2 && at < lines[line].size()) {
                const std::string& text = lines[line];
                cell.ch = char32_t(uint8_t(text[at]));
                // Headings start at the margin; an entry's keys run up to the two blanks before
                // what they do.
                if (text[0] != ' ')
                    cell.fg = 15;
                else if (at < text.find("  ", 2))
                    cell.fg = 11;
            }
            out.at(row0 + r, col0 + c) = cell;
        }
    out.cursor_visible = false;
}
} // namespace

void TtyFrontend::draw_keys(const Pc& pc, TtyPicture& out) const {
    draw_box(own_keys_lines(terminal_own_keys(pc), "terminal", std::size_t(TTY_COLUMNS - 4)), out);
}

void TtyFrontend::history_command(Pc& pc, OwnCommand command) {
    if (command == OwnCommand::ClearHistory) {
        pc_clear_scrollback(pc);
        view_.follow(pc.scrollback);
        painted_ = false;
        return;
    }
    long rows = command == OwnCommand::ScrollBack ? SCROLLBACK_PAGE_ROWS : -SCROLLBACK_PAGE_ROWS;
    if (view_.scroll(pc.scrollback, rows)) painted_ = false;
}

void TtyFrontend::draw_view(const Pc& pc, TtyPicture& out) {
    if (view_.live()) return;
    TtyPicture live = out;
    for (int r = 0; r < TTY_ROWS; ++r) {
        ScrollbackViewRow v = scrollback_view_row(pc.scrollback, view_.back(), r);
        const TtyCell* from = &live.at(v.live_row, 0);
        if (v.history) {
            scrollback_show_row(pc.scrollback.row(v.index), history_row_);
            history_reader_.read(history_row_, history_cells_);
            from = &history_cells_.at(0, 0);
        }
        std::copy(from, from + TTY_COLUMNS, &out.at(r, 0));
    }
    out.cursor_row = live.cursor_row + int(std::min(view_.back(), pc.scrollback.size()));
    if (out.cursor_row >= TTY_ROWS) out.cursor_visible = false;
}

void TtyFrontend::line_command(Pc& pc, OwnCommand command) {
    if (!pc.serial.opened) {
        ++keys_.bells; // no line in this run
        return;
    }
    if (command == OwnCommand::Reconnect)
        serial_reconnect(pc);
    else if (!serial_hang_up(pc))
        notice(pc, "line: not connected (Ctrl-\\ r reconnects)");
}

void TtyFrontend::notice(Pc& pc, const std::string& text) {
    struct stat out {
    }, err{};
    bool err_is_screen = isatty(STDERR_FILENO) && fstat(STDOUT_FILENO, &out) == 0 &&
                         fstat(STDERR_FILENO, &err) == 0 && out.st_rdev == err.st_rdev;
    if (!err_is_screen || !host_terminal_taken()) {
        Frontend::notice(pc, text);
        return;
    }
    title_notice_ = text;
    title_notice_until_ = now_ns() + NOTICE_NS;
    if (!has_hint_row() && !strip_.empty())
        show_strip_title();
    else
        host_terminal_set_title("GLYPHEX: " + text);
}

void TtyFrontend::end_if_input_ended(Pc& pc) {
    if (input_ended_ && keys_.keys.empty() && !paste_.active() && keyboard_empty(pc))
        throw PowerOff{0};
}

void TtyFrontend::pump_ns(Pc& pc, int64_t timeout) {
    if (keys_.waiting()) {
        int64_t left = esc_deadline_ - now_ns();
        if (left <= 0) {
            keys_.force();
            to_keyboard(pc);
            return;
        }
        if (timeout < 0 || timeout > left) timeout = left;
    }
    LineWait line = serial_wait(pc);
    if (line.turn_ms >= 0 && (timeout < 0 || timeout > line.turn_ms * MS))
        timeout = line.turn_ms * MS;
    // The strip's clock turns at each whole second online.
    if (strip_clock_runs(pc)) {
        int64_t online = (std::chrono::steady_clock::now() - pc.serial.status.connected_at) /
                         std::chrono::nanoseconds(1);
        int64_t next = 1000 * MS - online % (1000 * MS) + MS;
        if (timeout < 0 || timeout > next) timeout = next;
    }
    // An edit being typed looks at the screen again as soon as the program has taken its keys.
    if (editor_.busy() && (timeout < 0 || timeout > 2 * MS)) timeout = 2 * MS;
    // A transfer's progress, and the time its result is shown, are looked at each second.
    if (transfer_strip_.shown() && (timeout < 0 || timeout > 1000 * MS)) timeout = 1000 * MS;
    // A picture held back, or the blink's turn.
    int64_t now = now_ns();
    int64_t due = graphics_.next_due_ns(pc.video, double(now - started_ns_) / 1e9, now);
    if (due >= 0 && (timeout < 0 || timeout > due)) timeout = due;
    // The output kept back goes as soon as the terminal takes it.
    bool kept_back = host_terminal_flush() > 0;
    pollfd fds[4] = {{input_ended_ ? -1 : STDIN_FILENO, POLLIN, 0},
                     {host_terminal_wake_fd(), POLLIN, 0},
                     {line.fd, line.events, 0},
                     {kept_back ? STDOUT_FILENO : -1, POLLOUT, 0}};
    timespec ts{time_t(timeout / (1000 * MS)), long(timeout % (1000 * MS))};
    int n = ppoll(fds, 4, timeout < 0 ? nullptr : &ts, nullptr);
    if (n > 0 && (fds[3].revents & POLLOUT)) host_terminal_flush();
    if (line.fd >= 0 || line.turn_ms >= 0) serial_service(pc);
    if (n > 0 && (fds[0].revents & (POLLIN | POLLHUP | POLLERR))) {
        char buffer[4096];
        ssize_t got = read(STDIN_FILENO, buffer, sizeof buffer);
        if (got > 0) {
            bool was_waiting = keys_.waiting();
            std::string bytes(buffer, std::size_t(got));
            graphics_.drop_late_answers(bytes);
            keys_.feed(bytes.data(), bytes.size());
            if (keys_.waiting() && !was_waiting) esc_deadline_ = now_ns() + ESC_WAIT_MS * MS;
        } else if (got == 0 || (errno != EINTR && errno != EAGAIN)) {
            input_ended_ = true; // end of input, or the terminal went away
            keys_.force();
        }
    } else if (keys_.waiting() && now_ns() >= esc_deadline_) {
        keys_.force();
    }
    if (n > 0 && (fds[1].revents & POLLIN) && host_terminal_take_redraw()) {
        resized();
        invalidate();
        painted_ = false;
        too_small_shown_ = false;
    }
    for (; keys_.bells > 0; --keys_.bells) bell(pc);
    to_keyboard(pc);
}

void TtyFrontend::refresh(Pc& pc, int64_t now, bool busy) {
    next_frame_ = now + FRAME_NS;
    if (on_main_screen_ || !host_terminal_taken()) return;
    // The terminal has not taken the last picture: this one is skipped, the program goes on.
    if (host_terminal_flush() > 0) return;
    if (busy && host_terminal_backlog() > 0) return;
    if (size_.columns < TTY_COLUMNS || size_.rows < TTY_ROWS - 1) {
        if (too_small_shown_) return;
        too_small_shown_ = true;
        invalidate();
        painted_ = false;
        host_terminal_write("\x1b[0m\x1b[H\x1b[2J\x1b[?25lGLYPHEX needs a terminal of at least 80 "
                            "columns and 24 rows.\r\nThis one has " +
                            std::to_string(size_.columns) + " columns and " +
                            std::to_string(size_.rows) + " rows: please make it larger.");
        return;
    }
    bool overlay =
        keys_shown_ || prompt_.active() || transfer_prompt_.active() || palette_.is_open();
    if (graphics_.active() && !overlay) {
        // The exact picture; the strip's row is written again after a picture that cleared
        // the screen.
        if (text_shown_) {
            invalidate();
            text_shown_ = false;
        }
        if (graphics_.paint(pc.video, double(now - started_ns_) / 1e9, now, out_, &pc.scrollback,
                            view_.live() ? 0 : view_.back()))
            strip_shown_.clear();
        paint_strip(out_);
        if (!out_.empty()) host_terminal_write(out_);
        out_.clear();
        return;
    }
    if (!text_shown_) {
        invalidate();
        painted_ = false;
        text_shown_ = true;
    }
    if (!painted_ || pc.video.generation != painted_generation_) {
        reader_.read(pc.video, picture_);
        draw_view(pc, picture_);
        follow_bottom_row();
        if (keys_shown_) {
            TtyPicture with_keys = picture_;
            draw_keys(pc, with_keys);
            painter_.paint(with_keys, out_);
        } else if (palette_.is_open()) {
            TtyPicture with_palette = picture_;
            palette_.draw(pc.video, with_palette);
            painter_.paint(with_palette, out_);
        } else if (prompt_.active()) {
            TtyPicture with_question = picture_;
            draw_box(prompt_.lines(std::size_t(TTY_COLUMNS - 8)), with_question);
            painter_.paint(with_question, out_);
        } else if (transfer_prompt_.active()) {
            TtyPicture with_prompt = picture_;
            draw_box(transfer_prompt_.lines(std::size_t(TTY_COLUMNS - 8)), with_prompt);
            painter_.paint(with_prompt, out_);
        } else {
            painter_.paint(picture_, out_);
        }
        painted_ = true;
        painted_generation_ = pc.video.generation;
    }
    paint_strip(out_);
    if (!out_.empty()) host_terminal_write(out_);
    out_.clear();
}

int TtyFrontend::run_child(Pc& pc, const std::vector<std::string>& argv) {
    if (argv.empty()) return -1;
    host_terminal_release();
    on_main_screen_ = false;
    paste_.discard(pc);
    pid_t pid = fork();
    if (pid == 0) {
        // The child gets the terminal as the user had it, and Ctrl-C as the user had it.
        signal(SIGINT, SIG_DFL);
        signal(SIGQUIT, SIG_DFL);
        std::vector<char*> args;
        for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
        args.push_back(nullptr);
        execvp(args[0], args.data());
        _exit(127);
    }
    int status = -1;
    if (pid > 0) {
        // Ctrl-C and Ctrl-\ in the child are the child's business, as with system().
        struct sigaction ignore {
        }, old_int, old_quit;
        ignore.sa_handler = SIG_IGN;
        sigemptyset(&ignore.sa_mask);
        sigaction(SIGINT, &ignore, &old_int);
        sigaction(SIGQUIT, &ignore, &old_quit);
        int wstatus = 0;
        while (waitpid(pid, &wstatus, 0) < 0 && errno == EINTR) {
        }
        sigaction(SIGINT, &old_int, nullptr);
        sigaction(SIGQUIT, &old_quit, nullptr);
        if (WIFEXITED(wstatus)) status = WEXITSTATUS(wstatus) == 127 ? -1 : WEXITSTATUS(wstatus);
    }
    pc_note_activity(pc);
    invalidate();
    painted_ = false;
    resized();
    if (argv.size() > 1 && pid > 0) {
        // A command: its output stays readable until a key is pressed; that key then goes to
        // the program, which waits for one after a command.
        host_terminal_write("\n[press a key to return to GLYPHEX]");
        host_terminal_raw_on_main_screen();
        on_main_screen_ = true;
    } else {
        host_terminal_retake();
    }
    return status;
}
} // namespace

std::unique_ptr<Frontend> make_tty_frontend(const FrontendOptions& options, std::string& why_not) {
    if (!isatty(STDIN_FILENO) || !isatty(STDOUT_FILENO)) {
        why_not = "standard input and output are not a terminal";
        return nullptr;
    }
    auto fe = std::make_unique<TtyFrontend>(options);
    if (!fe->ok()) {
        why_not = "cannot read keys from this terminal (libtermkey)";
        return nullptr;
    }
    if (!host_terminal_take(why_not)) return nullptr;
    fe->started();
    return fe;
}
