#include "frontends/sdl/sdl_frontend.h"
#include "fonts/fonts.h"
#include "frontends/common/own_keys.h"
#include "frontends/common/palette_layout.h"
#include "frontends/common/status_strip.h"
#include "frontends/frontends.h"
#include "frontends/sdl/keys.h"
#include "frontends/sdl/pty_child.h"
#include "frontends/sdl/quiet_stderr.h"
#include "pc/dos.h"
#include "pc/keyboard_bios.h"
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <poll.h>
#include <unistd.h>

namespace {
// While the program is busy, the window gets a turn every this many polls at most, and
// handles its events at most this often; it shows the picture at most once a frame.
constexpr unsigned BUSY_POLLS_PER_CHECK = 256;
constexpr double BUSY_TURN_SECONDS = 0.01;
// Showing a picture may take this share of the time at most: a picture that took long to
// draw (a whole window of a scrolling dump) puts the next one off accordingly.
constexpr double DRAW_SHARE = 0.02;
// The longest sleep of an idle program: events wake it sooner.
constexpr double IDLE_WAIT_SECONDS = 0.1;
// A bell without an audio device flashes the border this long, in white.
constexpr double FLASH_SECONDS = 0.2;
constexpr uint32_t FLASH_RGB = 0xFFFFFF;
// A notice stays in the window's title this long.
constexpr double NOTICE_SECONDS = 5;
constexpr const char* TITLE = "GLYPHEX";
// While a child runs, its output is waited for this long at most between turns.
constexpr int CHILD_WAIT_MS = 10;
constexpr uint32_t FIRST_SCREENSHOT = 1, LAST_SCREENSHOT = 9999;
// With a line open, an idle window waits on the line in slices this long, looking at its
// events between them (SDL cannot wait on a descriptor of ours): a frame of a 60 Hz display,
// so that a key waits no longer than a picture would.
constexpr int LINE_SLICE_MS = 16;
// The strip's text is made again at most this often.
constexpr auto STRIP_EVERY = std::chrono::milliseconds(100);
// While an edit of the mouse or a block key goes on, an idle window looks again this soon.
constexpr double EDIT_WAIT_SECONDS = 0.002;

// The strip's colours: its ground, and the text of each tone.
constexpr uint32_t STRIP_GROUND = 0x000000;
uint32_t strip_rgb(StripTone tone) {
    switch (tone) {
    case StripTone::Good:
        return 0x55FF55;
    case StripTone::Busy:
        return 0xFFFF55;
    case StripTone::Bad:
        return 0xFF5555;
    case StripTone::Key:
        return 0x55FFFF;
    case StripTone::Plain:
        break;
    }
    return 0xAAAAAA;
}

// The strip's characters in the PC's 8x8 font, a line of margin above and below.
void draw_strip(const std::vector<StripPart>& parts, Picture& out) {
    out.width = STRIP_COLUMNS * 8;
    out.height = STRIP_LINES;
    out.pixels.assign(std::size_t(out.width) * out.height, STRIP_GROUND);
    int column = 0;
    for (const StripPart& part : parts) {
        uint32_t rgb = strip_rgb(part.tone);
        for (char c : part.text) {
            if (column >= STRIP_COLUMNS) return;
            const uint8_t* glyph = &pc_font_8x8[std::size_t(uint8_t(c)) * 8];
            for (int row = 0; row < 8; ++row)
                for (int bit = 0; bit < 8; ++bit)
                    if (glyph[row] & (0x80 >> bit))
                        out.pixels[std::size_t(row + 1) * out.width + column * 8 + bit] = rgb;
            ++column;
        }
    }
}

// The table of the window's keys: a framed box of PC font characters in the middle of the
// picture's 80x25 cells, over the picture (scaled to 640x200 when it is narrower).
constexpr uint32_t HELP_GROUND = 0x000000, HELP_FRAME = 0xFFFFFF, HELP_HEADING = 0xFFFFFF,
                   HELP_KEY = 0x55FFFF, HELP_TEXT = 0xAAAAAA;
constexpr int HELP_COLUMNS = 80, HELP_ROWS = 25;

void put_glyph(Picture& out, int col, int row, uint8_t c, uint32_t ink) {
    const uint8_t* glyph = &pc_font_8x8[std::size_t(c) * 8];
    for (int y = 0; y < 8; ++y)
        for (int bit = 0; bit < 8; ++bit)
            out.pixels[std::size_t(row * 8 + y) * out.width + std::size_t(col * 8 + bit)] =
                glyph[y] & (0x80 >> bit) ? ink : HELP_GROUND;
}

void draw_help(const Picture& under, const std::vector<std::string>& lines, Picture& out) {
    out.width = HELP_COLUMNS * 8;
    out.height = HELP_ROWS * 8;
    out.pixels.resize(std::size_t(out.width) * out.height);
    for (int y = 0; y < out.height; ++y)
        for (int x = 0; x < out.width; ++x)
            out.pixels[std::size_t(y) * out.width + x] =
                under.pixels[std::size_t(y * under.height / out.height) * under.width +
                             std::size_t(x * under.width / out.width)];
    std::size_t widest = 0;
    for (const std::string& l : lines) widest = std::max(widest, l.size());
    int cols = std::min(int(widest) + 4, HELP_COLUMNS);
    int rows = std::min(int(lines.size()) + 4, HELP_ROWS);
    int col0 = (HELP_COLUMNS - cols) / 2, row0 = (HELP_ROWS - rows) / 2;
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < cols; ++c) {
            bool top = r == 0, bottom = r == rows - 1, left = c == 0, right = c == cols - 1;
            uint8_t frame = top && left       ? 0xC9
                            : top && right    ? 0xBB
                            : bottom && left  ? 0xC8
                            : bottom && right ? 0xBC
                            : top || bottom   ? 0xCD
                            : left || right   ? 0xBA
                                              : 0;
            uint8_t ch = ' ';
            uint32_t ink = HELP_TEXT;
            std::size_t line = std::size_t(r - 2), at = std::size_t(c - 2);
            if (frame) {
                ch = frame;
                ink = HELP_FRAME;
            } else if (r >= 2 && line < lines.size() && c >= 2 && at < lines[line].size()) {
                const std::string& text = lines[line];
                ch = uint8_t(text[at]);
                // Headings start at the margin; an entry's keys run up to the two blanks
                // before what they do.
                if (text[0] != ' ')
                    ink = HELP_HEADING;
                else if (at < text.find("  ", 2))
                    ink = HELP_KEY;
            }
            put_glyph(out, col0 + c, row0 + r, ch, ink);
        }
}

