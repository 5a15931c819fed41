#pragma once
// The glyph palette in the terminal: the 128 Atari glyphs and their inverse forms in a frame
// over the middle of the picture, 16 to a row (codes 0 to 127 in the top eight rows, 128 to
// 255 below, as in the window), each drawn as the terminal draws the Atari screen's cells (two
// columns, read by the same cell reader from the same pixels). The arrows choose a glyph, which
// is marked and named under the grid; Enter asks for it to be typed, Esc closes.
#include "frontends/common/pc_keys.h"
#include "frontends/tty/screen_cells.h"
#include "pc/adapter.h"

class TtyPalette {
  public:
    // The reader's settings of the front end's own (the Atari's colours, the common glyphs).
    void configure(bool atari_colors, bool common_glyphs);
    bool is_open() const { return open_; }
    void open() { open_ = true; }
    void close() { open_ = false; }
    int chosen() const { return chosen_; }

    // A key while the palette is open.
    enum class Answer { None, Moved, Pick, Close };
    Answer key(const PcKey& k);
    // The palette over out, in the colours of the Atari screen that v selects.
    void draw(const VideoAdapter& v, TtyPicture& out);

  private:
    bool open_ = false;
    int chosen_ = 0x41;
    CellReader reader_;
    VideoAdapter grid_; // the 256 glyphs on an Atari screen of their own
    TtyPicture cells_;
    uint8_t drawn_select_ = 0;
    bool drawn_ = false;
};
