#include "frontends/render/screen_text.h"
#include "fonts/fonts.h"
#include "fonts/inverse_glyphs.h"
#include "fonts/utf8.h"
#include "frontends/common/glyph_reader.h"
#include <algorithm>
#include <cctype>
#include <cstdio>

// The web fonts of the pages, WOFF in base64: made by tools/gen_webfont.py when GLYPHEX is
// built (generated/web_fonts.cpp in the build folder).
extern const char ATARI_WEB_FONT[];
extern const char PC_WEB_FONT[];

namespace {
constexpr int TEXT_ROWS = 24;

// A cell's character as written, in the options' glyphs.
char32_t written(char32_t c, const TextExportOptions& o) {
    return o.glyphs == TextGlyphs::Common ? common_form(c) : c;
}

// The character of an inverse Atari cell's inverse shape, 0 when it has none (or when it is
// not an inverse Atari cell).
char32_t inverse_form(const ScreenCharacter& cell) {
    if (!cell.inverse || cell.atari < 0 || cell.atari > 127) return 0;
    return atascii_inverse_unicode[cell.atari];
}

// ANSI colour numbers in the CGA's order (blue is CGA 1 but ANSI 4).
constexpr int CGA_TO_ANSI[8] = {0, 4, 2, 6, 1, 5, 3, 7};

std::string sgr_color(uint32_t rgb, bool background) {
    for (int c = 0; c < 16; ++c) {
        if (cga_rgb(c) != rgb) continue;
        int base = (c < 8 ? 30 : 90) + (background ? 10 : 0);
        return std::to_string(base + CGA_TO_ANSI[c & 7]);
    }
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%d;2;%u;%u;%u", background ? 48 : 38, rgb >> 16,
                  (rgb >> 8) & 0xFF, rgb & 0xFF);
    return buffer;
}

void append_html_char(char32_t c, std::string& out) {
    switch (c) {
    case U'&':
        out += "&amp;";
        break;
    case U'<':
        out += "&lt;";
        break;
    case U'>':
        out += "&gt;";
        break;
    default:
        append_utf8(c, out);
    }
}

std::string hex_color(uint32_t rgb) {
    char buffer[8];
    std::snprintf(buffer, sizeof buffer, "#%06X", rgb & 0xFFFFFF);
    return buffer;
}
} // namespace

ScreenText read_screen_text(const VideoAdapter& v, Mode4Colors colors) {
    ScreenText s;
    s.border = border_rgb(v);
    s.atari_screen = !mode_is_text(v.mode);
    s.columns = s.atari_screen ? 40 : mode_columns(v.mode);
    if (s.atari_screen && colors == Mode4Colors::Atari) s.border = 0;
    append_screen_rows(v, colors, TEXT_ROWS, s);
    return s;
}

void append_screen_rows(const VideoAdapter& v, Mode4Colors colors, int rows, ScreenText& s) {
    // Cells past the adapter's columns (a row of a narrower mode) stay blanks.
    s.cells.resize(std::size_t(s.rows + rows) * std::size_t(s.columns));
    ScreenCharacter* first = &s.cells[std::size_t(s.rows) * std::size_t(s.columns)];
    s.rows += rows;
    if (mode_is_text(v.mode)) {
        const int columns = std::min(s.columns, mode_columns(v.mode));
        const uint8_t* page =
            v.memory + (v.active_page * mode_page_size(v.mode)) % VIDEO_MEMORY_SIZE;
        for (int r = 0; r < rows; ++r)
            for (int c = 0; c < columns; ++c) {
                const uint8_t* cell = page + (r * mode_columns(v.mode) + c) * 2;
                ScreenCharacter& out = first[std::size_t(r * s.columns + c)];
                out.ch = cell[0] == 0 ? U' ' : cp437_unicode[cell[0]];
                out.fg = cga_rgb(cell[1] & 0x0F);
                out.bg = cga_rgb((cell[1] >> 4) & 0x07);
                out.blink = (cell[1] & 0x80) != 0;
            }
        return;
    }
    const int columns = std::min(s.columns, 40);
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < columns; ++c) {
            CellReading reading = read_mode4_cell(v, r, c);
            ScreenCharacter& out = first[std::size_t(r * s.columns + c)];
            out.ch = reading_unicode(reading);
            out.inverse = reading.kind == CellReading::Atari && reading.inverse;
            if (reading.kind == CellReading::Atari) out.atari = reading.code & 0x7F;
            if (reading.set_color == reading.clear_color) {
                // A cell of one colour: a blank, whose characters would show in colour 3 (in
                // colour 0 when it is an inverse blank).
                out.bg = mode4_rgb(v, reading.clear_color, colors);
                out.fg = mode4_rgb(v, out.inverse ? 0 : 3, colors);
            } else {
                out.fg = mode4_rgb(v, reading.set_color, colors);
                out.bg = mode4_rgb(v, reading.clear_color, colors);
            }
        }
}