// Keys that only modify another: they wait for the key they go with.
bool modifier_alone(SDL_Keycode sym) {
    switch (sym) {
    case SDLK_LSHIFT:
    case SDLK_RSHIFT:
    case SDLK_LCTRL:
    case SDLK_RCTRL:
    case SDLK_LALT:
    case SDLK_RALT:
    case SDLK_LGUI:
    case SDLK_RGUI:
    case SDLK_MODE:
    case SDLK_CAPSLOCK:
    case SDLK_NUMLOCKCLEAR:
        return true;
    default:
        return false;
    }
}

bool same_phase(BlinkPhase a, BlinkPhase b) {
    return a.characters_on == b.characters_on && a.cursor_on == b.cursor_on;
}

// Where the next blink phase begins (the cursor's half cycle divides the characters').
double next_blink_turn(double t) {
    double turn = double(CGA_CURSOR_BLINK_FRAMES) / CGA_FRAME_RATE;
    return (std::floor(t / turn) + 1) * turn + 0.001;
}
} // namespace

SdlFrontend::Library::~Library() {
    if (started) SDL_Quit();
}

bool SdlFrontend::open(const FrontendOptions& options, std::string& why) {
    SDL_SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "1");
    // The picture changes a few cells at a time: the window system's own surface updates just
    // those, where a texture behind the surface would redraw the whole window each time (and,
    // without a graphics card, keep a pool of rendering threads busy).
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    int video = 0;
    {
        QuietStderr quiet;
        video = SDL_Init(SDL_INIT_VIDEO);
    }
    if (video != 0) {
        why = SDL_GetError();
        SDL_Quit();
        return false;
    }
    library_.started = true;
    // SDL falls back to drivers that draw nowhere when there is no display; a window nobody
    // sees is no monitor, unless such a driver was asked for by name.
    const char* driver = SDL_GetCurrentVideoDriver();
    const char* wanted = std::getenv("SDL_VIDEODRIVER");
    if (driver && (std::strcmp(driver, "offscreen") == 0 || std::strcmp(driver, "dummy") == 0) &&
        !(wanted && std::strstr(wanted, driver))) {
        why = "no display (SDL found only its \"" + std::string(driver) + "\" video driver)";
        return false;
    }
    with_strip_ = options.status_strip;
    if (!screen_.open(TITLE, why, with_strip_)) return false;
    screen_.set_fit(options.fit);
    colors_ = options.colors;
    int rate = screen_.refresh_rate();
    if (rate > 0) frame_seconds_ = 1.0 / rate;
    std::string no_sound;
    if (!speaker_.open(no_sound))
        std::fprintf(stderr, "glyphex: no audio device (%s); the bell flashes the border\n",
                     no_sound.c_str());
    SDL_StartTextInput();
    start_ = std::chrono::steady_clock::now();
    return true;
}

double SdlFrontend::now() const {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count();
}

bool SdlFrontend::picture_pending(const Pc& pc, double t) const {
    if (window_changed_ || strip_pending_ || help_changed_ || view_changed_ ||
        pc.video.generation != shown_generation_)
        return true;
    if ((t < flash_until_) != shown_flash_) return true;
    return mode_is_text(pc.video.mode) && !same_phase(blink_phase_at(t), shown_phase_);
}

