// A call in the terminal: the hint row below the picture shows the line's address, its state,
// the time online and the keys for it; the terminal's line keys (Ctrl-\ h, Ctrl-\ r, F12,
// Shift-F12) hang up and reconnect, which the host sees; F10 to the menu and back keeps the
// call; a terminal of 25 rows shows the strip in its title. The real glyphex in a private tmux.
#include "frontends/tty_session.h"
#include "support/program_board.h"
#include "support/test_bbs.h"
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#ifdef GLYPHEX_HAVE_TTY
namespace {
bool has(const std::u32string& row, const std::string& text) {
    return row.find(from_utf8(text)) != std::u32string::npos;
}

TEST(TtyLine, HintRowShowsTheCallAndTheLineKeysHangUpAndReconnect) {
    TestBbs bbs({false, "HELLO\x9B", -1, true});
    const std::string spec = "raw://127.0.0.1:" + std::to_string(bbs.port());
    TempDir dir;
    Tmux t(glyphex_command(dir, "LANG=C.UTF-8", spec));
    ASSERT_TRUE(t.started()) << t.why();
    // Connected with no key pressed: the host's screen in the ATASCII loop, the strip below.
    const std::string keys = "Ctrl-\\ 0 menu, h hang up, r reconnect";
    ASSERT_TRUE(t.wait_for([&] {
        return has(t.row(25), spec + "  connected 00:") && has(t.row(25), keys) &&
               atari_row(t.row(0)).rfind(U"HELLO", 0) == 0;
    })) << utf8(t.row(25))
        << "\n"
        << utf8(t.row(0));
    // With room to spare the strip offers the table of keys too.
    EXPECT_TRUE(has(t.row(25), keys + ", ? keys")) << utf8(t.row(25));
    EXPECT_TRUE(has(t.row(24), "GLYPHEX/ATASCII")) << utf8(t.row(24));

    struct Step {
        std::initializer_list<std::string> hang_up, reconnect;
    };
    const Step steps[] = {{{"C-\\", "h"}, {"C-\\", "r"}}, {{"F12"}, {"S-F12"}}};
    int calls = 1;
    for (const Step& s : steps) {
        t.keys(s.hang_up);
        EXPECT_TRUE(t.wait_for([&] {
            return has(t.row(25), spec + "  hung up after 00:") &&
                   has(t.row(25), "Ctrl-\\ 0 menu, r reconnect");
        })) << utf8(t.row(25));
        EXPECT_TRUE(bbs.wait_hang_ups(calls));
        t.keys(s.reconnect);
        EXPECT_TRUE(t.wait_for([&] { return has(t.row(25), spec + "  connected 00:"); }))
            << utf8(t.row(25));
        EXPECT_EQ(bbs.calls(), ++calls);
    }

    // The menu: the strip offers the way out; F10 back to the same call, which takes keys.
    t.keys({"F10"});
    EXPECT_TRUE(t.wait_for([&] { return menu_shown(t) && has(t.row(25), "Ctrl-\\ a 0 exit"); }))
        << utf8(t.row(25));
    EXPECT_TRUE(has(t.row(25), spec + "  connected")) << utf8(t.row(25));
    t.keys({"F10", "x"});
    EXPECT_TRUE(bbs.wait_received(1));
    EXPECT_EQ(bbs.received(), "x");
    EXPECT_EQ(bbs.calls(), calls);
    EXPECT_TRUE(t.wait_for([&] { return has(t.row(25), "Ctrl-\\ 0 menu"); })) << utf8(t.row(25));
}

TEST(TtyLine, ATerminalOfTwentyFiveRowsShowsTheStripInItsTitle) {
    TestBbs bbs({false, "HI", -1, false});
    const std::string spec = "raw://127.0.0.1:" + std::to_string(bbs.port());
    TempDir dir;
    Tmux t(glyphex_command(dir, "LANG=C.UTF-8", spec), 80, 25);
    ASSERT_TRUE(t.started()) << t.why();
    EXPECT_TRUE(t.wait_for([&] {
        return has(from_utf8(t.show("#{pane_title}")), spec + "  connected 00:");
    })) << t.show("#{pane_title}");
    // The picture's rows stay the program's.
    EXPECT_TRUE(t.wait_for([&] { return has(t.row(24), "GLYPHEX/ATASCII"); })) << utf8(t.row(24));
}
TEST(TtyLine, AFileToViewSaysInTheHintRowThatItHasPlayedToItsEnd) {
    TempDir dir;
    // A FIFO that the test writes: the file plays until the test closes it.
    const std::string fifo = dir.file("art.fifo");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    int writer = open(fifo.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
    ASSERT_GE(writer, 0);
    ASSERT_EQ(write(writer,
                    "\x7D"
                    "AR",
                    3),
              3);
    Tmux t(glyphex_command(dir, "LANG=C.UTF-8", "art.fifo"));
    ASSERT_TRUE(t.started()) << t.why();
    // (The screen is not looked at meanwhile: a FIFO's bytes come as its writer gives them.)
    EXPECT_TRUE(t.wait_for([&] {
        return has(t.row(25), "art.fifo  playing at 2400 bit/s   Ctrl-\\ 0 menu");
    })) << utf8(t.row(25));
    ASSERT_EQ(write(writer, "T\x9B", 2), 2);
    close(writer);
    EXPECT_TRUE(t.wait_for([&] {
        return has(t.row(25), "art.fifo  played to its end   Ctrl-\\ 0 menu") &&
               atari_row(t.row(0)).rfind(U"ART", 0) == 0;
    })) << utf8(t.row(25));
}
// Every byte value, then more to fill many blocks.
std::string transfer_bytes(std::size_t size) {
    std::string s;
    for (int i = 0; i < 256; ++i) s += char(i);
    uint32_t x = 77;
    while (s.size() < size) {
        x = x * 1103515245 + 12345;
        s += char(x >> 24);
    }
    return s;
}

// The transfer keys: Ctrl-\ u sends a file by ZMODEM (z, its name, Enter) to the board's rz,
// which gets it whole; the board's sz then starts a download by itself, whose progress shows
// in the hint row; a key typed meanwhile is not the program's, and Esc cancels it, which keeps
// a .part and ends sz with a failure.
TEST(TtyLine, TransferKeysUploadAFileAndEscCancelsADownload) {
    TempDir dir, far;
    const std::string up = transfer_bytes(200000);
    write_file(dir.file("up.bin"), up);
    write_file(far.file("art.bin"), transfer_bytes(4000000));
    ProgramBoard board(ProgramBoard::upload_then_slow_download("art.bin"), far.path);
    Tmux t(glyphex_command(dir, "LANG=C.UTF-8", board.spec()));
    ASSERT_TRUE(t.started()) << t.why();
    ASSERT_TRUE(t.wait_for([&] { return has(t.row(25), "connected 00:"); })) << utf8(t.row(25));

    t.keys({"C-\\", "u"});
    ASSERT_TRUE(t.wait_text(U"Upload by which protocol?")) << utf8(t.row(12));
    t.keys({"z"});
    ASSERT_TRUE(t.wait_text(U"Upload by ZMODEM: the file(s) to send"));
    for (char c : std::string("up.bin")) t.send(std::string(1, c));
    t.keys({"Enter"});
    EXPECT_TRUE(t.wait_for([&] { return has(t.row(25), "transfer complete"); })) << utf8(t.row(25));
    EXPECT_TRUE(read_file(far.file("up.bin")) == up);
    EXPECT_FALSE(has(t.row(12), "ZMODEM")) << "the prompt is gone";

    // "g" goes to the board, whose sz then starts.
    t.keys({"g"});
    ASSERT_TRUE(t.wait_for([&] { return has(t.row(25), "receiving art.bin  ["); }))
        << utf8(t.row(25));
    EXPECT_TRUE(has(t.row(25), "Esc or Ctrl-\\ c cancels")) << utf8(t.row(25));
    t.keys({"Escape"});
    EXPECT_TRUE(t.wait_for([&] {
        return has(t.row(25), "transfer failed") && has(t.row(25), "art.bin.part");
    })) << utf8(t.row(25));
    EXPECT_NE(board.wait_status(std::chrono::seconds(60)), -1);
    EXPECT_NE(read_file(far.file("sz.status")), "0\n");
    EXPECT_FALSE(read_file(dir.file("art.bin.part")).empty());
}
} // namespace
#endif
