// The ATASCII screen end to end: the real program under a headless script, read from its
// snapshots and its screen file.
#include <gtest/gtest.h>

#include "atascii/screen_fixture.h"
#include "support/test_pc.h"

namespace {

// The 16 bytes of a cell in a mode-4 vram snapshot (the 16 KiB of the CGA's memory).
std::array<uint8_t, 16> snapshot_cell(const std::string& vram, int row, int col) {
    std::array<uint8_t, 16> out{};
    for (int r = 0; r < 8; ++r) {
        int s = row * 8 + r;
        std::size_t offset = std::size_t((s & 1) * 0x2000 + (s >> 1) * 80 + col * 2);
        out[r * 2] = uint8_t(vram.at(offset));
        out[r * 2 + 1] = uint8_t(vram.at(offset + 1));
    }
    return out;
}

TEST(AtasciiScript, TypedTextInverseGraphicsAndTheScreenFile) {
    TempDir dir;
    ChildResult r = run_glyphex_script(dir, "key a F10\n"
                                            "type HI\n"
                                            "key F2 A F2 Ctrl-R Enter\n"
                                            "key Ctrl-Q Left\n"
                                            "key F4\n"
                                            "snapshot vram screen.vram\n"
                                            "key F10 Alt-F10\n");
    ASSERT_EQ(r.status, 0) << r.err;
    std::string vram = read_file(dir.file("screen.vram"));
    ASSERT_EQ(vram.size(), 16384u);
    EXPECT_EQ(snapshot_cell(vram, 0, 0), glyph_bytes('H', 3, 0));
    EXPECT_EQ(snapshot_cell(vram, 0, 1), glyph_bytes('I', 3, 0));
    EXPECT_EQ(snapshot_cell(vram, 0, 2), glyph_bytes('A', 0, 3)); // inverse
    EXPECT_EQ(snapshot_cell(vram, 0, 3), glyph_bytes(0x12, 3, 0));
    // The cursor stands on the graphics character of row 1 after the cursor-left.
    EXPECT_EQ(snapshot_cell(vram, 1, 0), glyph_bytes(0x11, 0, 3));
    EXPECT_EQ(snapshot_cell(vram, 1, 1), glyph_bytes(0x20, 3, 0));

    std::string screen = read_file(dir.file("screen.dat"));
    ASSERT_EQ(screen.size(), 1025u);
    EXPECT_EQ(screen.substr(0, 41), "HI\xC1\x12" + std::string(36, ' ') + "\x9B");
    EXPECT_EQ(screen.substr(41, 41), "\x91" + std::string(39, ' ') + "\x9B");
}

} // namespace