double SdlFrontend::next_deadline(const Pc& pc, double t) const {
    double d = t + IDLE_WAIT_SECONDS;
    if (picture_pending(pc, t)) d = std::min(d, next_frame_);
    if (mode_is_text(pc.video.mode)) d = std::min(d, next_blink_turn(t));
    if (t < flash_until_) d = std::min(d, flash_until_);
    if (paste_.active() && pc.keyboard.count < KEYBOARD_BUFFER_KEYS - 1) d = t;
    // An edit going on looks at the screen again as soon as the program has taken its keys.
    if (editing() || !held_.empty()) d = std::min(d, t + EDIT_WAIT_SECONDS);
    if (title_until_ > 0) d = std::min(d, title_until_);
    // A transfer's progress and its result's time are looked at each second at least.
    if (transfer_strip_.shown()) d = std::min(d, t + 1);
    return d;
}

void SdlFrontend::present(Pc& pc, double t, bool busy) {
    if (t < (busy ? next_busy_frame_ : next_frame_) || !picture_pending(pc, t)) return;
    BlinkPhase phase = blink_phase_at(t);
    bool flash = t < flash_until_;
    if (view_.live())
        render_adapter(pc.video, phase, picture_, colors_);
    else
        render_scrollback_view(pc.scrollback, view_.back(), pc.video, phase, picture_, colors_);
    view_changed_ = false;
    const Picture* shown = &picture_;
    if (help_open_) {
        std::vector<OwnKey> keys = window_own_keys(pc);
        add_window_drawing_keys(pc, keys);
        draw_help(picture_, own_keys_lines(keys, "window", HELP_COLUMNS - 4), help_picture_);
        shown = &help_picture_;
    } else if (prompt_.active()) {
        draw_help(picture_, prompt_.lines(HELP_COLUMNS - 8), help_picture_);
        shown = &help_picture_;
    } else if (transfer_prompt_.active()) {
        draw_help(picture_, transfer_prompt_.lines(HELP_COLUMNS - 8), help_picture_);
        shown = &help_picture_;
    }
    present_tools(pc, shown);
    screen_.show(*shown, flash ? FLASH_RGB : border_rgb(pc.video, colors_));
    help_changed_ = false;
    double cost = now() - t;
    shown_generation_ = pc.video.generation;
    shown_phase_ = phase;
    shown_flash_ = flash;
    window_changed_ = false;
    strip_pending_ = false;
    next_frame_ = t + frame_seconds_;
    next_busy_frame_ = t + std::max(frame_seconds_, cost / DRAW_SHARE);
    speaker_.rest();
}

void SdlFrontend::turn(Pc& pc, bool may_wait, double until) {
    SDL_Event event;
    while (SDL_PollEvent(&event)) handle(pc, event);
    if (prompt_.follow(pc)) {
        help_changed_ = true;
        next_frame_ = next_busy_frame_ = 0;
    }
    editor_turn(pc);
    paste_.feed(pc);
    if (view_.follow(pc.scrollback)) view_moved();
    double t = now();
    // The title after a notice, or once a file to view names its art.
    bool notice_over = title_until_ > 0 && t >= title_until_;
    if (notice_over || (title_until_ == 0 && titled_caption_ != pc.view.caption)) {
        title_until_ = 0;
        titled_caption_ = pc.view.caption;
        screen_.set_title(view_title());
    }
    update_strip(pc);
    present(pc, t, !may_wait);
    if (!may_wait) return;
    double deadline = std::min(next_deadline(pc, t), until);
    if (deadline <= t) return;
    int ms = std::max(1, int(std::ceil((deadline - t) * 1000)));
    LineWait line = serial_wait(pc);
    if (line.fd >= 0 || line.turn_ms >= 0) {
        int slice = std::min(ms, LINE_SLICE_MS);
        if (line.turn_ms >= 0) slice = std::min(slice, line.turn_ms);
        pollfd p{line.fd, line.events, 0};
        ::poll(line.fd >= 0 ? &p : nullptr, line.fd >= 0 ? 1 : 0, slice);
        serial_service(pc);
        while (SDL_PollEvent(&event)) handle(pc, event);
    } else if (SDL_WaitEventTimeout(&event, ms)) {
        handle(pc, event);
        while (SDL_PollEvent(&event)) handle(pc, event);
    }
    paste_.feed(pc);
    editor_turn(pc);
    update_strip(pc);
    present(pc, now(), false);
}

void SdlFrontend::update_strip(const Pc& pc) {
    if (!with_strip_ || !strip_shown(pc)) return;
    auto clock = std::chrono::steady_clock::now();
    if (clock < next_strip_) return;
    next_strip_ = clock + STRIP_EVERY;
    transfer_strip_.set_format(STRIP_COLUMNS - 1, "Esc");
    transfer_strip_.follow(pc, clock);
    std::vector<StripPart> parts;
    if (transfer_strip_.shown()) {
        // A transfer's progress or result stands in the strip instead of the line's state.
        StripTone tone = transfer_strip_.running()        ? StripTone::Busy
                         : pc.serial.last_transfer.failed ? StripTone::Bad
                                                          : StripTone::Good;
        parts.push_back({transfer_strip_.text(), tone});
    } else {
        parts = status_strip(pc, clock, window_strip_keys(), STRIP_COLUMNS - 1);
    }
    // Each part's characters and their tone: the strip is drawn again only when one changed.
    std::string text, tones;
    for (const StripPart& p : parts) {
        text += p.text;
        tones.append(p.text.size(), char(p.tone));
    }
    if (text == strip_text_ && tones == strip_tones_) return;
    strip_text_ = std::move(text);
    strip_tones_ = std::move(tones);
    // One column of margin on the left, as a line's on the top.
    parts.insert(parts.begin(), StripPart{" "});
    draw_strip(parts, strip_);
    screen_.set_strip(strip_);
    strip_pending_ = true;
}

