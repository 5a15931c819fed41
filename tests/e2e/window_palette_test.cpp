// The glyph palette and the mouse on the Atari screen, end to end: the real glyphex in a window
// on a private X server, clicked and dragged with xdotool, read back from screenshots.
#include "fonts/fonts.h"
#include "frontends/sdl/layout.h"
#include "frontends/sdl_suite.h"
#include <gtest/gtest.h>
#include <thread>

#ifdef GLYPHEX_HAVE_SDL
namespace {
constexpr uint32_t MARK_YELLOW = 0xFFFF55; // the frame of the glyph a fill puts down

// Where the window puts things with the panel shown: an area of (704 + 320) x 528 units at the
// largest whole factor, centred; the picture 640x480 units inside the border's left 704, the
// panel's 160x220 pixels over the 320x528 units right of it.
struct PanelLayout {
    int f = 0, frame_x = 0, frame_y = 0;
    explicit PanelLayout(const Shot& s, bool panel = true) {
        int units_w = panel ? 1024 : 704;
        f = std::min(s.width / units_w, s.height / 528);
        frame_x = (s.width - units_w * f) / 2;
        frame_y = (s.height - 528 * f) / 2;
    }
    // The window point at the middle of the Atari screen's pixel (x, y) of 320x200.
    int screen_x(int x) const { return frame_x + 32 * f + (2 * x + 1) * 640 * f / 640; }
    int screen_y(int y) const { return frame_y + 24 * f + (2 * y + 1) * 480 * f / 400; }
    // The same for the panel's pixel (x, y) of 160x220.
    int panel_x(int x) const { return frame_x + 704 * f + (2 * x + 1) * 320 * f / 320; }
    int panel_y(int y) const { return frame_y + (2 * y + 1) * 528 * f / 440; }
};

// The panel's cell of a code: 16 to a row, a pixel of gap around each, the grid 7 pixels in
// from the left and 6 down (the documented look of the panel, written out here on its own).
int cell_x(int code) {
    return 8 + code % 16 * 9;
}
int cell_y(int code) {
    return 7 + code / 16 * 9;
}

std::string xdotool_on(const XServer& x, std::vector<std::string> args) {
    std::vector<std::string> argv = {"/usr/bin/env", "DISPLAY=" + x.name(),
                                     find_in_path("xdotool")};
    argv.insert(argv.end(), args.begin(), args.end());
    return run_program(argv, "").out;
}

// The 8x8 pixels of an Atari glyph as the window shows them: the ink of set pixels, the paper
// of the rest; codes of 128 and more the other way round.
bool glyph_shown(int code, const std::function<uint32_t(int, int)>& pixel, uint32_t ink,
                 uint32_t paper) {
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) {
            bool set = atari_font[(code & 0x7F) * 8 + y] & (0x80 >> x);
            if (pixel(x, y) != (set != bool(code & 0x80) ? ink : paper)) return false;
        }
    return true;
}

class WindowPalette : public XServerSuite {
  protected:
    // The window in the ATASCII loop, its colours learnt from a headless run: the paper of a
    // blank cell and the ink of the cursor's inverse blank at home.
    void SetUp() override {
        XServerSuite::SetUp();
        Picture loop;
        ASSERT_TRUE(headless_picture(ref, {"key a", "key F10"}, loop));
        ASSERT_EQ(loop.width, 320);
        ink = loop.pixels[0];
        paper = loop.pixels[std::size_t(8 * 320 + 8)];
        ASSERT_NE(ink, paper);
        w = std::make_unique<WindowSession>(*server_, dir);
        ASSERT_TRUE(w->ok()) << w->stderr_text();
        w->keys({"a", "F10"});
        ASSERT_EQ(w->wait_for_picture(loop), "");
        ASSERT_TRUE(server_->window_size(w->window(), plain_w, plain_h));
    }
    void TearDown() override { w.reset(); }

