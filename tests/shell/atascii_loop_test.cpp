// The ATASCII emulation loop over a real machine: its set-up and tear-down, the dump step and
// its pacing, the flush of the capture while the loop waits, and the report of a dump that
// cannot be opened.
#include "atascii/screen_fixture.h"
#include "atascii/tables.h"
#include "shell/atascii_loop.h"
#include "shell/dump_capture.h"
#include <cstring>
#include <functional>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace {
// A key-queue front end that lets the test look at the machine at every poll.
struct Watching : KeyQueueFrontend {
    std::function<void()> on_poll;
    void poll(Pc& pc, bool idle) override {
        if (on_poll) on_poll();
        KeyQueueFrontend::poll(pc, idle);
    }
};

struct LoopMachine {
    Watching fe;
    Pc pc;
    Glyphex g{pc};
    TempDir dir;
    LoopMachine() {
        pc.frontend = &fe;
        fe.max_empty_polls = 50;
        gfx_set_mode(g, 4);
        atascii_clear(g); // as at start-up
        gfx_set_mode(g, 2);
    }
    void keys(std::initializer_list<const char*> names) {
        for (const char* n : names) fe.keys.push_back(*pc_key_from_name(n));
    }
    void type(const std::string& text) {
        for (char c : text) fe.keys.push_back(*pc_char_key(c));
    }
    void dump(const std::string& bytes, TranslationMode translation) {
        write_file(dir.file("d.bin"), bytes);
        std::strcpy(g.settings.dump_name, dir.file("d.bin").c_str());
        g.settings.translation = translation;
    }
    // Run the loop; true when it returned (F10), false when the keys ran out.
    bool run() {
        try {
            atascii_emulation_loop(g);
            return true;
        } catch (const PowerOff&) {
            return false;
        }
    }
};

off_t size_on_disk(const std::string& path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0 ? st.st_size : -1;
}

TEST(AtasciiLoop, SetsUpTheAtariScreenAndPutsTheTextScreenBack) {
    LoopMachine m;
    bool checked = false;
    m.fe.on_poll = [&] {
        if (checked) return;
        checked = true;
        EXPECT_EQ(m.pc.video.mode, 4);
        EXPECT_EQ(m.g.term.graphics_screen, 1);
        EXPECT_EQ(m.g.term.right_margin, 39);
        EXPECT_EQ(m.g.term.scroll_bottom, 23);
        EXPECT_EQ(m.g.term.tab_stops[7], 1);
        EXPECT_EQ(m.g.term.tab_stops[8], 0);
        EXPECT_EQ(m.g.atascii.cursor_shown, 1);
    };
    m.keys({"F10"});
    EXPECT_TRUE(m.run());
    EXPECT_TRUE(checked);
    EXPECT_EQ(m.pc.video.mode, 2);
    EXPECT_EQ(m.g.term.graphics_screen, 0);
    EXPECT_EQ(m.g.term.right_margin, 79);
    EXPECT_EQ(m.g.atascii.cursor_shown, 0); // hidden on the way out
    EXPECT_EQ(m.g.atascii.cells[0][0], 0x20);
}

TEST(AtasciiLoop, KeysAreComparedOverAll16Bits) {
    LoopMachine m;
    // Home (0x8045) is no command: it types the letter of its low byte. Alt-F10 is no command
    // of the loop either.
    m.keys({"Home", "Alt-F10", "F10"});
    EXPECT_TRUE(m.run());
    EXPECT_EQ(m.g.atascii.cells[0][0], to_atascii('E'));
    EXPECT_EQ(m.g.atascii.cells[0][1], to_atascii(229));
}

TEST(AtasciiLoop, EachFedByteIsFollowedByTheDelayAndADroppedOneIsNot) {
    struct Case {
        TranslationMode translation;
        uint16_t cpu_mhz;
        uint64_t clock;
    };
    for (Case c : {Case{TRANSLATION_ALL, 10, 10}, Case{TRANSLATION_CRLF, 10, 10},
                   Case{TRANSLATION_NONE, 10, 20}, Case{TRANSLATION_NONE, 0, 0}}) {
        LoopMachine m;
        m.dump("a\nb\n", c.translation);
        m.g.settings.dump_delay_ms = 5;
        m.g.settings.cpu_mhz = c.cpu_mhz;
        m.keys({"Alt-F5"});
        m.run();
        EXPECT_EQ(m.pc.clock_ms, c.clock) << int(c.translation) << " " << c.cpu_mhz;
        EXPECT_EQ(m.g.run.dump_on, 0);
    }
}

