#pragma once
// End-to-end runs of the real glyphex binary under a headless script, and readings of what
// the monitor showed: the ATASCII screen from a vram snapshot, read from its pixels.
#include "frontends/common/glyph_reader.h"
#include "support/test_pc.h"
#include <gtest/gtest.h>
#include <map>
#include <string>
#include <vector>

// The keys that take a fresh GLYPHEX from the main menu into the ATASCII loop.
inline const char* ENTER_ATASCII = "key a\nkey F10\n";

struct E2eRun {
    TempDir dir;
    ChildResult result;
    std::string file(const std::string& name) const { return read_file(dir.file(name)); }
    // Run the script (in dir); the run must end normally.
    void run(const std::string& script) {
        result = run_glyphex_script(dir, script);
        ASSERT_EQ(result.status, 0) << result.err;
    }
};

// The 25 rows of the mode 4 screen in a vram snapshot, as ATASCII codes: an Atari glyph drawn
// inverse has bit 7 set, a cell that shows no Atari glyph reads '?'.
inline std::vector<std::string> atascii_rows(const std::string& vram) {
    std::vector<std::string> rows;
    if (vram.size() != VIDEO_MEMORY_SIZE) return rows;
    VideoAdapter v;
    v.mode = 4;
    for (std::size_t i = 0; i < vram.size(); ++i) v.memory[i] = uint8_t(vram[i]);
    for (int r = 0; r < 25; ++r) {
        std::string s;
        for (int c = 0; c < 40; ++c) {
            CellReading cell = read_mode4_cell(v, r, c);
            s += cell.kind == CellReading::Atari ? char(cell.inverse ? cell.code | 0x80 : cell.code)
                                                 : '?';
        }
        rows.push_back(s);
    }
    return rows;
}

// A row of 40 cells: the text, then blanks.
inline std::string row_of(const std::string& text) {
    std::string s = text;
    s.resize(40, ' ');
    return s;
}

constexpr char CURSOR = char(0xA0); // the inverse-video space of the cursor on a blank cell

// The name=value lines of an info snapshot.
inline std::map<std::string, std::string> info_of(const std::string& text) {
    std::map<std::string, std::string> out;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(start, end - start);
        std::size_t eq = line.find('=');
        if (eq != std::string::npos) out[line.substr(0, eq)] = line.substr(eq + 1);
        start = end + 1;
    }
    return out;
}

// The bytes of the status line (row 24) in a mode 4 vram snapshot.
inline std::string status_row_bytes(const std::string& vram) {
    std::string s;
    for (int line = 192; line < 200; ++line)
        s += vram.substr(std::size_t((line & 1) * 0x2000 + (line >> 1) * 80), 80);
    return s;
}
