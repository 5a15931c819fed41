/*
 * Shows an emulated PC screen as a picture inside a terminal, through the kitty graphics protocol
 * or sixels, and leaves the terminal to text when neither can be used. At the start the terminal
 * is queried, the kind of graphics is chosen from its answers, and the layout finds the
 * whole-number scale that fits. Each paint then renders the adapter or the scrollback into a
 * source picture, compares it with the one last sent, and appends escape sequences to the caller's
 * string. The scale, the validity flag and the copy of the last picture tie these steps together:
 * a changed scale invalidates what is shown, and the next paint clears the screen and sends
 * everything.
 */
#include "frontends/tty/graphics.h"
#include "frontends/common/scrollback_view.h"
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#ifdef GLYPHEX_HAVE_SIXEL
#include <sixel.h>
#endif

namespace {
constexpr int64_t FRAME_NS = 1000000000LL / 60;
// How long the terminal is given to answer the queries in all.
constexpr int QUERY_WAIT_MS = 300;
// The kitty protocol's payload goes in pieces of this many base64 characters.
constexpr std::size_t KITTY_CHUNK = 4096;
// A source line's first output row at height h, as the window places it.
int edge(int size, int i, int n) {
    return int(int64_t(i) * size / n);
}

bool same_phase(BlinkPhase a, BlinkPhase b) {
    return a.characters_on == b.characters_on && a.cursor_on == b.cursor_on;
}

// Three bytes become four digits. The casts to uint8_t keep a byte above 0x7F from being
// sign-extended over its neighbours.
void base64(const std::string& in, std::string& out) {
    static constexpr char DIGITS[] =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::size_t i = 0;
    for (; i + 3 <= in.size(); i += 3) {
        uint32_t v =
            uint32_t(uint8_t(in[i])) << 16 | uint32_t(uint8_t(in[i + 1])) << 8 | uint8_t(in[i + 2]);
        for (int s = 18; s >= 0; s -= 6) out += DIGITS[(v >> s) & 63];
    }
    // One byte left over gives two digits and "==", two give three digits and "=". A lone "M"
    // (0x4D) has the six-bit groups 19 and 16, so it becomes "TQ==".
    if (i < in.size()) {
        uint32_t v = uint32_t(uint8_t(in[i])) << 16;
        if (i + 1 < in.size()) v |= uint32_t(uint8_t(in[i + 1])) << 8;
        out += DIGITS[(v >> 18) & 63];
        out += DIGITS[(v >> 12) & 63];
        out += i + 1 < in.size() ? DIGITS[(v >> 6) & 63] : '=';
        out += '=';
    }
}

#ifdef GLYPHEX_HAVE_SIXEL
// The write callback for libsixel: priv is the string that send_sixel hands to sixel_output_new,
// so the encoded bytes land behind the cursor move already in it.
int append_output(char* data, int size, void* priv) {
    static_cast<std::string*>(priv)->append(data, std::size_t(size));
    return size;
}
#endif
} // namespace

bool sixel_built() {
#ifdef GLYPHEX_HAVE_SIXEL
    return true;
#else
    return false;
#endif
}

// An explicit wish for kitty or sixel is followed even if the terminal did not claim support; only
// Auto looks at the answers.
GraphicsKind choose_graphics(FrontendOptions::Graphics wanted, const TerminalAnswers& answers) {
    using G = FrontendOptions::Graphics;
    switch (wanted) {
    case G::Text:
        return GraphicsKind::Text;
    case G::Sixel:
        return sixel_built() ? GraphicsKind::Sixel : GraphicsKind::Text;
    case G::Kitty:
        return GraphicsKind::Kitty;
    case G::Auto:
        break;
    }
    // The kitty protocol first: a terminal that has both draws it without a palette.
    if (answers.kitty) return GraphicsKind::Kitty;
    if (answers.sixel && sixel_built()) return GraphicsKind::Sixel;
    return GraphicsKind::Text;
}