TEST(AtasciiLoop, ATranslationOutsideItsRangeFeedsBytesUnchanged) {
    LoopMachine m;
    m.dump("\r\n", TranslationMode(7));
    m.keys({"Alt-F5"});
    m.run();
    EXPECT_EQ(m.g.atascii.cells[0][0], 13);
    EXPECT_EQ(m.g.atascii.cells[0][1], 10);
}

TEST(AtasciiLoop, WhatWasCapturedIsOnDiskWhenTheLoopWaitsForAKey) {
    LoopMachine m;
    std::strcpy(m.g.settings.capture_name, m.dir.file("c.dat").c_str());
    m.keys({"Alt-F6"});
    m.type("abc");
    EXPECT_FALSE(m.run()); // the keys ran out: the loop was left waiting, capture still open
    EXPECT_EQ(m.g.run.capture_on, 1);
    EXPECT_EQ(read_file(m.dir.file("c.dat")), "abc");
}

TEST(AtasciiLoop, WhatWasCapturedIsOnDiskDuringTheF7Hold) {
    LoopMachine m;
    std::strcpy(m.g.settings.capture_name, m.dir.file("c.dat").c_str());
    m.keys({"Alt-F6"});
    m.type("abc");
    m.keys({"F7"});        // taken at the poll after c: no empty poll came between
    EXPECT_FALSE(m.run()); // the keys ran out in the hold
    EXPECT_EQ(read_file(m.dir.file("c.dat")), "abc");
}

TEST(AtasciiLoop, ARunningDumpIsNotFlushedAtEveryStep) {
    LoopMachine m;
    std::strcpy(m.g.settings.capture_name, m.dir.file("c.dat").c_str());
    m.dump(std::string(200, 'x'), TRANSLATION_NONE);
    m.fe.max_empty_polls = 1000; // more than the dump's steps
    off_t largest_while_dumping = -1;
    m.fe.on_poll = [&] {
        if (m.g.run.dump_on == 1)
            largest_while_dumping =
                std::max(largest_while_dumping, size_on_disk(m.dir.file("c.dat")));
    };
    m.keys({"Alt-F6", "Alt-F5"});
    m.run();
    EXPECT_EQ(largest_while_dumping, 0);
    EXPECT_EQ(read_file(m.dir.file("c.dat")), std::string(200, 'x')); // flushed once it ended
}

TEST(AtasciiLoop, TheDumpReportWrapsAndKeepsTheCursorBelowIt) {
    AtasciiMachine m;
    m.at(5, 30);
    atascii_dump_report(m.g);
    EXPECT_EQ(screen_row(m.pc, 5, 30, 39), std::string("\xE3\xEF\xF5\xEC\xE4\xA0\xEE\xEF\xF4\xA0"));
    EXPECT_EQ(m.g.atascii.cells[5][30], 'c'); // the cells hold the plain codes
    EXPECT_EQ(m.g.term.cursor_row, 7);
    EXPECT_EQ(m.g.term.cursor_col, 0);
    EXPECT_EQ(m.g.atascii.cursor_shown_row, 7);
    EXPECT_EQ(m.g.atascii.cells[7][0], 0xA0); // the cursor shows there

    AtasciiMachine low;
    low.at(23, 39);
    atascii_dump_report(low.g);
    EXPECT_EQ(low.g.term.cursor_row, 23);
    EXPECT_EQ(low.g.term.cursor_col, 0);
    EXPECT_EQ(low.g.atascii.cells[21][39], 'c');
    EXPECT_EQ(low.g.atascii.cells[22][22], 'e');
    for (int c = 0; c < 40; ++c) EXPECT_EQ(low.g.atascii.cells[24][c], 0x20) << c;
}
} // namespace
