// The text outputs of `glyphex render` through the real binary: inverse Atari characters as the
// characters of their inverse shapes, the glyph choice, the closing count of the inverse cells
// that kept their normal form, and the HTML page as headless Chromium shows it, pixel for pixel
// the picture of the PNG.
#include "fonts/utf8.h"
#include "support/image_files.h"
#include "support/test_pc.h"
#include <cmath>
#include <gtest/gtest.h>
#include <unistd.h>

namespace {
ChildResult render(const TempDir& dir, std::vector<std::string> args) {
    args.insert(args.begin(), {GLYPHEX_BINARY, "render"});
    return run_program(args, "", dir.path);
}

std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    for (std::size_t nl; (nl = text.find('\n', start)) != std::string::npos; start = nl + 1)
        lines.push_back(text.substr(start, nl - start));
    if (start < text.size()) lines.push_back(text.substr(start));
    return lines;
}

std::string utf8(char32_t c) {
    std::string s;
    append_utf8(c, s);
    return s;
}

// Every block glyph of the Atari set, drawn inverse: the character of the complement of its
// glyph, and what common fonts have in place of the few that Symbols for Legacy Computing holds.
struct InverseCase {
    uint8_t code;
    char32_t exact, common;
};
constexpr InverseCase INVERSE_BLOCKS[] = {
    {0x02, U'\u258A', U'\u258A'},     // right quarter -> left three quarters
    {0x08, U'\u25E4', U'\u25E4'},     // lower right triangle -> upper left
    {0x09, U'\u259B', U'\u259B'},     // quadrant lower right -> the other three
    {0x0A, U'\u25E5', U'\u25E5'},     // lower left triangle -> upper right
    {0x0B, U'\u2599', U'\u2599'},     // quadrant upper right -> the other three
    {0x0C, U'\u259F', U'\u259F'},     // quadrant upper left -> the other three
    {0x0D, U'\u2586', U'\u2586'},     // upper quarter -> lower three quarters
    {0x0E, U'\U0001FB85', U'\u2580'}, // lower quarter -> upper three quarters
    {0x0F, U'\u259C', U'\u259C'},     // quadrant lower left -> the other three
    {0x12, U'\U0001FB30', U'\u2583'}, // middle bar -> upper and lower thirds
    {0x15, U'\u2580', U'\u2580'},     // lower half -> upper half
    {0x16, U'\U0001FB8A', U'\u2590'}, // left quarter -> right three quarters
    {0x19, U'\u2590', U'\u2590'},     // left half -> right half
    {0x20, U'\u2588', U'\u2588'},     // blank -> full block
};

TEST(RenderText, InverseBlockGlyphsAreTheirInverseShapes) {
    TempDir dir;
    std::string normal, inverse;
    for (const InverseCase& c : INVERSE_BLOCKS) {
        normal += char(c.code);
        inverse += char(c.code | 0x80);
    }
    write_file(dir.file("blocks.dat"), screen_record({normal, inverse}));
    for (const char* glyphs : {"exact", "common"}) {
        SCOPED_TRACE(glyphs);
        ChildResult r = render(dir, {"blocks.dat", "--screen", "1", "--glyphs", glyphs, "-o",
                                     std::string(glyphs) + ".txt"});
        ASSERT_EQ(r.status, 0) << r.err;
        std::string text = read_file(dir.file(std::string(glyphs) + ".txt"));
        bool exact = std::string(glyphs) == "exact";
        std::string expected;
        for (const InverseCase& c : INVERSE_BLOCKS) expected += utf8(exact ? c.exact : c.common);
        std::vector<std::string> lines = lines_of(text);
        ASSERT_EQ(lines.size(), 24u) << text; // every inverse cell kept its inverse: no note
        EXPECT_EQ(lines[1], expected);
        // The two normal glyphs that few fonts have, in the same choice (the blank at the end
        // of the row is left out).
        EXPECT_EQ(lines[0].rfind(utf8(exact ? U'\U0001FB87' : U'\u2595'), 0), 0u) << lines[0];
    }
    // The text with colours writes the normal forms under SGR 7, in the same glyphs.
    ASSERT_EQ(render(dir, {"blocks.dat", "--screen", "1", "-o", "b.ans"}).status, 0);
    EXPECT_NE(read_file(dir.file("b.ans")).find("\xE2\x96\x95"), std::string::npos);
    EXPECT_EQ(read_file(dir.file("b.ans")).find("\xF0\x9F\xAE\x87"), std::string::npos);
}

