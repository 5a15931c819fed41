// `glyphex render` run as a child process on real files: the picture equals the headless
// snapshot of the same dump, the animation ends on that picture, the text is the Unicode map
// of the cells, saved screens render one by one, and bad command lines are refused.
#include "atascii/screen_record.h"
#include "fonts/utf8.h"
#include "support/image_files.h"
#include "support/test_pc.h"
#include <algorithm>
#include <fstream>
#include <gtest/gtest.h>
#include <set>
#include <sstream>

namespace {
// A little of everything the Atari screen draws: a clear, text, control graphics, inverse,
// end of line, a tab, a scroll-free cursor move.
std::string known_dump() {
    std::string s = "\x7D"
                    "READY\x9B";
    for (int c = 0; c < 0x1C; ++c) s += char(c);
    s += "\x9B\xC9nverse \xA0\x1D\x1D tab\x7Fstop\x9B";
    for (int c = 0x20; c < 0x7D; ++c) s += char(c);
    return s;
}

ChildResult render(const TempDir& dir, std::vector<std::string> args) {
    args.insert(args.begin(), {GLYPHEX_BINARY, "render"});
    return run_program(args, "", dir.path);
}

// The options that give the screen as the monitor shows it, status line and cursor included,
// one pixel a pixel: the picture a headless snapshot takes.
const std::vector<std::string> AS_SHOWN = {"--status", "--cursor", "--scale", "1", "--no-aspect"};

std::vector<std::string> with(std::vector<std::string> args, const std::vector<std::string>& more) {
    args.insert(args.end(), more.begin(), more.end());
    return args;
}

// The headless route to the same picture: D names the dump (translation None), A picks the
// Atari screen, F10 starts the loop and Alt-F5 the dump.
std::string headless_dump_script(const std::string& name, std::size_t bytes,
                                 const std::string& snapshot) {
    return "key d\nline " + name + "\nline 0\nkey a\nkey F10\nkey Alt-F5\nidle " +
           std::to_string(bytes + 100) + "\nsnapshot png " + snapshot + "\nkey F10\nkey Alt-F10\n";
}

TEST(RenderCommand, PngEqualsTheHeadlessSnapshotOfTheSameDump) {
    TempDir dir;
    std::string dump = known_dump();
    write_file(dir.file("known.atr"), dump);
    ChildResult h =
        run_glyphex_script(dir, headless_dump_script("known.atr", dump.size(), "h.png"));
    ASSERT_EQ(h.status, 0) << h.err;
    ChildResult r = render(dir, with({"known.atr", "-o", "r.png"}, AS_SHOWN));
    ASSERT_EQ(r.status, 0) << r.err;
    RgbImage headless = read_png_file(dir.file("h.png")),
             rendered = read_png_file(dir.file("r.png"));
    ASSERT_EQ(rendered.width, 320u);
    ASSERT_EQ(rendered.height, 200u);
    EXPECT_TRUE(rendered == headless);
}

TEST(RenderCommand, GifPlaysTheDumpAndEndsOnThePicture) {
    TempDir dir;
    std::string dump = known_dump();
    write_file(dir.file("known.atr"), dump);
    // 12 bytes a frame at 1200 baud: a tenth of a second each.
    ChildResult g =
        render(dir, {"known.atr", "-o", "r.gif", "--frame-bytes", "12", "--baud", "1200"});
    ASSERT_EQ(g.status, 0) << g.err;
    ChildResult p = render(dir, {"known.atr", "-o", "r.png"});
    ASSERT_EQ(p.status, 0) << p.err;
    GifFrames gif = read_gif_file(dir.file("r.gif"));
    ASSERT_TRUE(gif.error.empty()) << gif.error;
    ASSERT_GE(gif.frames.size(), 2u);
    RgbImage png = read_png_file(dir.file("r.png"));
    EXPECT_TRUE(gif.frames.back() == png);
    EXPECT_FALSE(gif.frames.front() == png); // it is a playback, not the end alone
    EXPECT_FALSE(gif.loops);                 // played once: the last frame stays
    // Every frame but the last lasts whole tenths (equal frames are joined), and together they
    // take the dump's time at 1200 baud, to a frame.
    int total = 0;
    for (std::size_t i = 0; i + 1 < gif.delays_cs.size(); ++i) {
        EXPECT_EQ(gif.delays_cs[i] % 10, 0) << "frame " << i;
        total += gif.delays_cs[i];
    }
    int dump_cs = int(dump.size() * 10 * 100 / 1200);
    EXPECT_LE(total, dump_cs);
    EXPECT_GE(total, dump_cs - 10);
}

TEST(RenderCommand, EveryFrameOfAGifIsTheScreenAtItsByte) {
    // Each frame of 12 bytes (a tenth of a second at 1200 baud) against the picture of the
    // screen after its bytes: the Atari screen in both palettes, a shape that scales and one
    // that does not, and the VT100 screen in colour (many colours to a line).
    std::string vt100;
    for (int i = 0; i < 24; ++i)
        vt100 += "\x1b[3" + std::to_string(i % 8) + ";4" + std::to_string((i / 8) % 8) + "m" +
                 (i % 3 ? "\x1b[1m" : "") + "colour " + std::to_string(i) + "\x1b[0m\r\n";
    struct Case {
        std::string dump;
        std::vector<std::string> options;
    } cases[] = {
        {known_dump(), {}},
        {known_dump(),
         {"--palette", "atari", "--status", "--cursor", "--scale", "1", "--no-aspect"}},
        {vt100, {"--ascii", "--status", "--scale", "1", "--no-aspect"}},
        {vt100, {"--ascii"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.options.empty() ? "" : c.options[0]);
        TempDir dir;
        write_file(dir.file("in.dat"), c.dump);
        ChildResult g =
            render(dir, with({"in.dat", "-o", "r.gif", "--frame-bytes", "12", "--baud", "1200"},
                             c.options));
        ASSERT_EQ(g.status, 0) << g.err;
        GifFrames gif = read_gif_file(dir.file("r.gif"));
        ASSERT_TRUE(gif.error.empty()) << gif.error;
        ASSERT_GE(gif.frames.size(), 4u);
        // A frame stands for the screen at the first of the tenths it lasts (equal frames are
        // joined); the last is the end's, which the other test checks.
        int tenths = 0;
        for (std::size_t i = 0; i + 1 < gif.frames.size(); ++i) {
            const std::string at = std::to_string((tenths + 1) * 12);
            ChildResult p = render(dir, with({"in.dat", "-o", "at.png", "--at", at}, c.options));
            ASSERT_EQ(p.status, 0) << p.err;
            EXPECT_TRUE(gif.frames[i] == read_png_file(dir.file("at.png"))) << "byte " << at;
            tenths += gif.delays_cs[i] / 10;
        }
    }
}

TEST(RenderCommand, TextOfEveryAtasciiCodeIsTheUnicodeMap) {
    TempDir dir;
    // Codes 0..127 in rows 0..3 and the same codes inverse in rows 4..7, straight from a screen
    // record, so that the control codes are cells too.
    std::vector<std::string> rows(8);
    for (int c = 0; c < 256; ++c) {
        int i = c & 0x7F, row = i / 40 + (c & 0x80 ? 4 : 0);
        rows[std::size_t(row)] += char(c);
    }
    write_file(dir.file("all.dat"), screen_record(rows));
    ChildResult r = render(dir, {"all.dat", "--screen", "1", "--glyphs", "exact", "-o", "all.txt"});
    ASSERT_EQ(r.status, 0) << r.err;
    std::vector<std::string> map = atascii_unicode_map();
    // The inverse codes: the characters of their inverse shapes where the data file has them,
    // else the normal forms, which a closing line counts.
    std::vector<std::string> inverse = map;
    int shapes = 0;
    std::ifstream tsv(std::string(GLYPHEX_SOURCE_DIR) + "/fonts/atascii-inverse-unicode.tsv");
    for (std::string line; std::getline(tsv, line);) {
        if (line.empty() || line[0] == '#') continue;
        std::istringstream fields(line);
        std::string code, u;
        fields >> code >> u;
        std::string& shape = inverse[std::stoul(code, nullptr, 16) & 0x7F];
        shape.clear();
        append_utf8(char32_t(std::stoul(u.substr(2), nullptr, 16)), shape);
        ++shapes;
    }
    ASSERT_GT(shapes, 0);
    std::string expected;
    for (int half = 0; half < 2; ++half)
        for (int row = 0; row < 4; ++row) {
            std::string line;
            for (int c = row * 40; c < row * 40 + 40 && c < 128; ++c)
                line += (half ? inverse : map)[std::size_t(c)];
            expected += line + "\n";
        }
    expected += std::string(16, '\n'); // rows 8..23 are blank
    expected += "(" + std::to_string(128 - shapes) +
                " inverse characters are shown in the normal form: Unicode has no character of "
                "their inverse shape)\n";
    EXPECT_EQ(read_file(dir.file("all.txt")), expected);
}

TEST(RenderCommand, AnsiAndHtmlShowInverseAndColours) {
    TempDir dir;
    write_file(dir.file("s.dat"), screen_record({"A\xC1<&"}));
    ASSERT_EQ(render(dir, {"s.dat", "--screen", "1", "-o", "s.ans"}).status, 0);
    ASSERT_EQ(render(dir, {"s.dat", "--screen", "1", "-o", "s.html"}).status, 0);
    std::string ansi = read_file(dir.file("s.ans"));
    // White on black, then the inverse A as SGR 7 over the same colours.
    EXPECT_EQ(ansi.substr(0, 24), "\x1b[0;97;40mA\x1b[0;97;40;7mA");
    std::string html = read_file(dir.file("s.html"));
    EXPECT_EQ(html.rfind("<!DOCTYPE html>", 0), 0u);
    EXPECT_NE(html.find("<meta charset=\"utf-8\">"), std::string::npos);
    EXPECT_NE(html.find("inv\">A</span>"), std::string::npos) << html;
    EXPECT_NE(html.find("&lt;&amp;"), std::string::npos);
    EXPECT_NE(html.find("{color:#FFFFFF}"), std::string::npos);
    EXPECT_NE(html.find("{background-color:#000000}"), std::string::npos);
}

TEST(RenderCommand, AsciiPlaysOnTheVt100Screen) {
    TempDir dir;
    write_file(dir.file("vt.txt"), "Hello\r\n\x1b[7mthere\x1b[0m \xC9\r\n");
    ChildResult r = render(dir, {"--ascii", "vt.txt", "-o", "vt.txt.out.txt"});
    ASSERT_EQ(r.status, 0) << r.err;
    std::string text = read_file(dir.file("vt.txt.out.txt"));
    EXPECT_EQ(text.substr(0, 20), "Hello\nthere I\n\n\n\n\n\n\n"); // bit 7 is dropped on the VT100
    ASSERT_EQ(render(dir, {"--ascii", "vt.txt", "-o", "vt.png"}).status, 0);
    EXPECT_EQ(read_png_file(dir.file("vt.png")).width, 640u);
}

TEST(RenderCommand, EveryScreenOfAFileIsNumbered) {
    TempDir dir;
    write_file(dir.file("s.dat"),
               screen_record({"one"}) + screen_record({"two"}) + screen_record({"three"}));
    ChildResult r = render(dir, {"s.dat", "--screen", "all", "-o", "out.txt"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(read_file(dir.file("out-1.txt")).substr(0, 4), "one\n");
    EXPECT_EQ(read_file(dir.file("out-2.txt")).substr(0, 4), "two\n");
    EXPECT_EQ(read_file(dir.file("out-3.txt")).substr(0, 6), "three\n");
    ASSERT_EQ(render(dir, {"s.dat", "--screen", "2", "-o", "two.txt"}).status, 0);
    EXPECT_EQ(read_file(dir.file("two.txt")), read_file(dir.file("out-2.txt")));
}

// Whether `img` is `base` (of a whole part of its width) drawn line by line in order: each
// pixel scale times across, and each of base's first `lines` lines, from the first to the last,
// a run of least..most lines (lines alike are told apart by the runs they can make).
::testing::AssertionResult drawn_from(const RgbImage& img, const RgbImage& base, unsigned lines,
                                      unsigned least, unsigned most) {
    unsigned scale = base.width ? img.width / base.width : 0;
    if (scale == 0 || img.width != base.width * scale || img.height == 0 || lines > base.height)
        return ::testing::AssertionFailure()
               << img.width << "x" << img.height << " of " << base.width << "x" << base.height;
    auto same = [&](unsigned y, unsigned sy) {
        for (unsigned x = 0; x < img.width; ++x)
            if (img.at(x, y) != base.at(x / scale, sy)) return false;
        return true;
    };
    // The (source line, run so far) pairs that the lines up to y can have been drawn as.
    std::set<std::pair<unsigned, unsigned>> can;
    if (same(0, 0)) can.insert({0, 1});
    for (unsigned y = 1; y < img.height && !can.empty(); ++y) {
        std::set<std::pair<unsigned, unsigned>> next;
        for (auto [sy, run] : can) {
            if (run < most && same(y, sy)) next.insert({sy, run + 1});
            if (run >= least && sy + 1 < lines && same(y, sy + 1)) next.insert({sy + 1, 1});
        }
        can = std::move(next);
    }
    for (auto [sy, run] : can)
        if (sy + 1 == lines && run >= least) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "not drawn from the first " << lines
                                         << " lines in runs of " << least << " to " << most;
}

TEST(RenderCommand, PictureShapes) {
    TempDir dir;
    write_file(dir.file("k.atr"), known_dump());
    write_file(dir.file("vt.txt"), "VT100 \x1b[7mscreen\x1b[0m\r\n");
    // The screens as they are, one with the cursor and one without.
    for (const char* input : {"k.atr", "vt.txt"}) {
        std::vector<std::string> ascii;
        if (std::string(input) == "vt.txt") ascii = {"--ascii"};
        ASSERT_EQ(render(dir, with(with({input, "-o", std::string(input) + ".cursor.png"}, ascii),
                                   AS_SHOWN))
                      .status,
                  0);
        ASSERT_EQ(render(dir, with(with({input, "-o", std::string(input) + ".plain.png"}, ascii),
                                   {"--status", "--scale", "1", "--no-aspect"}))
                      .status,
                  0);
    }
    EXPECT_FALSE(read_png_file(dir.file("k.atr.cursor.png")) ==
                 read_png_file(dir.file("k.atr.plain.png")));
    EXPECT_FALSE(read_png_file(dir.file("vt.txt.cursor.png")) ==
                 read_png_file(dir.file("vt.txt.plain.png")));
    struct Case {
        std::vector<std::string> options; // after IN -o shaped.png
        unsigned width, height;
        const char* base;     // the picture it is drawn from
        unsigned lines;       // of the base drawn (the status line's 8 left out, or not)
        unsigned least, most; // times each of them is drawn
    } cases[] = {
        // The default: the art alone, 640 wide, the whole screen's 4:3 shape less its status
        // line (200 lines as 480, 192 as 461).
        {{}, 640, 461, "k.atr.plain.png", 192, 2, 3},
        {{"--ascii"}, 640, 461, "vt.txt.plain.png", 192, 2, 3},
        {{"--status"}, 640, 480, "k.atr.plain.png", 200, 2, 3},
        {{"--ascii", "--status"}, 640, 480, "vt.txt.plain.png", 200, 2, 3},
        {{"--cursor"}, 640, 461, "k.atr.cursor.png", 192, 2, 3},
        {{"--ascii", "--cursor", "--scale", "2"}, 1280, 922, "vt.txt.cursor.png", 192, 4, 5},
        // The old defaults and their options, --no-status and --aspect among them.
        {AS_SHOWN, 320, 200, "k.atr.cursor.png", 200, 1, 1},
        {{"--no-status", "--scale", "1", "--no-aspect"}, 320, 192, "k.atr.plain.png", 192, 1, 1},
        {{"--status", "--scale", "2", "--no-aspect"}, 640, 400, "k.atr.plain.png", 200, 2, 2},
        {{"--status", "--scale", "1", "--aspect"}, 320, 240, "k.atr.plain.png", 200, 1, 2},
        {{"--scale", "3", "--aspect", "--no-status"}, 960, 691, "k.atr.plain.png", 192, 3, 4},
        {{"--ascii", "--status", "--no-aspect"}, 640, 200, "vt.txt.plain.png", 200, 1, 1},
    };
    for (const Case& c : cases) {
        bool ascii = std::find(c.options.begin(), c.options.end(), "--ascii") != c.options.end();
        std::vector<std::string> args = {ascii ? "vt.txt" : "k.atr", "-o", "shaped.png"};
        ChildResult r = render(dir, with(args, c.options));
        ASSERT_EQ(r.status, 0) << r.err;
        RgbImage img = read_png_file(dir.file("shaped.png"));
        std::string what = ::testing::PrintToString(c.options);
        EXPECT_EQ(img.width, c.width) << what;
        EXPECT_EQ(img.height, c.height) << what;
        EXPECT_TRUE(drawn_from(img, read_png_file(dir.file(c.base)), c.lines, c.least, c.most))
            << what;
    }
}

TEST(RenderCommand, AtariPaletteShowsLightOnBlue) {
    TempDir dir;
    write_file(dir.file("k.atr"), known_dump());
    ASSERT_EQ(render(dir, {"k.atr", "-o", "cga.png"}).status, 0);
    ASSERT_EQ(render(dir, {"k.atr", "-o", "atari.png", "--palette", "atari"}).status, 0);
    RgbImage cga = read_png_file(dir.file("cga.png")), atari = read_png_file(dir.file("atari.png"));
    uint32_t background = atari.at(300, 100), ink = 0;
    for (unsigned x = 0; x < 8 && !ink; ++x)
        for (unsigned y = 0; y < 8; ++y)
            if (atari.at(x, y) != background) ink = atari.at(x, y); // the R of READY
    auto blue = [](uint32_t c) {
        return int(c & 0xFF) - int(std::max((c >> 16) & 0xFF, (c >> 8) & 0xFF));
    };
    EXPECT_GT(blue(background), 40);          // blue
    EXPECT_GT(ink & 0xFF, background & 0xFF); // lighter than it
    EXPECT_GT((ink >> 8) & 0xFF, (background >> 8) & 0xFF);
    EXPECT_EQ(cga.at(300, 100), 0x000000u); // the CGA picture stays the default
}

TEST(RenderCommand, BadCommandLinesAreRefused) {
    TempDir dir;
    write_file(dir.file("k.atr"), "hi");
    write_file(dir.file("s.dat"), screen_record({"x"}));
    struct Case {
        std::vector<std::string> args;
        const char* message;
    } cases[] = {
        {{"k.atr", "-o", "out.bmp"}, ".png, .gif, .txt, .ans or .html"},
        {{}, "no input file"},
        {{"k.atr", "s.dat", "-o", "o.png"}, "several inputs"},
        {{"k.atr", "-o", "o.gif", "--format", "png"}, "another format than --format png"},
        {{"k.atr", "--format", "bmp"}, "--format takes png, gif, txt, ans or html"},
        {{"k.atr", "-o", "nowhere/"}, "no such folder"},
        {{"k.atr", "-o", "o.png", "--at", "0"}, "--at takes"},
        {{"s.dat", "--screen", "1", "--at", "3", "-o", "o.png"}, "--at counts the bytes"},
        {{"missing.atr", "-o", "o.png"}, "missing.atr"},
        {{"k.atr", "-o", "o.png", "--scale", "0"}, "--scale"},
        {{"k.atr", "-o", "o.png", "--translation", "3"}, "--translation"},
        {{"s.dat", "--screen", "2", "-o", "o.png"}, "holds 1 screen, not 2"},
        {{"k.atr", "--screen", "1", "-o", "o.png"}, "not a screen file"},
        {{std::string(100, 'n'), "-o", "o.png"}, "at most 99"},
    };
    for (const Case& c : cases) {
        ChildResult r = render(dir, c.args);
        EXPECT_EQ(r.status, 2) << c.message;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
        EXPECT_FALSE(std::ifstream(dir.file("o.png")).good()) << c.message;
        EXPECT_FALSE(std::ifstream(dir.file("k.atr.png")).good()) << c.message;
    }
}

TEST(RenderCommand, AnOutputThatCannotBeWrittenFails) {
    TempDir dir;
    write_file(dir.file("k.atr"), "hi");
    for (const char* out : {"no/such/folder/o.png", "no/such/folder/o.gif", "no/such/o.txt"}) {
        ChildResult r = render(dir, {"k.atr", "-o", out});
        EXPECT_EQ(r.status, 1) << out;
        EXPECT_NE(r.err.find(out), std::string::npos) << r.err;
    }
}
} // namespace

namespace {
// A file that never ends (a device, a FIFO whose writer goes on) stops after 16 MiB played,
// with status 2 and no output: a render always ends, and the animation begun is removed.
TEST(RenderCommand, AnEndlessInputIsRefusedAfterSixteenMiB) {
    TempDir dir;
    ChildResult r = run_program({"/usr/bin/timeout", "-s", "KILL", "600", GLYPHEX_BINARY, "render",
                                 "--ascii", "--frame-bytes", "1000000", "/dev/zero", "-o", "o.gif"},
                                "", dir.path);
    EXPECT_EQ(r.status, 2) << r.err;
    EXPECT_NE(r.err.find("/dev/zero: longer than 16 MiB"), std::string::npos) << r.err;
    EXPECT_FALSE(std::ifstream(dir.file("o.gif")).good());
}
} // namespace