void SdlFrontend::line_key(Pc& pc, bool reconnect) {
    if (!pc.serial.opened) return; // no line in this run: the keys are nothing
    if (reconnect)
        serial_reconnect(pc);
    else if (!serial_hang_up(pc))
        notice(pc, "line: not connected (Shift-F12 reconnects)");
}

void SdlFrontend::transfer_key(Pc& pc, bool upload) {
    std::string why;
    if (!transfer_prompt_.open(pc, upload, why)) {
        notice(pc, why);
        return;
    }
    alt_number_ = -1;
    help_changed_ = true;
    next_frame_ = next_busy_frame_ = 0;
}

bool SdlFrontend::transfer_takes(Pc& pc, const SDL_KeyboardEvent& e,
                                 const std::function<void()>& drop) {
    const SDL_Keysym& k = e.keysym;
    if (transfer_prompt_.active()) {
        std::string why;
        switch (k.sym) {
        case SDLK_RETURN:
        case SDLK_KP_ENTER:
            drop();
            if (!e.repeat) why = transfer_prompt_.enter(pc);
            break;
        case SDLK_ESCAPE:
            drop();
            if (!e.repeat) transfer_prompt_.escape();
            break;
        case SDLK_BACKSPACE:
            drop();
            transfer_prompt_.backspace();
            break;
        default:
            // Its text comes as text input; the window's own keys still work.
            if (translate_key(k, nullptr).command != WindowCommand::None) return false;
            break;
        }
        if (!why.empty()) notice(pc, why);
        help_changed_ = true;
        next_frame_ = next_busy_frame_ = 0;
        return true;
    }
    if (!serial_transfer_running(pc)) return false;
    // While a transfer runs the keys are not the program's: Esc cancels it, the window's own
    // keys still work, the rest are dropped.
    if (k.sym == SDLK_ESCAPE) {
        drop();
        if (!e.repeat) serial_cancel_transfer(pc);
        return true;
    }
    if (translate_key(k, nullptr).command != WindowCommand::None) return false;
    drop();
    return true;
}

void SdlFrontend::open_help() {
    help_open_ = true;
    help_changed_ = true;
    alt_number_ = -1;
    next_frame_ = next_busy_frame_ = 0;
}

void SdlFrontend::close_help(SDL_Scancode closing) {
    help_open_ = false;
    help_changed_ = true;
    alt_number_ = -1;
    closing_scan_ = closing;
    drop_text_ = true;
    next_frame_ = next_busy_frame_ = 0;
}

void SdlFrontend::poll(Pc& pc, bool idle) {
    if (!idle) {
        // A busy program: a turn now and then, checked cheaply.
        if (++polls_ % BUSY_POLLS_PER_CHECK != 0) return;
        double t = now();
        if (t < next_busy_turn_) return;
        next_busy_turn_ = t + BUSY_TURN_SECONDS;
        turn(pc, false, t);
        return;
    }
    turn(pc, true, now() + IDLE_WAIT_SECONDS);
}

// The busy polls between two checks return at once.
uint64_t SdlFrontend::quiet_polls(const Pc&) const {
    return BUSY_POLLS_PER_CHECK - 1 - polls_ % BUSY_POLLS_PER_CHECK;
}
void SdlFrontend::skip_polls(Pc&, uint64_t n) {
    polls_ += unsigned(n);
}

void SdlFrontend::wait_key(Pc& pc) {
    while (keyboard_empty(pc)) turn(pc, true, now() + IDLE_WAIT_SECONDS);
}

void SdlFrontend::delay(Pc& pc, uint32_t ms) {
    struct InDelay {
        bool& flag;
        bool before;
        ~InDelay() { flag = before; }
    } in_delay{in_delay_, in_delay_};
    in_delay_ = true;
    // Delays add up on a running target, so that many short ones take their sum in all and
    // the time a turn takes is not lost; a target long past starts afresh.
    double t = now();
    if (delay_until_ < t - 0.05) delay_until_ = t;
    delay_until_ += ms / 1000.0;
    while (t < delay_until_) {
        turn(pc, true, delay_until_);
        t = now();
    }
    pc.clock_ms += ms;
}

void SdlFrontend::bell(Pc&) {
    if (speaker_.is_open())
        speaker_.beep();
    else
        flash_until_ = now() + FLASH_SECONDS;
}