TEST(RenderText, InverseCellsWithoutAnInverseShapeAreCountedInAClosingLine) {
    TempDir dir;
    struct Case {
        std::string row;
        std::vector<std::string> options;
        std::string last; // the text's last line
    } cases[] = {
        {"\xC1\xC2 \xA0",
         {},
         "(2 inverse characters are shown in the normal form: Unicode has "
         "no character of their inverse shape)"},
        {"\xC1",
         {},
         "(1 inverse character is shown in the normal form: Unicode has no "
         "character of its inverse shape)"},
        {"\xC1\xC2", {"--no-inverse-note"}, ""},
        {"A \xA0", {}, ""}, // no inverse cell lost its inverse: no note
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.row);
        write_file(dir.file("s.dat"), screen_record({c.row}));
        std::vector<std::string> args = {"s.dat", "--screen", "1", "-o", "s.txt"};
        args.insert(args.end(), c.options.begin(), c.options.end());
        ChildResult r = render(dir, args);
        ASSERT_EQ(r.status, 0) << r.err;
        std::vector<std::string> lines = lines_of(read_file(dir.file("s.txt")));
        ASSERT_EQ(lines.size(), c.last.empty() ? 24u : 25u);
        EXPECT_EQ(lines.back(), c.last);
    }
    // The normal forms stand where the inverse cells are.
    write_file(dir.file("s.dat"), screen_record({"\xC1"
                                                 "b\xA0"}));
    ASSERT_EQ(render(dir, {"s.dat", "--screen", "1", "-o", "t.txt"}).status, 0);
    EXPECT_EQ(lines_of(read_file(dir.file("t.txt")))[0], "Ab\xE2\x96\x88");
}

TEST(RenderText, HtmlKeepsTheInverseShapesAsItsText) {
    TempDir dir;
    write_file(dir.file("s.dat"), screen_record({"\xA0\x99\xC1"}));
    ASSERT_EQ(render(dir, {"s.dat", "--screen", "1", "-o", "s.html"}).status, 0);
    std::string html = read_file(dir.file("s.html"));
    // The full block and the right half in the normal colours (white on black), the inverse A
    // as its normal form with the colours exchanged.
    EXPECT_NE(html.find("<span class=\"f0 b1 inv\">\xE2\x96\x88\xE2\x96\x90</span>"
                        "<span class=\"f1 b0 inv\">A</span>"),
              std::string::npos)
        << html;
    EXPECT_NE(html.find(".f0{color:#FFFFFF}"), std::string::npos);
    EXPECT_NE(html.find("@font-face{font-family:\"GlyphexAtari\""), std::string::npos);
    EXPECT_NE(html.find("line-height:1;"), std::string::npos);
}

// Headless Chromium, run on a page of `dir`, screenshot to shot.png.
ChildResult chromium_screenshot(const TempDir& dir, const std::string& page, int width,
                                int height) {
    std::string profile = dir.file("chromium-profile-" + page); // new and empty each run
    std::vector<std::string> argv = {
        "/usr/bin/env", "HOME=" + dir.path, find_in_path("chromium"), "--headless", "--disable-gpu",
        "--no-first-run", "--disable-background-networking", "--disable-component-update",
        "--disable-sync", "--user-data-dir=" + profile,
        // No look-up of any name, no proxy: the page is a file and embeds its font.
        "--host-resolver-rules=MAP * ~NOTFOUND", "--no-proxy-server",
        "--force-device-scale-factor=1", "--force-color-profile=srgb", "--hide-scrollbars",
        "--window-size=" + std::to_string(width) + "," + std::to_string(height),
        "--screenshot=" + dir.file("shot.png"), "file://" + dir.file(page)};
    if (geteuid() == 0) argv.insert(argv.begin() + 4, "--no-sandbox");
    return run_program(argv, "", dir.path);
}

bool near(uint32_t a, uint32_t b) {
    for (int shift = 0; shift < 24; shift += 8)
        if (std::abs(int((a >> shift) & 0xFF) - int((b >> shift) & 0xFF)) > 24) return false;
    return true;
}

// The colour of the screen's pixel (x, y) in a rendered PNG, whatever its shape: the width is
// the screen's (320 or 640 pixels) scaled; the height 200 lines (192 without the status line),
// scaled, perhaps stretched to 4:3. The centre of the pixel is sampled.
struct PngScreen {
    const RgbImage& png;
    double sx = 0, sy = 0;
    PngScreen(const RgbImage& image, int width) : png(image) {
        sx = png.width / double(width);
        // The pixels' own shape: square, or 5:6 on a 320-pixel screen stretched to 4:3.
        double best = 1e9;
        for (int lines : {200, 192})
            for (double aspect : {1.0, 1.2, 2.4}) {
                double h = lines * sx * aspect;
                if (std::abs(h - png.height) < best) {
                    best = std::abs(h - png.height);
                    sy = png.height / double(lines);
                }
            }
    }
    uint32_t at(int x, int y) const {
        return png.at(unsigned((x + 0.5) * sx), unsigned((y + 0.5) * sy));
    }
};