void TtyGraphics::start(std::string& typed, std::string& why) {
    if (wanted_ == FrontendOptions::Graphics::Text) return;
    if (wanted_ == FrontendOptions::Graphics::Sixel && !sixel_built())
        why = "this GLYPHEX was built without libsixel: the picture is drawn as text";
    answers_ = query_terminal(QUERY_WAIT_MS, typed);
    // An answer that misses the wait would otherwise arrive as keyboard input, so
    // drop_late_answers filters the input while this is set.
    late_answers_ = !answers_.answered;
    kind_ = choose_graphics(wanted_, answers_);
    // Without a cell size neither the scale nor the rows that the picture takes can be computed.
    // Auto falls back silently; a kind asked for by name gets a reason in why.
    if (kind_ != GraphicsKind::Text && (answers_.cell_width <= 0 || answers_.cell_height <= 0)) {
        if (wanted_ != FrontendOptions::Graphics::Auto)
            why = "the terminal did not tell its cell size in pixels: the picture is drawn as text";
        kind_ = GraphicsKind::Text;
    }
    if (kind_ == GraphicsKind::Sixel) {
        // Sixel pictures start at the cursor (sixel scrolling on); the terminal's own setting is
        // saved here and comes back at the end.
        host_terminal_write("\x1b[?80s");
    }
    // This has to follow the final choice of kind_, on which leave_sequence depends.
    host_terminal_set_leave_prefix(leave_sequence());
    layout();
}

// Late answers are only taken out of the input; they do not change the kind of graphics already
// chosen. Filtering stops once the reader has recognised an answer.
void TtyGraphics::drop_late_answers(std::string& bytes) {
    if (!late_answers_ || bytes.find('\x1b') == std::string::npos) return;
    AnswerReader reader;
    std::string rest;
    reader.feed(bytes.data(), bytes.size(), rest);
    reader.finish(rest); // an Esc alone goes on at once, as it came
    bytes = std::move(rest);
    if (reader.answers().answered) late_answers_ = false;
}

void TtyGraphics::resized(TerminalSize size) {
    size_ = size;
    layout();
}

void TtyGraphics::layout() {
    int old = scale_;
    scale_ = 0;
    if (kind_ != GraphicsKind::Text && answers_.cell_width > 0 && answers_.cell_height > 0 &&
        size_.rows > 1) {
        // The row below the picture stays text: the hint's, and no picture reaches the last
        // row, where a terminal could scroll after it.
        int w = size_.columns * answers_.cell_width;
        int h = (size_.rows - 1) * answers_.cell_height;
        // The tighter side decides. A terminal smaller than the picture at its own size gives 0,
        // the same value as for text.
        scale_ = std::max(0, std::min(w / GRAPHICS_WIDTH, h / GRAPHICS_HEIGHT));
    }
    if (scale_ != old) valid_ = false;
}

int TtyGraphics::rows_used() const {
    if (!active()) return 0;
    // Rounded up, since a partly covered text row is taken too: 400 pixels in cells of 18 use 23
    // rows.
    return (GRAPHICS_HEIGHT * scale_ + answers_.cell_height - 1) / answers_.cell_height;
}

// Fills out with the output rows y0 up to but not including y1, each the full scaled width. Taking
// y from the whole picture's coordinates makes a band match the same rows of a full drawing.
void TtyGraphics::scale_rows(int y0, int y1, std::vector<uint32_t>& out) const {
    const int w = GRAPHICS_WIDTH * scale_, h = GRAPHICS_HEIGHT * scale_;
    const Picture& p = source_;
    out.resize(std::size_t(w) * std::size_t(y1 - y0));
    // Each source pixel fills the output pixels from its edge to the next one's, as the
    // window draws it.
    std::vector<int> column(static_cast<std::size_t>(w));
    // The source column of each output pixel is worked out once and reused for every row.
    for (int c = 0; c < p.width; ++c)
        for (int x = edge(w, c, p.width); x < edge(w, c + 1, p.width); ++x)
            column[std::size_t(x)] = c;
    int line = 0;
    for (int y = y0; y < y1; ++y) {
        while (line + 1 < p.height && edge(h, line + 1, p.height) <= y) ++line;
        const uint32_t* src = &p.pixels[std::size_t(line) * std::size_t(p.width)];
        uint32_t* dst = &out[std::size_t(y - y0) * std::size_t(w)];
        for (int x = 0; x < w; ++x) dst[x] = src[column[std::size_t(x)]];
    }
}

