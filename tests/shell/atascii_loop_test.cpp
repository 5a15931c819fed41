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

// With `promise` set, it promises quiet polls in runs of varied lengths (0 to 700) while it
// has no key to type, so that the loop takes the dump's bytes together; every poll, taken or
// left out, is counted, and each left out counts as an empty one.
struct QuietRuns : Watching {
    bool promise = false;
    uint64_t quiet_left = 0, state = 7, skipped = 0;
    uint64_t quiet_polls(const Pc&) const override {
        return promise && keys.empty() ? quiet_left : 0;
    }
    void skip_polls(Pc&, uint64_t n) override {
        quiet_left -= n;
        polls += n;
        empty_polls_in_a_row += n;
        skipped += n;
    }
    void poll(Pc& pc, bool idle) override {
        Watching::poll(pc, idle);
        state = state * 6364136223846793005ull + 1442695040888963407ull;
        quiet_left = (state >> 33) % 701;
    }
};

struct LoopMachine {
    QuietRuns fe;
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

// The bytes of a dump taken together while the polls are quiet leave everything as the same
// dump taken a byte a step: the frame buffer, the cells and their ends, the cursor (shown or
// not, with a heart under it), the wrap, the inverse setting, the BIOS cursor, the history of
// rows scrolled off and the count of polls. Dumps of long runs of whole rows (the region
// scrolled several rows at once), of short pieces between EOLs, and of every code at random
// (the control codes, a clear now and then, line feeds and carriage returns).
TEST(AtasciiLoop, ADumpTakenInRunsOfQuietPollsLeavesWhatOneByteAStepLeaves) {
    uint32_t state = 1;
    auto next = [&state] {
        state = state * 1103515245u + 12345u;
        return (state >> 8) & 0xFFFF;
    };
    std::string rows, pieces, anything;
    // Lines of whole rows, each ended by an EOL that the wrap before it swallows.
    while (rows.size() < 12000) {
        for (unsigned i = 40 * (1 + next() % 30); i > 0; --i) {
            uint8_t c = uint8_t(next());
            rows += char(i % 7 == 0 ? 0 : atascii_code_draws(c) ? c : 'A');
        }
        rows += '\x9B';
    }
    for (int i = 0; i < 3000; ++i) pieces += char(next() % 11 == 0 ? 0x9B : next() % 128);
    for (int i = 0; i < 6000; ++i) {
        unsigned c = next() % 256;
        anything += char(c == 0x7D && next() % 8 != 0 ? 'x' : c);
    }
    struct Case {
        const char* name;
        const std::string& dump;
        TranslationMode translation;
        uint16_t cursor;
    };
    for (const Case& c :
         {Case{"rows", rows, TRANSLATION_NONE, 1},
          Case{"rows, no cursor", rows, TRANSLATION_NONE, 0},
          Case{"rows, all", rows, TRANSLATION_ALL, 1}, Case{"pieces", pieces, TRANSLATION_NONE, 1},
          Case{"pieces, CR LF", pieces, TRANSLATION_CRLF, 1},
          Case{"anything", anything, TRANSLATION_NONE, 1},
          Case{"anything, CR LF", anything, TRANSLATION_CRLF, 0},
          Case{"anything, all", anything, TRANSLATION_ALL, 1}}) {
        SCOPED_TRACE(c.name);
        LoopMachine one, runs;
        runs.fe.promise = true;
        for (LoopMachine* m : {&one, &runs}) {
            m->dump(c.dump, c.translation);
            m->g.settings.graphics_cursor = c.cursor;
            m->fe.max_empty_polls = c.dump.size() + 100;
            m->keys({"Alt-F5"});
            m->run();
        }
        EXPECT_GT(runs.fe.skipped, c.dump.size() / 2);
        EXPECT_EQ(runs.fe.polls, one.fe.polls);
        EXPECT_EQ(std::memcmp(runs.pc.video.memory, one.pc.video.memory, VIDEO_MEMORY_SIZE), 0);
        const AtasciiScreen &a = runs.g.atascii, &b = one.g.atascii;
        EXPECT_EQ(std::memcmp(a.cells, b.cells, sizeof a.cells), 0);
        EXPECT_EQ(std::memcmp(a.row_end, b.row_end, sizeof a.row_end), 0);
        EXPECT_EQ(a.cursor_shown, b.cursor_shown);
        EXPECT_EQ(a.cursor_shown_row, b.cursor_shown_row);
        EXPECT_EQ(a.cursor_shown_col, b.cursor_shown_col);
        EXPECT_EQ(a.atascii_wrap_pending, b.atascii_wrap_pending);
        EXPECT_EQ(runs.g.term.cursor_row, one.g.term.cursor_row);
        EXPECT_EQ(runs.g.term.cursor_col, one.g.term.cursor_col);
        EXPECT_EQ(runs.g.term.inverse, one.g.term.inverse);
        EXPECT_EQ(runs.pc.video.cursor_row[0], one.pc.video.cursor_row[0]);
        EXPECT_EQ(runs.pc.video.cursor_col[0], one.pc.video.cursor_col[0]);
        ASSERT_EQ(runs.pc.scrollback.pushed(), one.pc.scrollback.pushed());
        ASSERT_EQ(runs.pc.scrollback.size(), one.pc.scrollback.size());
        for (std::size_t i = 0; i < one.pc.scrollback.size(); ++i) {
            ScrollbackRow x = runs.pc.scrollback.row(i), y = one.pc.scrollback.row(i);
            ASSERT_EQ(x.size, y.size);
            ASSERT_EQ(std::memcmp(x.bytes, y.bytes, x.size), 0) << "history row " << i;
        }
    }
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
