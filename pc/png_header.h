#pragma once
// The part of a PNG that comes before its rows, shared by the writers of pictures and of tall
// canvases: a palette picture of the fewest bits an index (1, 2, 4 or 8), else 8-bit RGB, and
// the text chunks. For a palette picture the rows then go one index a byte, or packed.
#include <algorithm>
#include <cstddef>
#include <png.h>
#include <string>
#include <utility>
#include <vector>

// The fewest bits an index of that many colours takes, as PNG allows them: 1, 2, 4 or 8.
inline int png_index_bits(std::size_t colors) {
    return colors <= 2 ? 1 : colors <= 4 ? 2 : colors <= 16 ? 4 : 8;
}

// The text chunks of (key, value) fields: tEXt for an ASCII value, iTXt (UTF-8) for another.
// They point into the fields, which must outlive them.
inline std::vector<png_text>
png_text_chunks(const std::vector<std::pair<std::string, std::string>>& fields) {
    std::vector<png_text> chunks;
    for (const auto& [key, value] : fields) {
        png_text t{};
        bool ascii = std::all_of(value.begin(), value.end(),
                                 [](char c) { return static_cast<unsigned char>(c) < 0x80; });
        t.compression = ascii ? PNG_TEXT_COMPRESSION_NONE : PNG_ITXT_COMPRESSION_NONE;
        t.key = const_cast<char*>(key.c_str());
        t.text = const_cast<char*>(value.c_str());
        t.text_length = ascii ? value.size() : 0;
        t.itxt_length = ascii ? 0 : value.size();
        chunks.push_back(t);
    }
    return chunks;
}

// Writes the header, the palette (none: RGB) and the text, and sets up the packing of the
// indices, unless the rows come packed already. Called after libpng's setjmp.
inline void png_write_header(png_structp png, png_infop info, int width, int height,
                             const std::vector<png_color>& palette,
                             const std::vector<png_text>& text, bool packed_rows = false) {
    if (!palette.empty()) {
        png_set_IHDR(png, info, png_uint_32(width), png_uint_32(height),
                     png_index_bits(palette.size()), PNG_COLOR_TYPE_PALETTE, PNG_INTERLACE_NONE,
                     PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
        png_set_PLTE(png, info, palette.data(), int(palette.size()));
    } else {
        png_set_IHDR(png, info, png_uint_32(width), png_uint_32(height), 8, PNG_COLOR_TYPE_RGB,
                     PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    }
    if (!text.empty())
        png_set_text(png, info, const_cast<png_text*>(text.data()), int(text.size()));
    png_write_info(png, info);
    // One index a byte, packed into the bits above.
    if (!palette.empty() && !packed_rows) png_set_packing(png);
}