void SdlFrontend::handle(Pc& pc, const SDL_Event& e) {
    switch (e.type) {
    case SDL_QUIT:
        if (child_) child_->hang_up();
        throw PowerOff{0};
    case SDL_WINDOWEVENT:
        if (e.window.event == SDL_WINDOWEVENT_CLOSE) {
            if (child_) child_->hang_up();
            throw PowerOff{0};
        }
        if (e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED ||
            e.window.event == SDL_WINDOWEVENT_EXPOSED ||
            e.window.event == SDL_WINDOWEVENT_RESTORED || e.window.event == SDL_WINDOWEVENT_SHOWN) {
            screen_.invalidate();
            window_changed_ = true;
            next_frame_ = next_busy_frame_ = 0;
        }
        break;
    case SDL_KEYDOWN:
        key_down(pc, e.key);
        break;
    case SDL_MOUSEWHEEL:
        if (!help_open_) {
            long notches = e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -e.wheel.y : e.wheel.y;
            scroll_view(pc, notches * SCROLLBACK_WHEEL_ROWS);
        }
        break;
    case SDL_KEYUP:
        if (e.key.keysym.scancode == closing_scan_) closing_scan_ = SDL_SCANCODE_UNKNOWN;
        if ((e.key.keysym.sym == SDLK_LALT || e.key.keysym.sym == SDLK_RALT) && alt_number_ >= 0) {
            // Alt released after a number on the keypad: the byte of that number.
            auto byte = uint8_t(alt_number_ % 256);
            alt_number_ = -1;
            if (byte != 0) type(pc, PcKey{byte, 0});
        }
        break;
    case SDL_TEXTINPUT:
        // The table of keys takes the text of the key that closes it too.
        if (help_open_ || drop_text_) break;
        if (prompt_.active()) {
            prompt_.text(pc, e.text.text);
            break;
        }
        if (transfer_prompt_.active()) {
            if (std::string why = transfer_prompt_.text(pc, e.text.text); !why.empty())
                notice(pc, why);
            help_changed_ = true;
            next_frame_ = next_busy_frame_ = 0;
            break;
        }
        if (serial_transfer_running(pc)) break;
        if (child_) {
            child_->write(e.text.text);
            break;
        }
        for (const PcKey& k : keys_for_window_text(e.text.text, false)) type(pc, k);
        break;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
    case SDL_MOUSEMOTION:
        mouse(pc, e);
        break;
    default:
        break;
    }
}

void SdlFrontend::key_down(Pc& pc, const SDL_KeyboardEvent& e) {
    SDL_Event next;
    bool text_follows =
        SDL_PeepEvents(&next, 1, SDL_PEEKEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) == 1 &&
        next.type == SDL_TEXTINPUT;
    auto drop_text = [&] {
        if (text_follows) SDL_PeepEvents(&next, 1, SDL_GETEVENT, SDL_TEXTINPUT, SDL_TEXTINPUT);
    };
    const SDL_Keysym& k = e.keysym;
    if (help_open_) {
        // Any key closes the table and goes no further (a held key's repeats neither).
        if (e.repeat || modifier_alone(k.sym)) return;
        drop_text();
        close_help(k.scancode);
        return;
    }
    if (e.repeat && k.scancode == closing_scan_) {
        drop_text();
        return;
    }
    drop_text_ = false;
    if (!modifier_alone(k.sym)) {
        // Any key but the paging keys returns to the live screen first, and goes on as usual.
        WindowCommand c = translate_key(k, nullptr).command;
        if (c != WindowCommand::ScrollBack && c != WindowCommand::ScrollOn) view_to_live();
    }
    if (!modifier_alone(k.sym)) transfer_strip_.key();
    if (!prompt_.active() && transfer_takes(pc, e, drop_text)) return;
    if (prompt_.active()) {
        // The line's question takes the keys; its text comes as text input. The window's own
        // keys still work (a paste goes to the question).
        switch (k.sym) {
        case SDLK_RETURN:
        case SDLK_KP_ENTER:
            drop_text();
            if (!e.repeat) prompt_.enter(pc);
            return;
        case SDLK_ESCAPE:
            drop_text();
            if (!e.repeat) prompt_.escape(pc);
            return;
        case SDLK_BACKSPACE:
            drop_text();
            prompt_.backspace();
            return;
        default:
            break;
        }
        if (translate_key(k, nullptr).command == WindowCommand::None) return;
    }
    if (editing_key(pc, e)) {
        drop_text();
        return;
    }
    int digit = keypad_digit(k.sym);
    if (digit >= 0 && (k.mod & KMOD_ALT) && !(k.mod & KMOD_CTRL)) {
        alt_number_ = (std::max(alt_number_, 0) * 10 + digit) % 1000;
        drop_text();
        return;
    }
    KeyPress press = translate_key(k, text_follows ? next.text.text : nullptr);
    if (press.takes_text) drop_text();
    switch (press.command) {
    case WindowCommand::Fullscreen:
        if (!e.repeat) screen_.toggle_fullscreen();
        return;
    case WindowCommand::Fit:
        if (!e.repeat) {
            screen_.toggle_fit();
            window_changed_ = true;
            next_frame_ = next_busy_frame_ = 0;
        }
        return;
    case WindowCommand::PrintScreen:
        if (!e.repeat) print_screen(pc);
        return;
    case WindowCommand::Paste:
        if (!e.repeat) paste(pc);
        return;
    case WindowCommand::Help:
        if (!e.repeat) open_help();
        return;
    case WindowCommand::Download:
    case WindowCommand::Upload:
        if (!e.repeat) transfer_key(pc, press.command == WindowCommand::Upload);
        return;
    case WindowCommand::HangUp:
    case WindowCommand::Reconnect:
        if (!e.repeat) line_key(pc, press.command == WindowCommand::Reconnect);
        return;
    case WindowCommand::ScrollBack:
    case WindowCommand::ScrollOn:
        scroll_view(pc, press.command == WindowCommand::ScrollBack ? SCROLLBACK_PAGE_ROWS
                                                                   : -SCROLLBACK_PAGE_ROWS);
        return;
    case WindowCommand::ClearHistory:
        if (!e.repeat) clear_history(pc);
        return;
    case WindowCommand::None:
        break;
    }
    if (press.key) type(pc, *press.key);
}