TextExportOptions& text_export_options() {
    static TextExportOptions options;
    return options;
}

std::string screen_utf8(const ScreenText& s, const TextExportOptions& o) {
    std::string out;
    uint64_t lost = 0; // inverse cells written in their normal form
    std::vector<char32_t> row(std::size_t(s.columns));
    for (int r = 0; r < s.rows; ++r) {
        for (int c = 0; c < s.columns; ++c) {
            const ScreenCharacter& cell = s.at(r, c);
            char32_t inverse = inverse_form(cell);
            if (cell.inverse && !inverse) ++lost;
            row[std::size_t(c)] = written(inverse ? inverse : cell.ch, o);
        }
        int end = s.columns;
        while (end > 0 && row[std::size_t(end - 1)] == U' ') --end;
        for (int c = 0; c < end; ++c) append_utf8(row[std::size_t(c)], out);
        out += '\n';
    }
    if (lost > 0 && o.inverse_note)
        out += "(" + std::to_string(lost) + " inverse character" + (lost == 1 ? " is" : "s are") +
               " shown in the normal form: Unicode has no character of " +
               (lost == 1 ? "its" : "their") + " inverse shape)\n";
    return out;
}

std::string screen_ansi(const ScreenText& s, const TextExportOptions& o) {
    std::string out;
    for (int r = 0; r < s.rows; ++r) {
        std::string current;
        for (int c = 0; c < s.columns; ++c) {
            const ScreenCharacter& cell = s.at(r, c);
            // An inverse cell is written as its normal colours with SGR 7 over them.
            uint32_t fg = cell.inverse ? cell.bg : cell.fg, bg = cell.inverse ? cell.fg : cell.bg;
            std::string sgr = "\x1b[0;" + sgr_color(fg, false) + ";" + sgr_color(bg, true) +
                              (cell.inverse ? ";7" : "") + (cell.blink ? ";5" : "") + "m";
            if (sgr != current) {
                out += sgr;
                current = sgr;
            }
            append_utf8(written(cell.ch, o), out);
        }
        out += "\x1b[0m\n";
    }
    return out;
}

namespace {
std::string html_escaped(const std::string& text) {
    std::string out;
    for (char ch : text) {
        if (ch == '&' || ch == '<' || ch == '>' || ch == '"')
            append_html_char(char32_t(ch), out);
        else
            out += ch;
    }
    return out;
}
} // namespace

