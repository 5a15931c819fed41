#pragma once
// The window front end: the PC's monitor (the picture with its border, blinking as the CGA
// blinks), keyboard (host keys as PC keys, the clipboard typed on Shift-Ins) and speaker, and
// a pseudo-terminal for the child programs.
#include "frontends/common/editor.h"
#include "frontends/common/line_prompt.h"
#include "frontends/common/paste.h"
#include "frontends/common/pc_keys.h"
#include "frontends/common/scrollback_view.h"
#include "frontends/common/transfer_prompt.h"
#include "frontends/frontends.h"
#include "frontends/sdl/palette.h"
#include "frontends/sdl/screen.h"
#include "frontends/sdl/speaker.h"
#include "pc/frontend.h"
#include "pc/render.h"
#include <chrono>
#include <deque>
#include <functional>
#include <string>

class PtyChild;

class SdlFrontend : public Frontend {
  public:
    SdlFrontend() = default;
    // Open the window (and the audio device, when there is one); false with the reason.
    bool open(const FrontendOptions& options, std::string& why);

    void poll(Pc& pc, bool idle) override;
    uint64_t quiet_polls(const Pc& pc) const override;
    void skip_polls(Pc& pc, uint64_t n) override;
    void wait_key(Pc& pc) override;
    void delay(Pc& pc, uint32_t ms) override;
    void bell(Pc& pc) override;
    int run_child(Pc& pc, const std::vector<std::string>& argv) override;
    // On standard error, and in the window's title for a few seconds.
    void notice(Pc& pc, const std::string& text) override;

  private:
    // Shuts SDL down after everything else of the front end has gone.
    struct Library {
        bool started = false;
        ~Library();
    };

    double now() const;
    // The front end's turn: handle the window's events, feed the paste, show the picture when a
    // frame is due. With may_wait, sleep until an event comes, the next thing to show is due,
    // or until (seconds on now()'s clock), whichever is first.
    void turn(Pc& pc, bool may_wait, double until);
    void handle(Pc& pc, const SDL_Event& event);
    void key_down(Pc& pc, const SDL_KeyboardEvent& key);
    void type(Pc& pc, PcKey key);
    void paste(Pc& pc);
    void print_screen(Pc& pc);
    // The table of the window's keys over the picture (in the window only: the PC's memory and
    // keys are untouched), until the next key, which goes no further.
    void open_help();
    void close_help(SDL_Scancode closing);
    // The line keys: hang up, reconnect.
    void line_key(Pc& pc, bool reconnect);
    // The transfer keys: the prompt for a download or an upload comes up.
    void transfer_key(Pc& pc, bool upload);
    // A key while the transfer prompt is up or a transfer runs: true when it went no further.
    bool transfer_takes(Pc& pc, const SDL_KeyboardEvent& key, const std::function<void()>& drop);
    // Reading back the history: the paging keys and the wheel move the view (rows > 0 further
    // back), the clear key empties the history; the view returns to the live screen; the
    // title shows how far back the view is.
    void scroll_view(Pc& pc, long rows);
    void clear_history(Pc& pc);
    void view_to_live();
    void view_moved();
    std::string view_title() const;
    // The status strip follows the line (or the file to view) and the clock.
    void update_strip(const Pc& pc);
    // Show the picture if it differs from what the window shows and a frame is due. A busy
    // program's frames are spaced so that drawing takes a small share of its time.
    void present(Pc& pc, double t, bool busy);
    bool picture_pending(const Pc& pc, double t) const;
    double next_deadline(const Pc& pc, double t) const;
    // The mouse and the glyph palette (palette.h). The Atari screen takes the mouse while the
    // ATASCII loop shows it and nothing of the window's is over it.
    bool atari_editable(const Pc& pc) const;
    MouseTools::Place locate(int x, int y) const;
    void mouse(Pc& pc, const SDL_Event& e);
    void mouse_outcome(Pc& pc, const MouseTools::Outcome& out);
    void toggle_palette();
    // The keys of the block actions on the Atari screen: true when key was one.
    bool editing_key(Pc& pc, const SDL_KeyboardEvent& key);
    // The editor's turn: the next edit waiting starts once the one before has been typed, its
    // keys go into the keyboard buffer, and keys typed meanwhile follow when it is done; its
    // failures are notices.
    void editor_turn(Pc& pc);
    // An edit of the mouse or a block key: it returns false with the reason when refused.
    // between_keys: it may run only while the program is between two keys (undo, redo), not
    // in a delay.
    using Edit = std::function<bool(Pc&, std::string&)>;
    void edit(Pc& pc, Edit e, bool between_keys = false);
    bool editing() const { return editor_.busy() || !edits_.empty(); }
    // The panel's picture follows the marks, the name and the screen's colours; the selection's
    // outline goes over the picture when shown is the Atari screen's.
    void present_tools(const Pc& pc, const Picture* shown);

    Library library_;
    WindowScreen screen_;
    Speaker speaker_;
    std::chrono::steady_clock::time_point start_;

    unsigned polls_ = 0;
    double next_busy_turn_ = 0;
    double next_frame_ = 0;
    double next_busy_frame_ = 0;
    double frame_seconds_ = 1.0 / 60;
    double delay_until_ = 0;

    Picture picture_;
    Mode4Colors colors_ = Mode4Colors::Cga;
    uint64_t shown_generation_ = ~uint64_t{0};
    BlinkPhase shown_phase_;
    bool shown_flash_ = false;
    bool window_changed_ = true;
    double flash_until_ = 0;

    Paste paste_;
    LinePrompt prompt_; // the line's question, shown over the picture while it waits
    TransferPrompt transfer_prompt_;
    TransferStrip transfer_strip_;
    // The mouse, the glyph palette and the editor that types their edits (palette.h).
    MouseTools tools_;
    Editor editor_; // types the mouse's and the block keys' edits into the ATASCII loop
    bool editor_attached_ = false;
    struct WaitingEdit {
        Edit run;
        bool between_keys = false;
    };
    std::deque<WaitingEdit> edits_; // edits waiting for the one being typed
    bool in_delay_ = false;         // the turn is the program's delay's
    std::deque<PcKey> held_;        // keys typed while an edit goes on, typed after it
    Picture panel_picture_;
    uint32_t panel_colors_[2] = {}; // the screen's colours the panel was drawn in
    bool help_open_ = false;
    bool help_changed_ = false; // the table of keys or the line's question came or went
    Picture help_picture_;      // the picture with the table (or the question) over it
    // The key that closed the table: its text and its repeats are dropped until it is let go.
    SDL_Scancode closing_scan_ = SDL_SCANCODE_UNKNOWN;
    bool drop_text_ = false;
    bool with_strip_ = false;
    std::string strip_text_; // what the strip shows, and its tones
    std::string strip_tones_;
    Picture strip_;
    bool strip_pending_ = false;
    // The strip's text is made again at most this often: its clock shows seconds, and an idle
    // window on a line takes a turn every few milliseconds.
    std::chrono::steady_clock::time_point next_strip_{};
    double title_until_ = 0;     // a notice shows in the title until then
    std::string titled_caption_; // the file's SAUCE fields that the title shows
    int alt_number_ = -1;        // a byte being typed with Alt and the keypad
    PtyChild* child_ = nullptr;
    ScrollbackView view_;
    bool view_changed_ = false;
};
