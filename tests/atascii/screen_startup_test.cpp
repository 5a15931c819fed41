// At start-up the ATASCII screen is cleared once in graphics mode, and the menu comes up in
// text mode.
#include <gtest/gtest.h>

#include "shell/main_menu.h"
#include "shell/startup.h"
#include "support/in_temp_folder.h"
#include <filesystem>

namespace {

using AtasciiStartup = MachineInTempFolder; // no configuration file there

TEST_F(AtasciiStartup, ScreenIsClearedInModeFourThenTextModeReturns) {
    m.keys({"Alt-F10"});
    ASSERT_TRUE(std::filesystem::exists(dir.path));
    bool returned = m.run([](Glyphex& g) { glyphex_run(g); });
    EXPECT_TRUE(returned);
    EXPECT_EQ(m.g.gfx_segment, 0xB800);
    EXPECT_EQ(m.pc.video.mode, 2);
    // The cells became blanks, with the cursor shown at home.
    EXPECT_EQ(m.g.atascii.cells[0][0], 0xA0);
    EXPECT_EQ(m.g.atascii.cursor_shown, 1);
    for (int r = 0; r < 25; ++r)
        for (int c = 0; c < 40; ++c) {
            if (r || c) {
                ASSERT_EQ(m.g.atascii.cells[r][c], 0x20) << r << "," << c;
            }
        }
    // The menu is on the text screen.
    EXPECT_NE(m.row_text(1).find("GLYPHEX Version 0.0A"), std::string::npos);
}

} // namespace
