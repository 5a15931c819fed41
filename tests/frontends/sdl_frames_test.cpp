// Every picture the window shows in a short session is the headless picture of that moment,
// scaled as the README says, in every window pixel (not only the middle of each line): at the
// whole factors 1 to 4 and fitted to a window of another shape, after cursor moves, changes
// of the status line and a dump. And the size the window opens at.
#include "frontends/sdl_session.h"
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <gtest/gtest.h>
#include <thread>

namespace {
struct Area {
    int x = 0, y = 0, w = 0, h = 0;
};
struct Layout {
    Area frame, picture;
};

// The monitor's area (704x528 units, the 640x480 picture inside) in a window: scaled by the
// largest whole factor that fits, or in fit mode the largest area of that shape; centred.
Layout layout_of(int w, int h, bool fit) {
    Layout l;
    int factor = std::min(w / 704, h / 528);
    if (!fit && factor >= 1) {
        l.frame = {(w - 704 * factor) / 2, (h - 528 * factor) / 2, 704 * factor, 528 * factor};
        l.picture = {l.frame.x + 32 * factor, l.frame.y + 24 * factor, 640 * factor, 480 * factor};
        return l;
    }
    int fw = w, fh = w * 528 / 704;
    if (fh > h) {
        fh = h;
        fw = h * 704 / 528;
    }
    l.frame = {(w - fw) / 2, (h - fh) / 2, fw, fh};
    int pw = fw * 640 / 704, ph = fh * 480 / 528;
    l.picture = {l.frame.x + (fw - pw) / 2, l.frame.y + (fh - ph) / 2, pw, ph};
    return l;
}

// For each window column (or row): the picture column (or line) shown there, -1 in the border,
// -2 outside the monitor's area. Column i of n covers the window columns from
// origin + i * size / n (rounded down) to where column i + 1 begins.
std::vector<int> source_map(int window, const Area& frame_span, int origin, int size, int n) {
    std::vector<int> map(std::size_t(window), -2);
    for (int x = std::max(frame_span.x, 0); x < std::min(frame_span.x + frame_span.w, window); ++x)
        map[std::size_t(x)] = -1;
    for (int i = 0; i < n; ++i) {
        int from = origin + int(int64_t(i) * size / n),
            to = origin + int(int64_t(i + 1) * size / n);
        for (int x = std::max(from, 0); x < std::min(to, window); ++x) map[std::size_t(x)] = i;
    }
    return map;
}

// Empty when every pixel of the window is what the layout gives for the picture: the picture
// pixel, the border in one colour, black outside; else what differs.
std::string compare_every_pixel(const Shot& s, const Picture& p, bool fit) {
    Layout l = layout_of(s.width, s.height, fit);
    Area frame_x{l.frame.x, 0, l.frame.w, 0}, frame_y{l.frame.y, 0, l.frame.h, 0};
    std::vector<int> cols = source_map(s.width, frame_x, l.picture.x, l.picture.w, p.width);
    std::vector<int> lines = source_map(s.height, frame_y, l.picture.y, l.picture.h, p.height);
    uint32_t border = s.at(l.frame.x, l.frame.y);
    int wrong = 0;
    std::string first;
    for (int y = 0; y < s.height; ++y)
        for (int x = 0; x < s.width; ++x) {
            int c = cols[std::size_t(x)], r = lines[std::size_t(y)];
            uint32_t want = c == -2 || r == -2 ? 0u
                            : c == -1 || r == -1
                                ? border
                                : p.pixels[std::size_t(r) * std::size_t(p.width) + std::size_t(c)];
            if (s.at(x, y) == want) continue;
            if (wrong++ == 0) {
                char text[160];
                std::snprintf(text, sizeof text,
                              "window (%d,%d) is %06X, not %06X (picture column %d, line %d)", x, y,
                              s.at(x, y), want, c, r);
                first = text;
            }
        }
    if (wrong == 0) return "";
    return std::to_string(wrong) + " pixels differ in a " + std::to_string(s.width) + "x" +
           std::to_string(s.height) + " window, first " + first;
}

std::string wait_for_every_pixel(WindowSession& w, const Picture& p, bool fit) {
    std::string why = "no screenshot";
    for (int tries = 0; tries < 300; ++tries) {
        Shot s;
        if (w.shot(s)) {
            why = compare_every_pixel(s, p, fit);
            if (why.empty()) return why;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
    }
    return why;
}

struct Step {
    const char* what;
    std::vector<std::string> window_keys; // xdotool's names
    std::vector<std::string> script;      // the same in the headless script
};

// The main menu; into the ATASCII screen with a dump file named, then cursor moves, capture on
// and off (the status line), the dump, typing after it; back to the menu.
const std::vector<Step> SESSION = {
    {"the main menu", {}, {}},
    {"the fresh ATASCII screen",
     {"d", "d", "u", "m", "p", "period", "t", "x", "t", "Return", "2", "Return", "a", "F10"},
     {"key d", "line dump.txt", "line 2", "key a", "key F10"}},
    {"a character typed (the cursor moves on)", {"R"}, {"key R"}},
    {"cursor moves", {"Up", "Up", "Left"}, {"key Up Up Left"}},
    {"capture on in the status line", {"alt+F6"}, {"key Alt-F6"}},
    {"capture off again", {"alt+F6"}, {"key Alt-F6"}},
    {"the dump played", {"alt+F5"}, {"key Alt-F5", "idle 2000"}},
    {"typing after the dump", {"Down", "Right", "x"}, {"key Down Right x"}},
    {"back in the main menu", {"F10"}, {"key F10"}},
};

std::string dump_text() {
    std::string s;
    for (int i = 0; i < 12; ++i)
        s += "Line " + std::to_string(i) + " \x01\x12\x12\x05 \xC1\xC2\r\n";
    return s;
}

struct FrameCase {
    const char* name;
    int width, height; // the window's size
    bool fit;          // started with --fit
};

void PrintTo(const FrameCase& c, std::ostream* os) {
    *os << c.name;
}

class SdlFrames : public ::testing::TestWithParam<FrameCase> {
  protected:
    static void SetUpTestSuite() { server_ = new XServer(2900, 2200); }
    static void TearDownTestSuite() {
        delete server_;
        server_ = nullptr;
    }
    void SetUp() override { ASSERT_TRUE(server_->ok()) << server_->why(); }
    static XServer* server_;
};
XServer* SdlFrames::server_ = nullptr;

TEST_P(SdlFrames, EveryPictureOfASessionIsTheHeadlessOne) {
    const FrameCase& c = GetParam();
    TempDir dir, ref;
    write_file(dir.file("dump.txt"), dump_text());
    write_file(ref.file("dump.txt"), dump_text());
    std::vector<std::string> args;
    if (c.fit) args.push_back("--fit");
    WindowSession w(*server_, dir, {}, args);
    ASSERT_TRUE(w.ok()) << w.stderr_text();
    w.resize(c.width, c.height);
    std::vector<std::string> script;
    for (const Step& step : SESSION) {
        script.insert(script.end(), step.script.begin(), step.script.end());
        Picture want;
        ASSERT_TRUE(headless_picture(ref, script, want)) << step.what;
        w.keys(step.window_keys);
        std::string why = wait_for_every_pixel(w, want, c.fit);
        ASSERT_EQ(why, "") << "after " << step.what;
    }
    int width = 0, height = 0;
    ASSERT_TRUE(server_->window_size(w.window(), width, height));
    EXPECT_EQ(width, c.width);
    EXPECT_EQ(height, c.height);
    // F11 switches between fitting the window and whole factors.
    Picture last;
    ASSERT_TRUE(headless_picture(ref, script, last));
    w.keys({"F11"});
    EXPECT_EQ(wait_for_every_pixel(w, last, !c.fit), "") << "after F11";
}

INSTANTIATE_TEST_SUITE_P(Sizes, SdlFrames,
                         ::testing::Values(FrameCase{"Factor1", 704, 528, false},
                                           FrameCase{"Factor2", 1408, 1056, false},
                                           FrameCase{"Factor3", 2112, 1584, false},
                                           FrameCase{"Factor4", 2816, 2112, false},
                                           FrameCase{"Fit", 1000, 900, true},
                                           FrameCase{"FitWide", 1500, 700, true}),
                         [](const ::testing::TestParamInfo<FrameCase>& info) {
                             return std::string(info.param.name);
                         });

TEST(SdlWindowSize, OpensAtTheLargestWholeFactorThatFitsTheDesktop) {
    XServer desktop(1920, 1080);
    ASSERT_TRUE(desktop.ok()) << desktop.why();
    TempDir dir;
    WindowSession w(desktop, dir);
    ASSERT_TRUE(w.ok()) << w.stderr_text();
    int width = 0, height = 0;
    ASSERT_TRUE(desktop.window_size(w.window(), width, height));
    EXPECT_EQ(width, 1408);
    EXPECT_EQ(height, 1056);
}
} // namespace
