// What both loops share: reading the dump, the Alt-F5 and Alt-F6 toggles with their reports,
// the flush of the capture, and the delay that paces a dump.
#include "core/capture.h"
#include "pc/dos.h"
#include "shell/dump_capture.h"
#include "support/test_pc.h"
#include <cstring>
#include <filesystem>
#include <gtest/gtest.h>

namespace {
// Checks the dump and capture helpers by calling them directly on a test machine, with real files
// in a temporary folder. The toggles open or close the stream named in the settings and keep the
// on flag and the stream pointer in step: 1 with an open stream, 0 with null. A dump that cannot
// be opened goes to the caller's callback, here a counter, while a failed capture prints its own
// message. The delay tests swap in a front end that records each wait and moves the clock without
// sleeping.
int reports = 0;
void count_report(Glyphex&) {
    ++reports;
}

struct DumpCapture : ::testing::Test {
    TempDir dir;
    TestMachine m;
    // The counter is a global that outlives each test, so it has to be cleared before the next.
    void SetUp() override { reports = 0; }
    void name_dump(const std::string& name) { std::strcpy(m.g.settings.dump_name, name.c_str()); }
    void name_capture(const std::string& name) {
        std::strcpy(m.g.settings.capture_name, name.c_str());
    }
};

TEST_F(DumpCapture, ReadDumpByteGivesEachByteThenNoneAndClosesTheFile) {
    // The bytes are picked to be mistaken for an end: 0xFF must come back as 255 and not as a
    // signed -1, and NUL must not stop the reading. The length 4 keeps the NUL inside the string.
    write_file(dir.file("d.bin"), std::string("a\xFF\0\n", 4));
    name_dump(dir.file("d.bin"));
    toggle_dump(m.g, count_report);
    ASSERT_EQ(m.g.run.dump_on, 1);
    EXPECT_EQ(read_dump_byte(m.g), 'a');
    EXPECT_EQ(read_dump_byte(m.g), 255);
    EXPECT_EQ(read_dump_byte(m.g), 0);
    EXPECT_EQ(read_dump_byte(m.g), '\n');
    // Reading the last byte does not end the dump; only the next call finds nothing left, closes
    // the stream and clears the flag.
    EXPECT_EQ(m.g.run.dump_on, 1);
    EXPECT_EQ(read_dump_byte(m.g), DUMP_NONE);
    EXPECT_EQ(m.g.run.dump_on, 0);
    EXPECT_EQ(m.g.run.dump, nullptr);
    EXPECT_EQ(reports, 0);
}

TEST_F(DumpCapture, AReadErrorEndsTheDumpAsItsEndDoes) {
    // A folder opened as a stream fails at its first read.
    m.g.run.dump = std::fopen(dir.path.c_str(), "rb");
    ASSERT_NE(m.g.run.dump, nullptr);
    // The state is set by hand because toggle_dump turns a folder away, so this read error could
    // not be reached through it.
    m.g.run.dump_on = 1;
    EXPECT_EQ(read_dump_byte(m.g), DUMP_NONE);
    EXPECT_EQ(m.g.run.dump_on, 0);
    EXPECT_EQ(m.g.run.dump, nullptr);
}

TEST_F(DumpCapture, AltF5AgainAbandonsTheDump) {
    write_file(dir.file("d.bin"), "abc");
    name_dump(dir.file("d.bin") + "   "); // trailing blanks are not part of a DOS name
    toggle_dump(m.g, count_report);
    ASSERT_EQ(m.g.run.dump_on, 1);
    EXPECT_EQ(read_dump_byte(m.g), 'a');
    // Stopping half-way drops the position with the stream, which is why the later start gives 'a'
    // again and not 'b'.
    toggle_dump(m.g, count_report);
    EXPECT_EQ(m.g.run.dump_on, 0);
    EXPECT_EQ(m.g.run.dump, nullptr);
    toggle_dump(m.g, count_report); // a new start reads from the first byte
    EXPECT_EQ(read_dump_byte(m.g), 'a');
    EXPECT_EQ(reports, 0);
}

TEST_F(DumpCapture, ADumpThatCannotBeOpenedGetsTheLoopsReport) {
    std::filesystem::create_directory(dir.file("folder"));
    // "None" with its blanks is the initial dump name, so pressing the toggle before naming a file
    // ends up in the report as well.
    for (std::string name :
         {std::string("None       "), dir.file("missing"), dir.file("folder"), std::string("")}) {
        reports = 0;
        name_dump(name);
        toggle_dump(m.g, count_report);
        EXPECT_EQ(reports, 1) << name;
        EXPECT_EQ(m.g.run.dump_on, 0);
        EXPECT_EQ(m.g.run.dump, nullptr);
    }
}

TEST_F(DumpCapture, AltF6OpensForAppendingAndClosesWithTheStatusLine) {
    write_file(dir.file("c.dat"), "old");
    name_capture(dir.file("c.dat"));
    toggle_capture(m.g);
    ASSERT_EQ(m.g.run.capture_on, 1);
    EXPECT_EQ(m.row_text(24).substr(0, 12), "VT100/ASCII ");
    // The blank after ON covers the last F of OFF, since both texts share the same 11 columns.
    EXPECT_EQ(m.row_text(24).substr(66, 11), "Capture ON ");
    capture_byte(m.g, 'x');
    toggle_capture(m.g);
    EXPECT_EQ(m.g.run.capture_on, 0);
    EXPECT_EQ(m.g.run.capture, nullptr);
    EXPECT_EQ(m.row_text(24).substr(66, 11), "Capture OFF");
    // Closing writes out what the stream still held. The old content stays, and the second round
    // adds y behind x.
    EXPECT_EQ(read_file(dir.file("c.dat")), "oldx");
    toggle_capture(m.g);
    capture_byte(m.g, 'y');
    toggle_capture(m.g);
    EXPECT_EQ(read_file(dir.file("c.dat")), "oldxy");
}

TEST_F(DumpCapture, ACaptureFileThatCannotBeOpenedIsSaid) {
    std::filesystem::create_directory(dir.file("folder"));
    name_capture(dir.file("folder"));
    m.g.term.cursor_row = 3;
    toggle_capture(m.g);
    EXPECT_EQ(m.g.run.capture_on, 0);
    EXPECT_EQ(m.g.run.capture, nullptr);
    bool said = false;
    // Row 24 is left out because it is the status line; the message may be on any row above it.
    for (int r = 0; r < 24; ++r)
        said = said || m.row_text(r).find("could not open capture file ") != std::string::npos;
    EXPECT_TRUE(said);
    EXPECT_EQ(m.row_text(24).substr(66, 11), "Capture OFF");
}

TEST_F(DumpCapture, FlushPutsWhatWasCapturedIntoTheFile) {
    name_capture(dir.file("c.dat"));
    toggle_capture(m.g);
    capture_byte(m.g, 'a');
    capture_byte(m.g, 'b');
    EXPECT_EQ(read_file(dir.file("c.dat")), ""); // still in the stream's buffer
    flush_capture(m.g);
    EXPECT_EQ(read_file(dir.file("c.dat")), "ab");
    toggle_capture(m.g);
    flush_capture(m.g); // with capture off, nothing to do
}

// Counts the waits the front end is asked for.
struct DelayCounter : KeyQueueFrontend {
    std::vector<uint32_t> delays;
    void delay(Pc& pc, uint32_t ms) override {
        delays.push_back(ms);
        // The clock moves only here, so this line stands in for real time passing.
        pc.clock_ms += ms;
    }
};

TEST(DelayMs, WaitsOnThePcClockThroughTheFrontEnd) {
    DelayCounter fe;
    Pc pc;
    pc.frontend = &fe;
    Glyphex g(pc);
    delay_ms(g, 5);
    EXPECT_EQ(pc.clock_ms, 5u);
    delay_ms(g, 65535);
    EXPECT_EQ(pc.clock_ms, 65540u);
    // Each call asks for its whole time in one wait, and 5 + 65535 = 65540 shows that the clock is
    // not cut to 16 bits.
    EXPECT_EQ(fe.delays, (std::vector<uint32_t>{5, 65535}));
    // The unit does not depend on the speed setting, only whether it is 0.
    g.settings.cpu_mhz = 200;
    delay_ms(g, 3);
    EXPECT_EQ(pc.clock_ms, 65543u);
}

TEST(DelayMs, NoDelayWhenNOrTheSpeedIsZero) {
    DelayCounter fe;
    Pc pc;
    pc.frontend = &fe;
    Glyphex g(pc);
    delay_ms(g, 0);
    // A speed of 0 switches the delay off: the front end is not asked at all, not even for a wait
    // of 0.
    g.settings.cpu_mhz = 0;
    delay_ms(g, 100);
    EXPECT_EQ(pc.clock_ms, 0u);
    EXPECT_TRUE(fe.delays.empty());
}
} // namespace