void SdlFrontend::scroll_view(Pc& pc, long rows) {
    if (view_.scroll(pc.scrollback, rows)) view_moved();
}

void SdlFrontend::clear_history(Pc& pc) {
    pc_clear_scrollback(pc);
    view_.follow(pc.scrollback);
    view_moved();
    notice(pc, "scrollback cleared");
}

void SdlFrontend::view_to_live() {
    if (view_.to_live()) view_moved();
}

void SdlFrontend::view_moved() {
    view_changed_ = true;
    next_frame_ = next_busy_frame_ = 0;
    if (title_until_ == 0) screen_.set_title(view_title());
}

// The window's title: GLYPHEX, and where the view is while it reads back, else the SAUCE
// fields of a file being viewed.
std::string SdlFrontend::view_title() const {
    if (!view_.live()) return std::string(TITLE) + " - " + view_.mark();
    return titled_caption_.empty() ? std::string(TITLE)
                                   : std::string(TITLE) + " - " + titled_caption_;
}

void SdlFrontend::type(Pc& pc, PcKey key) {
    if (child_) {
        // A child of the host reads the host's bytes: Backspace as DEL, Enter as CR, Ctrl-Break
        // as the interrupt character; other keys without a character byte mean nothing to a
        // dumb terminal.
        if (key.ch == 0 && key.scan == 0) key.ch = 3; // Ctrl-Break interrupts, as Ctrl-C
        if (key.ch == 0) return;
        if (key.ch == 8 && key.scan == 14) key.ch = 0x7F;
        child_->write(std::string(1, char(key.ch)));
        return;
    }
    paste_.typed(pc);
    if (editing()) {
        // After the edit under way, as typed after it.
        held_.push_back(key);
        return;
    }
    keyboard_push(pc, key.ch, key.scan);
}

void SdlFrontend::paste(Pc& pc) {
    char* text = SDL_GetClipboardText();
    if (!text) return;
    std::string s = text;
    if (prompt_.active()) {
        // A password manager pastes the password: its first line goes to the question.
        explicit_bzero(text, s.size());
        SDL_free(text);
        prompt_.paste(pc, s);
        explicit_bzero(s.data(), s.size());
        return;
    }
    SDL_free(text);
    if (transfer_prompt_.active()) {
        // A path pasted into the prompt: its first line.
        if (std::string why = transfer_prompt_.text(pc, s.substr(0, s.find_first_of("\r\n")));
            !why.empty())
            notice(pc, why);
        help_changed_ = true;
        next_frame_ = next_busy_frame_ = 0;
        return;
    }
    if (serial_transfer_running(pc)) return;
    if (child_) {
        std::replace(s.begin(), s.end(), '\n', '\r');
        child_->write(s);
        return;
    }
    paste_.add_text(pc, s);
}

void SdlFrontend::notice(Pc& pc, const std::string& text) {
    Frontend::notice(pc, text);
    screen_.set_title(std::string(TITLE) + " - " + text);
    title_until_ = now() + NOTICE_SECONDS;
}

void SdlFrontend::print_screen(Pc& pc) {
    // The picture as the headless snapshot shows it: blinking characters and cursor on.
    Picture picture;
    render_adapter(pc.video, BlinkPhase{}, picture, colors_);
    char name[32];
    for (uint32_t n = FIRST_SCREENSHOT; n <= LAST_SCREENSHOT; ++n) {
        std::snprintf(name, sizeof name, "glyphex-%04u.png", n);
        if (access(name, F_OK) == 0) continue;
        std::string error;
        if (!write_png(name, picture, &error)) {
            notice(pc, "cannot save the screen: " + error);
            return;
        }
        pc_bell(pc);
        // Where it went, as the folder a file manager would show.
        char here[4096];
        std::string folder = getcwd(here, sizeof here) ? std::string(here) + "/" : "";
        notice(pc, "screen saved as " + folder + name);
        return;
    }
    notice(pc,
           "cannot save the screen: glyphex-" + std::to_string(LAST_SCREENSHOT) + ".png is taken");
}