    // Show the palette and wait until the window has grown and shows the panel.
    void open_panel() {
        w->keys({"alt+F11"});
        ASSERT_TRUE(wait_for([&](const Shot& s) {
            PanelLayout l(s);
            return s.width > plain_w && l.f >= 1 &&
                   glyph_shown(
                       0x41,
                       [&](int x, int y) {
                           return s.at(l.panel_x(cell_x(0x41) + x), l.panel_y(cell_y(0x41) + y));
                       },
                       ink, paper);
        })) << "no panel";
    }
    bool wait_for(const std::function<bool(const Shot&)>& sign, double seconds = 30) {
        auto start = Clock::now();
        do {
            Shot s;
            if (w->shot(s) && sign(s)) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(30));
        } while (seconds_since(start) < seconds);
        return false;
    }
    // The code of each cell of the Atari screen's 40x24 as the window shows it, '?' for a cell
    // that is no glyph in the screen's colours.
    std::vector<std::string> cells(const Shot& s, bool panel = true) const {
        PanelLayout l(s, panel);
        std::vector<std::string> rows;
        for (int r = 0; r < 24; ++r) {
            std::string row;
            for (int c = 0; c < 40; ++c) {
                auto pixel = [&](int x, int y) {
                    return s.at(l.screen_x(c * 8 + x), l.screen_y(r * 8 + y));
                };
                char found = '?';
                for (int code = 0; code < 256 && found == '?'; ++code)
                    if (glyph_shown(code, pixel, ink, paper)) found = char(code);
                row += found;
            }
            rows.push_back(row);
        }
        return rows;
    }
    bool wait_for_cells(const std::function<bool(const std::vector<std::string>&)>& sign,
                        std::vector<std::string>& last) {
        return wait_for([&](const Shot& s) {
            last = cells(s);
            return sign(last);
        });
    }
    // Mouse actions at window points.
    void click(int x, int y, int button = 1) {
        xdotool_on(*server_,
                   {"mousemove", "--window", std::to_string(w->window()), std::to_string(x),
                    std::to_string(y), "click", std::to_string(button)});
    }
    void drag(int x0, int y0, int x1, int y1) {
        std::string win = std::to_string(w->window());
        xdotool_on(*server_, {"mousemove", "--window", win, std::to_string(x0), std::to_string(y0),
                              "mousedown", "1", "mousemove", "--window", win, std::to_string(x1),
                              std::to_string(y1), "mouseup", "1"});
    }
    Shot now() {
        Shot s;
        EXPECT_TRUE(w->shot(s));
        return s;
    }

    std::unique_ptr<WindowSession> w;
    uint32_t ink = 0, paper = 0;
    int plain_w = 0, plain_h = 0;
};

TEST_F(WindowPalette, ShowsAllGlyphsBesideTheScreenMarksTheCurrentAndGoesAway) {
    open_panel();
    Shot s = now();
    PanelLayout l(s);
    EXPECT_EQ(s.width, plain_w * 1024 / 704);
    EXPECT_EQ(s.height, plain_h);
    for (int code = 0; code < 256; ++code)
        EXPECT_TRUE(glyph_shown(
            code,
            [&](int x, int y) {
                return s.at(l.panel_x(cell_x(code) + x), l.panel_y(cell_y(code) + y));
            },
            ink, paper))
            << "glyph " << code;
    // The blank is the glyph a fill puts down at first; a right click chooses another one.
    EXPECT_EQ(s.at(l.panel_x(cell_x(0x20) - 1), l.panel_y(cell_y(0x20) + 3)), MARK_YELLOW);
    click(l.panel_x(cell_x(0xD4) + 3), l.panel_y(cell_y(0xD4) + 3), 3);
    EXPECT_TRUE(wait_for([&](const Shot& n) {
        return n.at(l.panel_x(cell_x(0xD4) - 1), l.panel_y(cell_y(0xD4) + 3)) == MARK_YELLOW &&
               n.at(l.panel_x(cell_x(0x20) - 1), l.panel_y(cell_y(0x20) + 3)) != MARK_YELLOW;
    }));
    // The Atari screen beside it is untouched: the cursor at home, the rest blank.
    std::vector<std::string> rows = cells(now());
    EXPECT_EQ(rows[0], char(0xA0) + std::string(39, ' '));
    // Alt-F11 again: the window as it was.
    w->keys({"alt+F11"});
    EXPECT_TRUE(wait_for([&](const Shot& n) { return n.width == plain_w && n.height == plain_h; }));
}