// Renders `input` (a screen file's first screen, or a VT100 dump with ascii) as a PNG and as
// a page in each glyph choice, and compares every pixel of the 24 rows, sampled at its centre
// in the screenshot of the page, with the PNG's. Where the screen starts on the page and how
// large its pixels are is read from the page itself: the first pixel of the colour of the
// screen's top left pixel, and the run of it, `run_cells` cells long. `skip` is a cell to
// leave out (the VT100 cursor, which the page does not draw), row * columns + column.
void expect_page_shows_the_png(const TempDir& dir, std::vector<std::string> input, int columns,
                               int run_cells, int skip = -1) {
    std::string chromium = find_in_path("chromium");
    ASSERT_FALSE(chromium.empty()) << "chromium is not installed (tools/deps.sh test installs it)";
    std::vector<std::string> args = input;
    args.insert(args.end(), {"-o", "shown.png"});
    ChildResult p = render(dir, args);
    ASSERT_EQ(p.status, 0) << p.err;
    RgbImage png = read_png_file(dir.file("shown.png"));
    const int width = columns * 8;
    ASSERT_GE(png.width, unsigned(width));
    PngScreen screen(png, width);
    for (const char* glyphs : {"common", "exact"}) {
        SCOPED_TRACE(glyphs);
        std::string page = std::string(glyphs) + ".html";
        args = input;
        args.insert(args.end(), {"--glyphs", glyphs, "-o", page});
        ChildResult h = render(dir, args);
        ASSERT_EQ(h.status, 0) << h.err;
        // The page at 16px a cell (two of its pixels a screen pixel) with room around it.
        const int shot_width = columns * 16 + 200, shot_height = 24 * 16 + 200;
        ChildResult c = chromium_screenshot(dir, page, shot_width, shot_height);
        ASSERT_EQ(c.status, 0) << c.err;
        RgbImage shot = read_png_file(dir.file("shot.png"));
        ASSERT_EQ(shot.width, unsigned(shot_width)) << c.err;
        uint32_t mark = screen.at(0, 0);
        unsigned ox = 0, oy = 0, run = 0;
        for (unsigned y = 0; y < shot.height && run == 0; ++y)
            for (unsigned x = 0; x < shot.width && run == 0; ++x)
                if (shot.at(x, y) == mark) {
                    ox = x;
                    oy = y;
                    while (x + run < shot.width && shot.at(x + run, y) == mark) ++run;
                }
        ASSERT_GT(run, 0u) << "the screen's top left is not on the page";
        ASSERT_EQ(run % unsigned(8 * run_cells), 0u)
            << "a run of " << run << " pixels for " << run_cells << " cells";
        double pixel = run / (8.0 * run_cells);
        ASSERT_LE(oy + 192 * pixel, double(shot.height));
        ASSERT_LE(ox + width * pixel, double(shot.width));
        int wrong = 0;
        std::string first;
        for (int y = 0; y < 192; ++y)
            for (int x = 0; x < width; ++x) {
                if ((y / 8) * columns + x / 8 == skip) continue;
                uint32_t want = screen.at(x, y);
                uint32_t got =
                    shot.at(ox + unsigned((x + 0.5) * pixel), oy + unsigned((y + 0.5) * pixel));
                if (near(want, got)) continue;
                if (wrong++ == 0)
                    first = "pixel " + std::to_string(x % 8) + "," + std::to_string(y % 8) +
                            " of the cell at row " + std::to_string(y / 8) + ", column " +
                            std::to_string(x / 8);
            }
        EXPECT_EQ(wrong, 0) << "the first: " << first;
    }
}

TEST(RenderText, HtmlPageInChromiumShowsThePictureOfTheAtariScreen) {
    TempDir dir;
    // The inverse blank at the top left, alone on its row; below it every Atari code, normal
    // and inverse, and a few words.
    std::vector<std::string> rows = {"\xA0", ""};
    for (int c = 0; c < 256; ++c) {
        std::size_t row = 2 + std::size_t(c & 0x7F) / 40 + (c & 0x80 ? 5 : 0);
        if (rows.size() <= row) rows.resize(row + 1);
        rows[row] += char(c);
    }
    rows.push_back("HELLO, \xC8\xC5\xCC\xCC\xCF \x11\x12\x05 \x91\x92\x85");
    write_file(dir.file("all.dat"), screen_record(rows));
    expect_page_shows_the_png(dir, {"all.dat", "--screen", "1"}, 40, 1);
}

TEST(RenderText, HtmlPageInChromiumShowsThePictureOfTheVt100Screen) {
    TempDir dir;
    // A blank top row (the screen's colour from edge to edge, unlike the border), then text in
    // the VT100's attributes and line drawing, code page 437 beyond ASCII; the cursor left at
    // the bottom right.
    std::string dump = "\r\nHello \x1b[1mbold\x1b[0m \x1b[4munder\x1b[0m \x1b[7minverse\x1b[0m"
                       " \x1b(0lqqqk x x mqqqj `afgy\x1b(B {|}~\r\n";
    for (int c = 0x20; c < 0x7F; ++c) dump += char(c);
    dump += "\x1b[24;80H";
    write_file(dir.file("vt.txt"), dump);
    expect_page_shows_the_png(dir, {"--ascii", "vt.txt"}, 80, 80, 23 * 80 + 79);
}
} // namespace
