/*
 * Turns the state of a Pc into bytes and writes them to a file. write_snapshot picks the form by
 * kind, and every form but the picture ends in write_file, which replaces what the path held.
 * Screen and scrollback text share one row reader, so a row reads the same before and after it
 * scrolls off. The Pc is only read.
 */
#include "frontends/headless/snapshot.h"
#include "fonts/fonts.h"
#include "fonts/utf8.h"
#include "frontends/common/glyph_reader.h"
#include "pc/render.h"
#include <cerrno>
#include <cstdio>
#include <cstring>

namespace {
bool write_file(const std::string& path, const void* data, std::size_t size, std::string& error) {
    // Binary mode keeps the bytes as given, which raw video memory needs.
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) {
        error = path + ": " + std::strerror(errno);
        return false;
    }
    bool ok = std::fwrite(data, 1, size, f) == size;
    // Buffered bytes may reach the disk only at the close, so its result counts too. The close
    // stands first in the && so that it also runs after a short write.
    ok = (std::fclose(f) == 0) && ok;
    if (!ok) error = path + ": " + std::strerror(errno);
    return ok;
}

std::string snapshot_info(const Pc& pc) {
    const VideoAdapter& v = pc.video;
    char buffer[512];
    // The last three adapter values are unpacked from color_select: bit 5, bit 4 and the low four
    // bits. A value of 0x31 prints palette=1, intensity=1, background=1.
    std::snprintf(buffer, sizeof buffer,
                  "mode=%u\ncolumns=%d\npage=%u\ncursor_row=%u\ncursor_col=%u\npalette=%d\n"
                  "intensity=%d\nbackground=%d\nbeeps=%llu\nclock_ms=%llu\n",
                  v.mode, mode_columns(v.mode), v.active_page, v.cursor_row[v.active_page],
                  v.cursor_col[v.active_page], (v.color_select >> 5) & 1, (v.color_select >> 4) & 1,
                  v.color_select & 0x0F, static_cast<unsigned long long>(pc.beeps),
                  static_cast<unsigned long long>(pc.clock_ms));
    return buffer;
}
} // namespace

namespace {
// Character row `row` of the adapter's shown page, as a line of UTF-8 text: the characters of
// a text mode through code page 437, the cells of a graphics mode as the glyphs they show.
void append_row_text(const VideoAdapter& v, int row, std::string& out) {
    if (mode_is_text(v.mode)) {
        int cols = mode_columns(v.mode);
        const uint8_t* page =
            v.memory + (v.active_page * mode_page_size(v.mode)) % VIDEO_MEMORY_SIZE;
        for (int col = 0; col < cols; ++col) {
            // A cell is two bytes with the character first: row 2, column 5 of 80 columns is at (2
            // * 80 + 5) * 2 = 330. A zero byte is written as a space, and trailing blanks are
            // kept.
            uint8_t ch = page[(row * cols + col) * 2];
            append_utf8(ch == 0 ? U' ' : cp437_unicode[ch], out);
        }
    } else {
        for (int col = 0; col < 40; ++col)
            append_utf8(reading_unicode(read_mode4_cell(v, row, col)), out);
    }
    out += '\n';
}
} // namespace

std::string snapshot_text(const Pc& pc) {
    std::string out;
    for (int row = 0; row < 25; ++row) append_row_text(pc.video, row, out);
    return out;
}

std::string snapshot_scrollback(const Pc& pc) {
    std::string out;
    // Each row is put on row 0 of an adapter of its own and read there as the screen is read.
    VideoAdapter shown;
    for (std::size_t i = 0; i < pc.scrollback.size(); ++i) {
        scrollback_show_row(pc.scrollback.row(i), shown);
        append_row_text(shown, 0, out);
    }
    return out;
}

bool write_snapshot(const Pc& pc, SnapshotKind kind, const std::string& path, std::string& error) {
    const VideoAdapter& v = pc.video;
    switch (kind) {
    case SnapshotKind::Text: {
        std::string text = snapshot_text(pc);
        return write_file(path, text.data(), text.size(), error);
    }
    case SnapshotKind::Vram:
        if (mode_is_text(v.mode)) {
            // Two bytes a cell for 25 rows of the active page alone: 80 columns give 4000 bytes. A
            // graphics mode writes the whole video memory instead.
            std::size_t size = std::size_t(2 * mode_columns(v.mode) * 25);
            std::size_t offset = (v.active_page * mode_page_size(v.mode)) % VIDEO_MEMORY_SIZE;
            return write_file(path, v.memory + offset, size, error);
        }
        return write_file(path, v.memory, VIDEO_MEMORY_SIZE, error);
    case SnapshotKind::Png: {
        Picture picture;
        // The blink phase is a fixed default, not one taken from the PC's clock.
        render_adapter(v, BlinkPhase{}, picture);
        return write_png(path, picture, &error);
    }
    case SnapshotKind::Scrollback: {
        std::string text = snapshot_scrollback(pc);
        return write_file(path, text.data(), text.size(), error);
    }
    case SnapshotKind::Info: {
        std::string info = snapshot_info(pc);
        return write_file(path, info.data(), info.size(), error);
    }
    }
    return false;
}
