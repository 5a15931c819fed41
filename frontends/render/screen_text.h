#pragma once
// The screen a monitor shows, as characters: the Atari screen read from its pixels (the glyph
// reader and the Unicode map), the text screen from its character and attribute bytes (code
// page 437). Written as UTF-8 text, as text with ANSI colours, or as an HTML page that draws
// every cell with the screen's own glyph (a web font made from the 8x8 fonts).
#include "pc/render.h"
#include <string>
#include <utility>
#include <vector>

struct ScreenCharacter {
    char32_t ch = U' ';
    uint32_t fg = 0, bg = 0; // the colours as the monitor shows them, 0xRRGGBB
    bool inverse = false;    // an Atari character drawn inverse (fg and bg are then swapped)
    bool blink = false;      // a blinking PC character
    int atari = -1;          // the Atari glyph's code (0..127), -1 for any other cell
};

struct ScreenText {
    int rows = 0, columns = 0;
    std::vector<ScreenCharacter> cells; // row-major
    uint32_t border = 0;
    bool atari_screen = false; // the Atari screen (mode 4), else a text mode of the PC
    const ScreenCharacter& at(int row, int col) const {
        return cells[std::size_t(row) * std::size_t(columns) + std::size_t(col)];
    }
};

// How the text outputs write the Atari characters.
enum class TextGlyphs {
    Common, // the two quarter blocks few fonts have as the eighth blocks every font has
    Exact   // every glyph as its own Unicode character
};
struct TextExportOptions {
    TextGlyphs glyphs = TextGlyphs::Common;
    // Plain text ends with a line saying how many inverse cells have no inverse character.
    bool inverse_note = true;
};
// The options of this run's text outputs: `glyphex render` sets them from its command line.
TextExportOptions& text_export_options();

// The 24 rows of the emulated screen (the status line below them is the program's, not the
// screen's, and on the Atari screen it is not made of characters).
ScreenText read_screen_text(const VideoAdapter& v, Mode4Colors colors);
// Rows 0..rows-1 of the adapter added below s's rows, in s's columns (a narrower row padded
// with blanks, a wider one cut).
void append_screen_rows(const VideoAdapter& v, Mode4Colors colors, int rows, ScreenText& s);

// Plain UTF-8, blanks at the ends of rows left out. An inverse Atari character is the character
// of its inverse shape (atascii_inverse_unicode) where Unicode has one, else its normal form;
// a closing line counts those (o.inverse_note).
std::string screen_utf8(const ScreenText& s, const TextExportOptions& o = text_export_options());
// UTF-8 with SGR colours (16-colour codes for the CGA's colours, 24-bit for others), inverse
// as SGR 7 over the normal form and blink as SGR 5; every row ends with SGR 0.
std::string screen_ansi(const ScreenText& s, const TextExportOptions& o = text_export_options());
// A standalone page: the screen as text in a <pre> of square cells, the colours and inverse as
// CSS classes, the glyphs from an embedded web font (the common forms in any other font). An
// inverse Atari character is the character of its inverse shape in the normal colours where
// the page's glyphs draw that shape exactly, else its normal form with the colours exchanged:
// the picture is the screen's, and the page's text, copied, keeps the inverse shapes. The
// art's fields (name, value: Title, Author, Group, Date, Comment) go into the page's meta
// tags and a caption below the screen; a Title is the page's title.
using PageFields = std::vector<std::pair<std::string, std::string>>;
std::string screen_html(const ScreenText& s, const std::string& title,
                        const TextExportOptions& o = text_export_options(),
                        const PageFields& fields = {});