int SdlFrontend::run_child(Pc& pc, const std::vector<std::string>& argv) {
    PtyChild child;
    int cols = mode_is_text(pc.video.mode) ? mode_columns(pc.video.mode) : 40;
    if (!child.start(argv, 25, cols)) return -1;
    struct Attach {
        PtyChild*& slot;
        ~Attach() { slot = nullptr; }
    } attach{child_};
    child_ = &child;
    // Keys pasted before the child started belong to the program, not to the child.
    paste_.discard(pc);

    ConsoleOutputFilter filter;
    std::string raw, shown;
    int status = -1;
    bool output_open = true;
    for (;;) {
        raw.clear();
        if (output_open) {
            output_open = child.read(raw, CHILD_WAIT_MS);
        } else {
            SDL_Delay(CHILD_WAIT_MS);
        }
        shown.clear();
        filter.feed(raw, shown);
        for (char c : shown) dos_putc(pc, c);
        turn(pc, false, 0);
        if (child.ended(status)) {
            // What it wrote last; a program it left running keeps the terminal to itself.
            while (output_open) {
                raw.clear();
                output_open = child.read(raw, 0) && !raw.empty();
                shown.clear();
                filter.feed(raw, shown);
                for (char c : shown) dos_putc(pc, c);
            }
            shown.clear();
            filter.finish(shown);
            for (char c : shown) dos_putc(pc, c);
            break;
        }
    }
    window_changed_ = true;
    return status;
}

bool SdlFrontend::atari_editable(const Pc& pc) const {
    return pc.video.mode == 4 && pc.keyboard.use == KeyboardUse::Text && view_.live() && !child_ &&
           !help_open_ && !prompt_.active() && !transfer_prompt_.active() &&
           !serial_transfer_running(pc);
}

MouseTools::Place SdlFrontend::locate(int x, int y) const {
    MouseTools::Place at;
    WindowLayout l;
    if (!screen_.layout(l)) return at;
    screen_.to_surface(x, y);
    int px = 0, py = 0;
    if (point_in_picture(l.panel, PALETTE_WIDTH, PALETTE_HEIGHT, x, y, px, py))
        at.code = palette_code_at(px, py);
    // The Atari screen's 40x24 cells over the picture's 320x200 (row 24 is the status line).
    const LayoutRect& a = l.picture;
    if (a.w <= 0 || a.h <= 0) return at;
    int cx = std::clamp(x, a.x, a.x + a.w - 1), cy = std::clamp(y, a.y, a.y + a.h - 1);
    point_in_picture(a, 320, 200, cx, cy, px, py);
    at.col = px / 8;
    at.row = std::min(py / 8, 23);
    at.on_screen = cx == x && cy == y && py / 8 < 24;
    return at;
}

void SdlFrontend::mouse(Pc& pc, const SDL_Event& e) {
    bool editable = atari_editable(pc);
    if (e.type == SDL_MOUSEMOTION) {
        mouse_outcome(pc, tools_.move(locate(e.motion.x, e.motion.y), editable));
        return;
    }
    // The wheel's and the other buttons' events are not the palette's.
    int button = e.button.button == SDL_BUTTON_LEFT    ? 1
                 : e.button.button == SDL_BUTTON_RIGHT ? 3
                                                       : 0;
    if (button == 0) return;
    MouseTools::Place at = locate(e.button.x, e.button.y);
    mouse_outcome(pc, e.type == SDL_MOUSEBUTTONDOWN ? tools_.press(at, button, editable)
                                                    : tools_.release(at, button, editable));
}

void SdlFrontend::mouse_outcome(Pc& pc, const MouseTools::Outcome& out) {
    if (tools_.changed()) window_changed_ = true; // the panel or the outline, at the next frame
    switch (out.act) {
    case MouseTools::Act::MoveCursor:
        edit(pc, [this, out](Pc&, std::string& why) {
            editor_.clear_selection();
            return editor_.click(out.col, out.row, why);
        });
        break;
    case MouseTools::Act::Pick:
        edit(pc,
             [this, out](Pc&, std::string& why) { return editor_.pick(uint8_t(out.code), why); });
        break;
    case MouseTools::Act::Select:
        edit(pc, [this, b = out.block](Pc&, std::string& why) {
            return editor_.select(b.col0, b.row0, b.col1, b.row1, why);
        });
        break;
    case MouseTools::Act::None:
        break;
    }
}

void SdlFrontend::edit(Pc& pc, Edit e, bool between_keys) {
    edits_.push_back({std::move(e), between_keys});
    editor_turn(pc);
}