std::string screen_html(const ScreenText& s, const std::string& title, const TextExportOptions& o,
                        const PageFields& fields) {
    // Every colour the screen uses gets a foreground and a background class.
    std::vector<uint32_t> palette;
    auto index_of = [&](uint32_t rgb) {
        auto it = std::find(palette.begin(), palette.end(), rgb);
        if (it != palette.end()) return int(it - palette.begin());
        palette.push_back(rgb);
        return int(palette.size() - 1);
    };
    std::string body;
    for (int r = 0; r < s.rows; ++r) {
        std::string open;
        for (int c = 0; c < s.columns; ++c) {
            const ScreenCharacter& cell = s.at(r, c);
            // The inverse shape's character where the web font draws it and the fallback
            // fonts have it too (its common form would be another shape), in the colours of
            // its lit and unlit pixels; else the normal form, as the screen draws it.
            char32_t inverse = inverse_form(cell);
            bool shape = inverse && written(inverse, o) == inverse;
            char32_t ch = shape ? inverse : written(cell.ch, o);
            uint32_t fg = shape ? cell.bg : cell.fg, bg = shape ? cell.fg : cell.bg;
            // Appended piece by piece: g++ 12 warns falsely of overlapping copies (-Wrestrict)
            // in "literal" + std::string at -O3.
            std::string cls = "f";
            cls += std::to_string(index_of(fg));
            cls += " b";
            cls += std::to_string(index_of(bg));
            if (cell.inverse) cls += " inv";
            if (cell.blink) cls += " blink";
            if (cls != open) {
                if (!open.empty()) body += "</span>";
                body += "<span class=\"" + cls + "\">";
                open = cls;
            }
            append_html_char(ch, body);
        }
        body += "</span>\n";
    }
    std::string css;
    for (std::size_t i = 0; i < palette.size(); ++i) {
        css += ".f" + std::to_string(i) + "{color:" + hex_color(palette[i]) + "}";
        css += ".b" + std::to_string(i) + "{background-color:" + hex_color(palette[i]) + "}\n";
    }
    std::string shown_title = title, meta, caption;
    for (const auto& [name, value] : fields) {
        if (name == "Title") shown_title = value;
        std::string lower = name;
        for (char& c : lower) c = char(std::tolower(static_cast<unsigned char>(c)));
        meta += "<meta name=\"" + lower + "\" content=\"" + html_escaped(value) + "\">\n";
        caption += "<dt>" + html_escaped(name) + "</dt><dd>" + html_escaped(value) + "</dd>\n";
    }
    std::string escaped_title = html_escaped(shown_title);
    // The font's cell is one em square (its pixels 1/8 em, line height one em); 16px makes
    // each pixel of the screen two of the page's.
    const char* family = s.atari_screen ? "GlyphexAtari" : "GlyphexPc";
    std::string page = "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n";
    page += meta;
    page += "<title>";
    page += escaped_title;
    page += "</title>\n<style>\n@font-face{font-family:\"";
    page += family;
    page += "\";font-display:block;src:url(data:font/woff;base64,";
    page += s.atari_screen ? ATARI_WEB_FONT : PC_WEB_FONT;
    page += ") format(\"woff\")}\nbody{margin:0;padding:32px;background-color:";
    page += hex_color(s.border);
    page += "}\npre.screen{display:inline-block;margin:0;padding:16px;background-color:";
    page += hex_color(s.border);
    page += ";font-family:\"";
    page += family;
    page += "\",\"DejaVu Sans Mono\",\"Noto Sans Mono\",monospace;font-size:16px;line-height:1;"
            "letter-spacing:0;font-kerning:none;font-variant-ligatures:none;font-synthesis:none}\n"
            "/* .inv marks an Atari character drawn in inverse video: the character of its "
            "inverse shape, or its normal form with the colours exchanged */\n"
            ".inv{}\n.blink{animation:blink 1.07s steps(1) infinite}\n"
            "@keyframes blink{50%{color:transparent}}\n"
            "dl.caption{margin:16px 0 0;color:#aaa;font-family:sans-serif;font-size:14px}\n"
            "dl.caption dt{float:left;clear:left;width:6em;color:#777}dl.caption dd{margin:0 0 0 "
            "6em}\n";
    page += css;
    page += "</style>\n</head>\n<body>\n<pre class=\"screen\">";
    page += body;
    page += "</pre>\n";
    if (!caption.empty()) page += "<dl class=\"caption\">\n" + caption + "</dl>\n";
    page += "</body>\n</html>\n";
    return page;
}
