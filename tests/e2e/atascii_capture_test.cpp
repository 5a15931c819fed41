// The capture file as the real program writes it from the ATASCII loop: switched on and off,
// the bytes of each translation, what survives the menu, and what is on disk at the end.
#include "atascii/tables.h"
#include "e2e/atascii_e2e.h"
#include <filesystem>

namespace {
// The menu's C command: the capture file name and the translation.
std::string capture_command(const std::string& name, int translation) {
    return "key c\nline " + name + "\nline " + std::to_string(translation) + "\n";
}
std::string bytes(std::initializer_list<int> list) {
    std::string s;
    for (int c : list) s += char(c);
    return s;
}

TEST(AtasciiLoopCapture, OnOffOnAppendsTwoCapturesToTheFile) {
    E2eRun r;
    write_file(r.dir.file("cap.dat"), "OLD");
    r.run(capture_command("cap.dat", 2) + ENTER_ATASCII +
          "snapshot vram off0.vram\nkey Alt-F6\nsnapshot vram on1.vram\ntype ab\nkey Alt-F6\n"
          "snapshot vram off1.vram\ntype cd\nkey Alt-F6\nsnapshot vram on2.vram\ntype ef\n"
          "key F10\nkey Alt-F10\n");
    EXPECT_EQ(r.file("cap.dat"), "OLDabef");
    // The status line says Capture ON or Capture OFF.
    std::string off = status_row_bytes(r.file("off0.vram"));
    std::string on = status_row_bytes(r.file("on1.vram"));
    EXPECT_NE(on, off);
    EXPECT_EQ(status_row_bytes(r.file("off1.vram")), off);
    EXPECT_EQ(status_row_bytes(r.file("on2.vram")), on);
}

TEST(AtasciiLoopCapture, TheBytesOfEachTranslation) {
    struct Case {
        int translation;
        std::string expected;
    };
    // Typed: A, Enter (the end of line), an inverse b, cursor up.
    const Case cases[] = {
        {0, bytes({'A', 0x9B, 0xE2, 0x1C})},
        {1, bytes({'A', 0x0D, 0x0A, 0xE2, 0x1C})},
        {2, bytes({to_ascii('A'), 0x0D, to_ascii(0x0A), to_ascii('b'), to_ascii(0x1C)})},
    };
    for (const Case& c : cases) {
        E2eRun r;
        r.run(capture_command("cap.dat", c.translation) + ENTER_ATASCII +
              "key Alt-F6\ntype A\nkey Enter F2\ntype b\nkey F2 Up\nkey F10\nkey Alt-F10\n");
        EXPECT_EQ(r.file("cap.dat"), c.expected) << "translation " << c.translation;
    }
}

TEST(AtasciiLoopCapture, ADumpIsCapturedAsItIsShown) {
    struct Case {
        int translation;
        std::string expected;
    };
    // The dump "Hi\r\n\xC1": None feeds all five bytes; CR-LF turns CR into the end of line and
    // drops LF; All does the same and shows the top bit as inverse, captured by the table.
    const Case cases[] = {
        {0, bytes({'H', 'i', 0x0D, 0x0A, 0xC1})},
        {1, bytes({'H', 'i', 0x0D, 0x0A, 0xC1})},
        {2, bytes({to_ascii('H'), to_ascii('i'), 0x0D, to_ascii(0x0A), to_ascii('A')})},
    };
    for (const Case& c : cases) {
        E2eRun r;
        write_file(r.dir.file("dump.txt"), "Hi\r\n\xC1");
        r.run("key d\nline dump.txt\nline " + std::to_string(c.translation) + "\n" +
              "key c\nline cap.dat\nline " + std::to_string(c.translation) + "\n" + ENTER_ATASCII +
              "key Alt-F6\nkey Alt-F5\nidle 20\nkey F10\nkey Alt-F10\n");
        EXPECT_EQ(r.file("cap.dat"), c.expected) << "translation " << c.translation;
    }
}

TEST(AtasciiLoopCapture, AFolderAsTheCaptureFileIsReportedAndCaptureStaysOff) {
    E2eRun r;
    std::filesystem::create_directory(r.dir.file("folder"));
    r.run(capture_command("folder", 2) + ENTER_ATASCII +
          "snapshot vram off.vram\nkey Alt-F6\nsnapshot text s.txt\nsnapshot vram s.vram\n"
          "type a\nkey F10\nkey Alt-F10\n");
    std::string text = r.file("s.txt");
    EXPECT_NE(text.find("could not open capture file"), std::string::npos) << text;
    EXPECT_EQ(status_row_bytes(r.file("s.vram")), status_row_bytes(r.file("off.vram")));
}

TEST(AtasciiLoopCapture, CaptureStaysOnAcrossTheMenuAndTheStatusLineSaysSo) {
    E2eRun r;
    r.run(capture_command("cap.dat", 0) + ENTER_ATASCII +
          "key Alt-F6\ntype Hi\nsnapshot vram on.vram\nkey F10\nsnapshot text menu.txt\n"
          "key F10\nsnapshot vram back.vram\ntype !\nkey F10\nkey Alt-F10\n");
    EXPECT_EQ(status_row_bytes(r.file("back.vram")), status_row_bytes(r.file("on.vram")));
    EXPECT_EQ(r.file("cap.dat"), "Hi!");
}

TEST(AtasciiLoopCapture, WhatWasCapturedIsOnDiskWhenTheProgramEnds) {
    const char* endings[] = {
        "key F10\nkey Alt-F10\n", // Alt-F10 in the menu
        "exit\n",                 // the window closed inside the loop
        "",                       // the script ran out inside the loop
    };
    for (const char* ending : endings) {
        E2eRun r;
        r.run(capture_command("cap.dat", 0) + ENTER_ATASCII + "key Alt-F6\ntype xyz\n" + ending);
        EXPECT_EQ(r.file("cap.dat"), "xyz") << ending;
    }
}

TEST(AtasciiLoopCapture, WhatWasCapturedIsOnDiskBackInTheMenuWithCaptureStillOn) {
    E2eRun r;
    // A DOS command run from the menu reads the file while capture is still on.
    r.run(capture_command("cap.dat", 0) + ENTER_ATASCII +
          "key Alt-F6\ntype xyz\nkey F10\nkey f\nline cat cap.dat\nsnapshot text cat.txt\n"
          "key Enter\nkey Alt-F10\n");
    std::string text = r.file("cat.txt");
    EXPECT_NE(text.find("xyz"), std::string::npos) << text;
}
} // namespace