bool TtyGraphics::paint(const VideoAdapter& v, double seconds, int64_t now_ns, std::string& out,
                        const Scrollback* history, std::size_t back) {
    if (!active()) return false;
    BlinkPhase phase = blink_phase_at(seconds);
    if (!history) back = 0;
    // The count of pushed lines matters only while scrolled back, where new lines move what the
    // view shows; at 0 it cannot cause a redraw of the live screen.
    uint64_t pushed = back > 0 ? history->pushed() : 0;
    // Blinking counts only in text modes. A held-back change passes this test even if the blink
    // has meanwhile returned to the phase last shown.
    if (valid_ && !held_back_ && v.generation == shown_generation_ && back == shown_back_ &&
        pushed == shown_pushed_ && (!mode_is_text(v.mode) || same_phase(phase, shown_phase_)))
        return false;
    if (valid_ && now_ns - last_sent_ns_ < FRAME_NS) {
        held_back_ = true; // drawn at the next sixtieth of a second, with what came meanwhile
        return false;
    }
    held_back_ = false;
    if (back > 0)
        render_scrollback_view(*history, back, v, phase, source_, colors_);
    else
        render_adapter(v, phase, source_, colors_);
    // Recorded before the pictures are compared, so that a change with no visible effect is not
    // rendered again at the next call.
    shown_back_ = back;
    shown_pushed_ = pushed;
    shown_generation_ = v.generation;
    shown_phase_ = phase;
    const int h = GRAPHICS_HEIGHT * scale_;
    bool whole = !valid_ || shown_.width != source_.width || shown_.height != source_.height;
    int y0 = 0, y1 = h;
    if (!whole) {
        // Only the first and last differing lines are kept; equal lines between them are sent
        // along, which keeps the update one band.
        int first = -1, last = -1;
        for (int line = 0; line < source_.height; ++line) {
            auto row = std::size_t(line) * std::size_t(source_.width);
            if (!std::equal(source_.pixels.begin() + long(row),
                            source_.pixels.begin() + long(row) + source_.width,
                            shown_.pixels.begin() + long(row))) {
                if (first < 0) first = line;
                last = line;
            }
        }
        // The send time stays as it was, so a visible change that follows at once is not held back
        // on account of this one.
        if (first < 0) return false; // the same picture
        y0 = edge(h, first, source_.height);
        y1 = edge(h, last + 1, source_.height);
    }
    if (whole) {
        // Hides the cursor, resets the attributes and clears the screen. The hint must come after
        // this or it would be erased, and is therefore written again with every whole picture.
        out += "\x1b[?25l\x1b[0m\x1b[H\x1b[2J";
        if (kind_ == GraphicsKind::Sixel) out += "\x1b[?80l";
        if (!hint_.empty()) out += "\x1b[" + std::to_string(rows_used() + 1) + ";1H" + hint_;
        valid_ = true;
    }
    if (kind_ == GraphicsKind::Sixel) {
        // The band starts at the top of a text row (a sixel picture starts at the cursor) and
        // runs in whole sixels of six rows, within the picture.
        int ch = answers_.cell_height;
        int row = y0 / ch;
        y0 = row * ch;
        // The height is measured from the lowered y0. With cells of 20 pixels and changed rows 50
        // to 61, the band starts at 40 on text row 3, and its 21 rows round up to 24, ending at
        // 64.
        y1 = std::min(h, y0 + (y1 - y0 + 5) / 6 * 6);
        out += "\x1b[" + std::to_string(row + 1) + ";1H";
        send_sixel(y0, y1, out);
    } else {
        // Kitty gets the whole picture each time; the changed rows only decided whether to send at
        // all.
        out += "\x1b[H";
        send_kitty(out);
    }
    shown_ = source_;
    last_sent_ns_ = now_ns;
    ++pictures_;
    // True means that the screen was cleared. A partial update returns false although out has
    // grown.
    return whole;
}

// Returns the nanoseconds until paint is worth calling again, or -1 when time alone changes
// nothing.
int64_t TtyGraphics::next_due_ns(const VideoAdapter& v, double seconds, int64_t now_ns) const {
    if (!active()) return -1;
    if (held_back_) return std::max<int64_t>(0, last_sent_ns_ + FRAME_NS - now_ns);
    if (!mode_is_text(v.mode)) return -1;
    // The cursor's blink turns every CGA_CURSOR_BLINK_FRAMES frames.
    double period = CGA_CURSOR_BLINK_FRAMES / CGA_FRAME_RATE;
    double next = (std::floor(seconds / period) + 1) * period;
    // The extra millisecond puts the wake-up past the turn, where waking slightly early would find
    // the old phase. With a period of 0.25 s, at 0.6 s the next turn is at 0.75 s and the wait 151
    // ms.
    return int64_t((next - seconds) * 1e9) + 1000000;
}