// Each glyph clicked in the palette is typed at the cursor, inverse ones and graphics too, in
// the order of the clicks however fast they come.
TEST_F(WindowPalette, AClickOnAGlyphTypesItAtTheCursor) {
    open_panel();
    const int codes[] = {0x41, 0x00, 0xC1, 0x14, 0x7B, 0x06, 0xE0, 0x60};
    std::string want;
    PanelLayout l(now());
    for (int code : codes) {
        click(l.panel_x(cell_x(code) + 3), l.panel_y(cell_y(code) + 3));
        want += char(code);
    }
    std::vector<std::string> rows;
    EXPECT_TRUE(wait_for_cells(
        [&](const auto& r) { return r[0] == want + '\xA0' + std::string(31, ' '); }, rows))
        << rows[0];
    // The last one clicked is the current glyph, framed.
    EXPECT_EQ(now().at(l.panel_x(cell_x(0x60) - 1), l.panel_y(cell_y(0x60) + 3)), MARK_YELLOW);
}

// A click moves the cursor, and what is typed at once after it lands there.
TEST_F(WindowPalette, AClickOnACellMovesTheCursorThere) {
    open_panel();
    PanelLayout l(now());
    click(l.screen_x(10 * 8 + 4), l.screen_y(5 * 8 + 4));
    w->type("X");
    std::vector<std::string> rows;
    EXPECT_TRUE(wait_for_cells(
        [](const auto& r) { return r[5].substr(10, 2) == "X\xA0" && r[0][0] == ' '; }, rows))
        << rows[0] << "\n"
        << rows[5];
    // Row 24 is the status line: a click there leaves the cursor where it is.
    click(l.screen_x(3 * 8 + 4), l.screen_y(24 * 8 + 4));
    w->type("Y");
    EXPECT_TRUE(wait_for_cells([](const auto& r) { return r[5].substr(10, 3) == "XY\xA0"; }, rows))
        << rows[5];
}

