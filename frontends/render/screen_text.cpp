#include "frontends/render/screen_text.h"
#include "fonts/fonts.h"
#include "fonts/utf8.h"
#include "frontends/common/glyph_reader.h"
#include <algorithm>
#include <cstdio>

namespace {
constexpr int TEXT_ROWS = 24;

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
    s.rows = TEXT_ROWS;
    s.border = border_rgb(v);
    if (mode_is_text(v.mode)) {
        s.columns = mode_columns(v.mode);
        s.cells.resize(std::size_t(s.rows * s.columns));
        const uint8_t* page =
            v.memory + (v.active_page * mode_page_size(v.mode)) % VIDEO_MEMORY_SIZE;
        for (int r = 0; r < s.rows; ++r)
            for (int c = 0; c < s.columns; ++c) {
                const uint8_t* cell = page + (r * s.columns + c) * 2;
                ScreenCharacter& out = s.cells[std::size_t(r * s.columns + c)];
                out.ch = cell[0] == 0 ? U' ' : cp437_unicode[cell[0]];
                out.fg = cga_rgb(cell[1] & 0x0F);
                out.bg = cga_rgb((cell[1] >> 4) & 0x07);
                out.blink = (cell[1] & 0x80) != 0;
            }
        return s;
    }
    if (colors == Mode4Colors::Atari) s.border = 0;
    s.columns = 40;
    s.cells.resize(std::size_t(s.rows * s.columns));
    for (int r = 0; r < s.rows; ++r)
        for (int c = 0; c < s.columns; ++c) {
            CellReading reading = read_mode4_cell(v, r, c);
            ScreenCharacter& out = s.cells[std::size_t(r * s.columns + c)];
            out.ch = reading_unicode(reading);
            out.inverse = reading.kind == CellReading::Atari && reading.inverse;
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
    return s;
}

TextExportOptions& text_export_options() {
    static TextExportOptions options;
    return options;
}

std::string screen_utf8(const ScreenText& s, const TextExportOptions&) {
    std::string out;
    for (int r = 0; r < s.rows; ++r) {
        int end = s.columns;
        while (end > 0 && s.at(r, end - 1).ch == U' ') --end;
        for (int c = 0; c < end; ++c) append_utf8(s.at(r, c).ch, out);
        out += '\n';
    }
    return out;
}

std::string screen_ansi(const ScreenText& s, const TextExportOptions&) {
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
            append_utf8(cell.ch, out);
        }
        out += "\x1b[0m\n";
    }
    return out;
}

std::string screen_html(const ScreenText& s, const std::string& title, const TextExportOptions&) {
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
            // Appended piece by piece: g++ 12 warns falsely of overlapping copies (-Wrestrict)
            // in "literal" + std::string at -O3.
            std::string cls = "f";
            cls += std::to_string(index_of(cell.fg));
            cls += " b";
            cls += std::to_string(index_of(cell.bg));
            if (cell.inverse) cls += " inv";
            if (cell.blink) cls += " blink";
            if (cls != open) {
                if (!open.empty()) body += "</span>";
                body += "<span class=\"" + cls + "\">";
                open = cls;
            }
            append_html_char(cell.ch, body);
        }
        body += "</span>\n";
    }
    std::string css;
    for (std::size_t i = 0; i < palette.size(); ++i) {
        css += ".f" + std::to_string(i) + "{color:" + hex_color(palette[i]) + "}";
        css += ".b" + std::to_string(i) + "{background-color:" + hex_color(palette[i]) + "}\n";
    }
    std::string escaped_title;
    for (char ch : title) {
        if (ch == '&' || ch == '<' || ch == '>')
            append_html_char(char32_t(ch), escaped_title);
        else
            escaped_title += ch;
    }
    return "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n<title>" +
           escaped_title +
           "</title>\n<style>\n"
           "body{margin:0;padding:2em;background-color:" +
           hex_color(s.border) +
           "}\n"
           "pre.screen{display:inline-block;margin:0;padding:1ch;background-color:" +
           hex_color(s.border) +
           ";font-family:\"DejaVu Sans Mono\",\"Noto Sans Mono\",monospace;"
           "font-size:16px;line-height:1.15}\n"
           "/* .inv marks an Atari character drawn in inverse video (its colours are swapped) */\n"
           ".inv{}\n.blink{animation:blink 1.07s steps(1) infinite}\n"
           "@keyframes blink{50%{color:transparent}}\n" +
           css + "</style>\n</head>\n<body>\n<pre class=\"screen\">" + body +
           "</pre>\n</body>\n</html>\n";
}