void SdlFrontend::editor_turn(Pc& pc) {
    if (!editor_attached_) {
        editor_.attach(pc); // from the first turn on, every key the loop takes is a step
        editor_attached_ = true;
    }
    for (;;) {
        editor_.turn(pc);
        if (std::string why = editor_.take_error(); !why.empty()) notice(pc, why);
        if (editor_.busy() || edits_.empty()) break;
        if (edits_.front().between_keys && in_delay_) break; // at the next poll
        Edit next = std::move(edits_.front().run);
        edits_.pop_front();
        std::string why;
        if (!next(pc, why) && !why.empty()) notice(pc, why);
    }
    if (editing()) return;
    while (!held_.empty() && pc.keyboard.count < KEYBOARD_BUFFER_KEYS - 1) {
        keyboard_push(pc, held_.front().ch, held_.front().scan);
        held_.pop_front();
    }
}

void SdlFrontend::toggle_palette() {
    tools_.set_panel_shown(!tools_.panel_shown());
    screen_.show_panel(tools_.panel_shown());
    window_changed_ = true;
    next_frame_ = next_busy_frame_ = 0;
}

bool SdlFrontend::editing_key(Pc& pc, const SDL_KeyboardEvent& e) {
    const SDL_Keysym& k = e.keysym;
    bool shift = k.mod & KMOD_SHIFT, ctrl = k.mod & KMOD_CTRL, alt = k.mod & KMOD_ALT;
    // Alt-F11, which the PC keyboard BIOS does not report, shows or hides the palette.
    if (k.sym == SDLK_F11 && alt && !ctrl && !shift) {
        if (!e.repeat) toggle_palette();
        return true;
    }
    // The block actions are Ctrl-Shift and a letter, taken only over the Atari screen: there
    // Ctrl and a letter types a graphics character with or without Shift, and elsewhere the
    // combination is the program's.
    if (!ctrl || !shift || alt || !atari_editable(pc)) return false;
    Edit action;
    switch (k.sym) {
    case SDLK_c:
        action = [this](Pc&, std::string& why) { return editor_.copy(why); };
        break;
    case SDLK_x:
        action = [this](Pc&, std::string& why) { return editor_.cut(why); };
        break;
    case SDLK_v:
        action = [this](Pc&, std::string& why) { return editor_.paste(why); };
        break;
    case SDLK_f:
        action = [this, code = uint8_t(tools_.current())](Pc&, std::string& why) {
            return editor_.fill(code, why);
        };
        break;
    case SDLK_h:
        action = [this](Pc&, std::string& why) { return editor_.flip(why); };
        break;
    case SDLK_z:
    case SDLK_y:
        edit(
            pc,
            [this, undo = k.sym == SDLK_z](Pc& p, std::string& why) {
                return (undo ? editor_.undo(p, 1, why) : editor_.redo(p, 1, why)) >= 0;
            },
            true);
        return true;
    default:
        return false;
    }
    edit(pc, std::move(action));
    return true;
}

void SdlFrontend::present_tools(const Pc& pc, const Picture* shown) {
    bool changed = tools_.take_changed();
    if (tools_.panel_shown()) {
        uint32_t ink = mode4_rgb(pc.video, 3, colors_), paper = mode4_rgb(pc.video, 0, colors_);
        if (changed || ink != panel_colors_[0] || paper != panel_colors_[1] ||
            panel_picture_.width == 0) {
            panel_colors_[0] = ink;
            panel_colors_[1] = paper;
            PaletteMarks marks;
            marks.current = tools_.current();
            marks.hover = tools_.hover();
            // The glyph under the mouse (else the current one): its code and its keys.
            int named = marks.hover >= 0 ? marks.hover : marks.current;
            GlyphName name = editor_glyph_name(uint8_t(named));
            marks.lines.push_back({palette_code_text(named), PALETTE_LABEL});
            std::string keys = name.typeable ? name.keys_text : "a control code: no key draws it";
            for (const std::string& line : palette_wrap(keys, PALETTE_TEXT_COLUMNS))
                if (marks.lines.size() < std::size_t(PALETTE_TEXT_LINES - 1))
                    marks.lines.push_back({line, PALETTE_TEXT});
            marks.lines.resize(std::size_t(PALETTE_TEXT_LINES - 1));
            marks.lines.push_back({"fill " + palette_code_text(marks.current), PALETTE_CURRENT});
            draw_palette(pc.video, colors_, marks, panel_picture_);
            screen_.set_panel(panel_picture_);
        }
    }
    LayoutRect outline;
    if (shown == &picture_ && tools_.has_selection() && atari_editable(pc) &&
        picture_.width == 320 && picture_.height == 200) {
        const CellBlock& b = tools_.selection();
        int col0 = std::min(b.col0, b.col1), row0 = std::min(b.row0, b.row1);
        outline = {col0 * 8, row0 * 8, (std::abs(b.col1 - b.col0) + 1) * 8,
                   (std::abs(b.row1 - b.row0) + 1) * 8};
    }
    screen_.set_outline(outline, SELECTION_INK);
}

std::unique_ptr<Frontend> make_sdl_frontend(const FrontendOptions& options, std::string& why_not) {
    auto fe = std::make_unique<SdlFrontend>();
    if (!fe->open(options, why_not)) return nullptr;
    return fe;
}