// A block of four cells, AB over CD, selected by a drag from A to D, and what each block key
// makes of it. The selection is dropped by a click on the bottom right cell before the cells
// are read (its outline is drawn over them).
TEST_F(WindowPalette, BlockKeysActOnTheDraggedSelection) {
    struct Case {
        const char* name;
        std::vector<std::string> keys; // after the drag
        bool paste_at_20_10;           // then a click on (20, 10) and Ctrl-Shift-V
        std::string rows01, rows1011;  // rows 0 and 1 from column 0, 10 and 11 from column 20
    };
    const Case cases[] = {
        {"copy, paste", {"ctrl+shift+c"}, true, "ABCD", "ABCD"},
        {"cut, paste", {"ctrl+shift+x"}, true, "    ", "ABCD"},
        {"fill with the current glyph", {"ctrl+shift+f"}, false, "\x54\x54\x54\x54", "    "},
        {"flip", {"ctrl+shift+h"}, false, "BADC", "    "},
        {"copy, paste, undo", {"ctrl+shift+c"}, true, "ABCD", "    "},
        {"copy, paste, undo, redo", {"ctrl+shift+c"}, true, "ABCD", "ABCD"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        open_panel();
        PanelLayout l(now());
        // The fill's glyph: T, chosen with a right click.
        click(l.panel_x(cell_x(0x54) + 3), l.panel_y(cell_y(0x54) + 3), 3);
        w->type("AB");
        w->keys({"Return"});
        w->type("CD");
        std::vector<std::string> rows;
        ASSERT_TRUE(
            wait_for_cells([](const auto& r) { return r[1].substr(0, 3) == "CD\xA0"; }, rows))
            << rows[0] << "\n"
            << rows[1];
        drag(l.screen_x(2), l.screen_y(2), l.screen_x(8 + 5), l.screen_y(8 + 5));
        w->keys(c.keys);
        if (c.paste_at_20_10) {
            click(l.screen_x(20 * 8 + 4), l.screen_y(10 * 8 + 4));
            w->keys({"ctrl+shift+v"});
            // The paste is typed before anything else is read.
            ASSERT_TRUE(wait_for_cells([](const auto& r) { return r[11][21] == 'D'; }, rows))
                << rows[10] << "\n"
                << rows[11];
        }
        std::string name = c.name;
        if (name.find("undo") != std::string::npos) {
            w->keys({"ctrl+shift+z"});
            ASSERT_TRUE(wait_for_cells([](const auto& r) { return r[11][21] != 'D'; }, rows));
        }
        if (name.find("redo") != std::string::npos) w->keys({"ctrl+shift+y"});
        click(l.screen_x(39 * 8 + 4), l.screen_y(23 * 8 + 4));
        auto read = [](const std::vector<std::string>& r, int row, int col) {
            return r[std::size_t(row)].substr(std::size_t(col), 2) +
                   r[std::size_t(row + 1)].substr(std::size_t(col), 2);
        };
        EXPECT_TRUE(wait_for_cells(
            [&](const auto& r) {
                return r[23][39] == char(0xA0) && read(r, 0, 0) == c.rows01 &&
                       read(r, 10, 20) == c.rows1011;
            },
            rows))
            << read(rows, 0, 0) << " | " << read(rows, 10, 20);
    }
}

// The mouse's point to the picture's pixel is the drawing's own rounding turned round, at whole
// factors and in fit mode, with and without the panel and the strip: every window pixel of the
// picture's area lands on the pixel whose span holds it, and the panel stands right of the
// border, as tall as it, its width in the panel's proportion.
TEST(WindowMouseLayout, EveryWindowPointLandsOnThePixelDrawnThere) {
    struct Size {
        int w, h;
        bool fit;
    };
    const Size sizes[] = {{1024, 528, false}, {2048, 1056, false}, {1500, 900, false},
                          {1023, 700, true},  {1777, 613, true},   {400, 300, false}};
    for (const Size& size : sizes)
        for (int strip : {0, STRIP_UNITS_H})
            for (int panel : {0, PANEL_UNITS_W}) {
                SCOPED_TRACE(std::to_string(size.w) + "x" + std::to_string(size.h) +
                             (size.fit ? " fit" : "") + " strip " + std::to_string(strip) +
                             " panel " + std::to_string(panel));
                WindowLayout l = layout_for_window(size.w, size.h, size.fit, strip, panel);
                const LayoutRect& a = l.picture;
                ASSERT_GT(a.w, 0);
                for (int x = a.x - 1; x <= a.x + a.w; ++x) {
                    int px = 0, py = 0;
                    bool in = point_in_picture(a, 320, 200, x, a.y + a.h / 2, px, py);
                    ASSERT_EQ(in, x >= a.x && x < a.x + a.w) << x;
                    if (!in) continue;
                    ASSERT_LE(a.x + int64_t(px) * a.w / 320, x) << x;
                    ASSERT_GT(a.x + int64_t(px + 1) * a.w / 320, x) << x;
                }
                for (int y = a.y; y < a.y + a.h; ++y) {
                    int px = 0, py = 0;
                    ASSERT_TRUE(point_in_picture(a, 320, 200, a.x, y, px, py));
                    ASSERT_LE(a.y + int64_t(py) * a.h / 200, y) << y;
                    ASSERT_GT(a.y + int64_t(py + 1) * a.h / 200, y) << y;
                }
                if (panel == 0) {
                    EXPECT_EQ(l.panel.w, 0);
                    continue;
                }
                EXPECT_EQ(l.panel.x, l.frame.x + l.frame.w);
                EXPECT_EQ(l.panel.y, l.frame.y);
                EXPECT_EQ(l.panel.h, l.frame.h);
                EXPECT_NEAR(double(l.panel.w) / l.frame.w, 320.0 / 704, 2.0 / l.frame.w);
                EXPECT_LE(l.panel.x + l.panel.w, size.w);
                EXPECT_GE(l.frame.x, 0);
            }
}
} // namespace
#endif
