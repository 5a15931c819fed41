#pragma once
// The exact picture in the terminal: the renderer's RGB picture, as the window shows it (the
// monitor's 4:3, a CGA line 2.4 times a pixel of the 640-pixel modes tall), at the largest whole
// scale that fits the terminal's pixels above the row kept for the hint, drawn with sixel
// (libsixel, the picture's own palette, no dithering) or the kitty graphics protocol (a PNG
// under one image id, replaced each time). Only what changed is sent: for sixel the band of
// rows that changed, from a text row's top; for kitty the picture when it changed; at most 60
// pictures a second.
#include "frontends/frontends.h"
#include "frontends/tty/host_terminal.h"
#include "frontends/tty/terminal_query.h"
#include "pc/render.h"
#include "pc/scrollback.h"
#include <cstdint>
#include <string>
#include <vector>

enum class GraphicsKind { Text, Sixel, Kitty };

// What to draw with: the choice on the command line, else what the terminal said it can.
GraphicsKind choose_graphics(FrontendOptions::Graphics wanted, const TerminalAnswers& answers);
// Sixel pictures can be made (GLYPHEX was built with libsixel).
bool sixel_built();

// The picture is PICTURE_WIDTH x PICTURE_HEIGHT pixels at scale 1, as the window's picture.
constexpr int GRAPHICS_WIDTH = 640;
constexpr int GRAPHICS_HEIGHT = 480;
// The picture's image id in the kitty protocol.
constexpr int KITTY_IMAGE_ID = 4711;

class TtyGraphics {
  public:
    TtyGraphics(FrontendOptions::Graphics wanted, Mode4Colors colors)
        : wanted_(wanted), colors_(colors) {}
    // Asks the terminal (unless text was chosen) once it is taken; keys typed meanwhile are
    // appended to typed. A problem (sixel asked for but not built) is put in why.
    void start(std::string& typed, std::string& why);
    GraphicsKind kind() const { return kind_; }
    // The terminal's size is new: the scale is chosen again.
    void resized(TerminalSize size);
    // Pictures are drawn now: a kind of graphics and room for a picture at scale 1.
    bool active() const { return kind_ != GraphicsKind::Text && scale_ > 0; }
    int scale() const { return scale_; }
    // The text rows the picture covers; the hint row is the one after them.
    int rows_used() const;
    // The next picture is drawn whole, the screen cleared first (and the hint written).
    void invalidate() { valid_ = false; }
    void set_hint(const std::string& text) {
        if (text != hint_) valid_ = false;
        hint_ = text;
    }
    // Appends what brings the terminal to the adapter's picture at seconds (the blink's time);
    // nothing when it shows that already or when the last picture was sent less than a
    // sixtieth of a second before now_ns. True when it cleared the screen for a whole picture.
    // With history and back > 0 the picture is the scrollback's view back rows up over v.
    bool paint(const VideoAdapter& v, double seconds, int64_t now_ns, std::string& out,
               const Scrollback* history = nullptr, std::size_t back = 0);
    // How long until a picture may be due (a blink turning, a picture held back), in
    // nanoseconds; -1 when none.
    int64_t next_due_ns(const VideoAdapter& v, double seconds, int64_t now_ns) const;
    // What takes the picture off the terminal (the kitty image deleted, the screen cleared).
    std::string leave_sequence() const;
    // A terminal that answered after the wait: its answers, whole in the bytes just read, are
    // taken out of them (until its device attributes came), so that they type nothing.
    void drop_late_answers(std::string& bytes);
    // Pictures sent so far.
    uint64_t pictures() const { return pictures_; }

  private:
    void layout();
    void scale_rows(int y0, int y1, std::vector<uint32_t>& out) const;
    void send_sixel(int y0, int y1, std::string& out);
    void send_kitty(std::string& out);

    FrontendOptions::Graphics wanted_;
    Mode4Colors colors_;
    GraphicsKind kind_ = GraphicsKind::Text;
    TerminalAnswers answers_;
    bool late_answers_ = false; // the wait ended before the device attributes came
    TerminalSize size_;
    int scale_ = 0;
    bool valid_ = false;
    std::string hint_;
    Picture source_, shown_; // the renderer's picture now, and the one the terminal shows
    BlinkPhase shown_phase_;
    uint64_t shown_generation_ = 0;
    // The view shown: rows back, and the history's count of rows pushed then.
    std::size_t shown_back_ = 0;
    uint64_t shown_pushed_ = 0;
    bool held_back_ = false; // a change waits for the next sixtieth of a second
    int64_t last_sent_ns_ = 0;
    uint64_t pictures_ = 0;
    std::vector<uint32_t> band_;
};
