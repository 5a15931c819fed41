// A call in the window: the window is taller by the status strip, whose text (read back from a
// screenshot by the PC font) shows the line's address, its state, the time online and the keys;
// F12 hangs up and Shift-F12 reconnects, which the host sees; the picture above the strip is
// the headless picture of the call. The real glyphex on a private X server.
#include "fonts/fonts.h"
#include "frontends/sdl_suite.h"
#include "support/program_board.h"
#include "support/test_bbs.h"
#include <algorithm>
#include <functional>
#include <gtest/gtest.h>

namespace {
// The documented shape, written out here on its own: the border's 704x528 units and a strip of
// 24 units under it, times the largest whole factor, centred; the strip is 88 characters of 8
// units in 10 lines of 2.4 units (a line of margin above and below the font's 8).
struct StripLayout {
    int factor = 0, x = 0, y = 0; // the area's corner
    int strip_y = 0;
};
StripLayout strip_layout(int w, int h) {
    StripLayout l;
    l.factor = std::min(w / 704, h / 552);
    l.x = (w - 704 * l.factor) / 2;
    l.y = (h - 552 * l.factor) / 2;
    l.strip_y = l.y + 528 * l.factor;
    return l;
}

// The strip's characters, read by matching the PC font (? for a cell that is no character),
// without the blanks at the end.
std::string strip_text(const Shot& s) {
    StripLayout l = strip_layout(s.width, s.height);
    if (l.factor < 1) return "window too small";
    std::string text;
    for (int c = 0; c < 88; ++c) {
        uint8_t rows[8] = {};
        for (int line = 1; line <= 8; ++line) {
            int y = l.strip_y + (2 * line + 1) * 24 * l.factor / 20; // the line's centre
            for (int bit = 0; bit < 8; ++bit) {
                int x = l.x + (c * 8 + bit) * l.factor + l.factor / 2;
                if (s.at(x, y) != 0) rows[line - 1] |= uint8_t(0x80 >> bit);
            }
        }
        char found = '?';
        for (int ch = ' '; ch < 127 && found == '?'; ++ch)
            if (std::equal(rows, rows + 8, &pc_font_8x8[ch * 8])) found = char(ch);
        text += found;
    }
    while (!text.empty() && text.back() == ' ') text.pop_back();
    return text;
}

// Empty when the window's picture area (above the strip) shows p; else what differs.
std::string compare_picture(const Shot& s, const Picture& p) {
    StripLayout l = strip_layout(s.width, s.height);
    int pic_x = l.x + 32 * l.factor, pic_y = l.y + 24 * l.factor;
    int pic_w = 640 * l.factor, pic_h = 480 * l.factor;
    int wrong = 0;
    for (int y = 0; y < p.height; ++y) {
        int sy = pic_y + int((2 * int64_t(y) + 1) * pic_h / (2 * p.height));
        for (int x = 0; x < p.width; ++x) {
            int sx = pic_x + int((2 * int64_t(x) + 1) * pic_w / (2 * p.width));
            wrong += p.pixels[std::size_t(y) * p.width + x] != s.at(sx, sy);
        }
    }
    return wrong ? std::to_string(wrong) + " pixels differ" : "";
}

class SdlLine : public XServerSuite {
  protected:
    // Waits until the strip passes the check; its last text either way.
    bool wait_strip(WindowSession& w, const std::function<bool(const std::string&)>& check,
                    std::string& last) {
        auto start = Clock::now();
        while (seconds_since(start) < 30) {
            Shot s;
            if (w.shot(s) && check(last = strip_text(s))) return true;
            pause_ms(50);
        }
        return false;
    }
};

bool has(const std::string& s, const std::string& part) {
    return s.find(part) != std::string::npos;
}

// Waits until a row of the picture over the strip holds text.
bool wait_picture_text(WindowSession& w, const std::string& text) {
    auto start = Clock::now();
    while (seconds_since(start) < 30) {
        Shot s;
        if (w.shot(s))
            for (const std::string& row : text_over_strip(s))
                if (has(row, text)) return true;
        pause_ms(30);
    }
    return false;
}

TEST_F(SdlLine, StripShowsTheCallAndTheLineKeysHangUpAndReconnect) {
    const std::string screen = "\x7DHELLO\x9B";
    TestBbs bbs({false, screen, -1, true});
    const std::string spec = "raw://127.0.0.1:" + std::to_string(bbs.port());
    // (The window is found by its title, which the connection's notice holds for 5 seconds.)
    WindowSession w(*server_, dir, {}, {spec});
    ASSERT_TRUE(w.ok()) << w.stderr_text();
    std::string last;
    ASSERT_TRUE(wait_strip(
        w, [&](const std::string& t) { return has(t, spec + "  connected 00:"); }, last))
        << last << "\n"
        << w.stderr_text();
    EXPECT_TRUE(has(last, "F10 menu  F12 hang up  Shift-F12 reconnect")) << last;

    // The window is the area with the strip: 704x552 units at a whole factor.
    Shot s;
    ASSERT_TRUE(w.shot(s));
    StripLayout l = strip_layout(s.width, s.height);
    ASSERT_GE(l.factor, 1);
    EXPECT_EQ(s.width, 704 * l.factor);
    EXPECT_EQ(s.height, 552 * l.factor);
    // Above the strip, the picture of the call as headless shows it.
    TestBbs ref_bbs({false, screen, -1, true});
    ChildResult r = run_glyphex_script(ref, "await 7\nsnapshot png s.png\n",
                                       {"raw://127.0.0.1:" + std::to_string(ref_bbs.port())});
    ASSERT_EQ(r.status, 0) << r.err;
    Picture want;
    ASSERT_TRUE(read_png(ref.file("s.png"), want));
    EXPECT_EQ(compare_picture(s, want), "");

    w.keys({"F12"});
    EXPECT_TRUE(wait_strip(
        w,
        [&](const std::string& t) {
            return has(t, spec + "  hung up after 00:") && has(t, "F10 menu  Shift-F12 reconnect");
        },
        last))
        << last;
    EXPECT_TRUE(bbs.wait_hang_ups(1));
    w.keys({"shift+F12"});
    EXPECT_TRUE(wait_strip(
        w, [&](const std::string& t) { return has(t, spec + "  connected 00:"); }, last))
        << last;
    EXPECT_EQ(bbs.calls(), 2);
    // In the menu the strip offers the way out.
    w.keys({"F10"});
    EXPECT_TRUE(wait_strip(
        w, [&](const std::string& t) { return has(t, "Alt-F10 exit  F12 hang up"); }, last))
        << last;
    EXPECT_EQ(w.close_and_wait(), 0) << w.stderr_text();
}
// The transfer keys in the window: Ctrl-Shift-F12 sends a file by ZMODEM (Enter takes it) to
// the board's rz, which gets it whole, the result in the strip; the board's sz then starts a
// download by itself, whose progress stands in the strip, and Esc cancels it: a .part is kept
// and sz ends with a failure.
TEST_F(SdlLine, TransferKeysUploadAFileAndEscCancelsADownload) {
    TempDir far;
    std::string up;
    for (uint32_t i = 0, x = 5; up.size() < 200000; ++i, x = x * 1103515245 + 12345)
        up += char(i < 256 ? i : x >> 24);
    write_file(dir.file("up.bin"), up);
    write_file(far.file("art.bin"), std::string(4000000, 'A'));
    ProgramBoard board(ProgramBoard::upload_then_slow_download("art.bin"), far.path);
    WindowSession w(*server_, dir, {}, {board.spec()});
    ASSERT_TRUE(w.ok()) << w.stderr_text();
    std::string last;
    ASSERT_TRUE(wait_strip(
        w, [&](const std::string& t) { return has(t, "connected 00:"); }, last))
        << last;

    w.keys({"ctrl+shift+F12"});
    ASSERT_TRUE(wait_picture_text(w, "Upload by which protocol?")) << w.stderr_text();
    w.keys({"Return"});
    ASSERT_TRUE(wait_picture_text(w, "Upload by ZMODEM: the file(s) to send"));
    w.type("up.bin");
    ASSERT_TRUE(wait_picture_text(w, "> up.bin_"));
    w.keys({"Return"});
    EXPECT_TRUE(wait_strip(
        w, [&](const std::string& t) { return has(t, "transfer complete"); }, last))
        << last;
    EXPECT_TRUE(read_file(far.file("up.bin")) == up);

    // "g" goes to the board, whose sz then starts.
    w.keys({"g"});
    ASSERT_TRUE(wait_strip(
        w, [&](const std::string& t) { return has(t, "receiving art.bin  ["); }, last))
        << last;
    EXPECT_TRUE(has(last, "Esc cancels")) << last;
    w.keys({"Escape"});
    EXPECT_TRUE(wait_strip(
        w,
        [&](const std::string& t) { return has(t, "transfer failed") && has(t, "art.bin.part"); },
        last))
        << last;
    EXPECT_NE(board.wait_status(std::chrono::seconds(60)), -1);
    EXPECT_NE(read_file(far.file("sz.status")), "0\n");
    EXPECT_FALSE(read_file(dir.file("art.bin.part")).empty());
    EXPECT_EQ(w.close_and_wait(), 0) << w.stderr_text();
}
} // namespace