void TtyGraphics::send_sixel(int y0, int y1, std::string& out) {
#ifdef GLYPHEX_HAVE_SIXEL
    const int w = GRAPHICS_WIDTH * scale_, h = y1 - y0;
    if (h <= 0) return;
    scale_rows(y0, y1, band_);
    // The band's own colours are its palette: each pixel is the index of its exact colour.
    std::vector<uint32_t> colors;
    std::vector<unsigned char> indices(band_.size());
    uint32_t last = 0;
    unsigned char last_index = 0;
    bool have_last = false;
    for (std::size_t i = 0; i < band_.size(); ++i) {
        uint32_t c = band_[i];
        // Runs of one colour are common after scaling, so the linear search is made only where the
        // colour changes.
        if (!have_last || c != last) {
            auto at = std::find(colors.begin(), colors.end(), c);
            if (at == colors.end()) {
                // An index is one byte, so the palette stops at 256 entries; further new colours
                // take the last one.
                if (colors.size() < 256) colors.push_back(c);
                at = colors.end() - 1;
            }
            last = c;
            last_index = static_cast<unsigned char>(at - colors.begin());
            have_last = true;
        }
        indices[i] = last_index;
    }
    while (colors.size() < 2) colors.push_back(0);
    // Three bytes a colour, red first, from 0xRRGGBB. A black entry added to reach two colours is
    // used by no pixel.
    std::vector<unsigned char> palette;
    for (uint32_t c : colors) {
        palette.push_back(static_cast<unsigned char>(c >> 16));
        palette.push_back(static_cast<unsigned char>(c >> 8));
        palette.push_back(static_cast<unsigned char>(c));
    }
    sixel_dither_t* dither = nullptr;
    sixel_output_t* output = nullptr;
    if (SIXEL_SUCCEEDED(sixel_dither_new(&dither, int(colors.size()), nullptr)) &&
        SIXEL_SUCCEEDED(sixel_output_new(&output, append_output, &out, nullptr))) {
        sixel_dither_set_palette(dither, palette.data());
        sixel_dither_set_pixelformat(dither, SIXEL_PIXELFORMAT_PAL8);
        // The indices already stand for the wanted colours, so no error is spread to neighbouring
        // pixels.
        sixel_dither_set_diffusion_type(dither, SIXEL_DIFFUSE_NONE);
        sixel_output_set_8bit_availability(output, CSIZE_7BIT);
        sixel_encode(indices.data(), w, h, 1, dither, output);
    }
    // Either object may be null if its creation failed or was not reached; nothing is encoded
    // then.
    if (output) sixel_output_unref(output);
    if (dither) sixel_dither_unref(dither);
#else
    (void)y0, (void)y1, (void)out;
#endif
}

void TtyGraphics::send_kitty(std::string& out) {
    const int w = GRAPHICS_WIDTH * scale_, h = GRAPHICS_HEIGHT * scale_;
    Picture scaled;
    scaled.width = w;
    scaled.height = h;
    scale_rows(0, h, scaled.pixels);
    char* data = nullptr;
    std::size_t size = 0;
    std::FILE* file = open_memstream(&data, &size);
    if (!file) return;
    std::string error;
    bool ok = write_png_stream(file, "picture", scaled, &error);
    // The stream must be closed before data and size are read, as open_memstream settles them only
    // on a flush or close. The buffer is then ours to free, also when writing the PNG failed.
    std::fclose(file);
    std::string png = ok && data ? std::string(data, size) : std::string();
    std::free(data);
    if (png.empty()) return;
    std::string payload;
    base64(png, payload);
    // The same image id and placement each time: the new picture replaces the old one.
    for (std::size_t at = 0; at < payload.size(); at += KITTY_CHUNK) {
        // m=1 announces another piece and m=0 ends the picture; a payload of 10000 characters goes
        // as 4096, 4096 and 1808. The piece size is a multiple of four, so no base64 group is
        // split.
        bool more = at + KITTY_CHUNK < payload.size();
        out += "\x1b_G";
        // Only the first piece carries the keys: transmit and show, PNG data, no replies (they
        // would arrive among the typed input), and the cursor left in place.
        if (at == 0) out += "a=T,f=100,q=2,C=1,i=" + std::to_string(KITTY_IMAGE_ID) + ",p=1,";
        out += more ? "m=1;" : "m=0;";
        out.append(payload, at, KITTY_CHUNK);
        out += "\x1b\\";
    }
}

// Undoes what the chosen kind left in the terminal: kitty's image is deleted with its stored data,
// while for sixel the screen is cleared and the mode saved in start is restored.
std::string TtyGraphics::leave_sequence() const {
    switch (kind_) {
    case GraphicsKind::Kitty:
        return "\x1b_Ga=d,d=I,q=2,i=" + std::to_string(KITTY_IMAGE_ID) + "\x1b\\";
    case GraphicsKind::Sixel:
        return "\x1b[0m\x1b[H\x1b[2J\x1b[?80r";
    case GraphicsKind::Text:
        break;
    }
    return "";
}
