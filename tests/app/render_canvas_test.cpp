// `glyphex render --canvas` on real files: every row that scrolled off the top is in the tall
// picture as the screen showed it at the moment it left, then the final screen's rows down to
// the last one drawn; the text formats are as tall; the history's bound loses the top with a
// note; what is not one picture of a played file is refused.
#include "frontends/render/canvas.h"
#include "support/host.h"
#include "support/image_files.h"
#include "support/test_pc.h"
#include <cstdio>
#include <filesystem>
#include <gtest/gtest.h>

namespace {
ChildResult render(const TempDir& dir, std::vector<std::string> args) {
    args.insert(args.begin(), {GLYPHEX_BINARY, "render", "--force"});
    return run_program(args, "", dir.path);
}

std::string label(int i) {
    char text[16];
    std::snprintf(text, sizeof text, "row %04d", i);
    return text;
}

// Each screen with its options and the bytes that, with the cursor at the start of row 11,
// clear row 5 and come back.
struct Screen {
    const char* name;
    std::vector<std::string> options;
    std::string clear_row_5;
};
const Screen SCREENS[] = {
    // The Atari screen: six times up, delete the line and insert a blank one, six down.
    {"Atari", {"--translation", "1"}, "\x1C\x1C\x1C\x1C\x1C\x1C\x9C\x9D\x1D\x1D\x1D\x1D\x1D\x1D"},
    {"VT100", {"--ascii"}, "\x1b[6A\x1b[2K\x1b[6B"},
};

// Rows 1..count, each ended by CR LF (the Atari screen's end of line through translation 1);
// after row 10, row 5 is cleared.
std::string numbered(const Screen& s, int count) {
    std::string out;
    for (int i = 1; i <= count; ++i) {
        out += label(i) + "\r\n";
        if (i == 10) out += s.clear_row_5;
    }
    return out;
}

std::vector<std::string> with(std::vector<std::string> args, const std::vector<std::string>& more) {
    args.insert(args.end(), more.begin(), more.end());
    return args;
}

// Lines first..first+count of a picture, as RGB bytes.
std::vector<uint8_t> lines_of(const RgbImage& image, unsigned first, unsigned count) {
    auto begin = image.rgb.begin() + std::ptrdiff_t(std::size_t(first) * image.width * 3);
    return {begin, begin + std::ptrdiff_t(std::size_t(count) * image.width * 3)};
}

TEST(RenderCanvas, EveryRowIsTheScreensRowAtTheMomentItScrolledOff) {
    const int ROWS = 60;
    for (const Screen& s : SCREENS) {
        SCOPED_TRACE(s.name);
        TempDir dir;
        std::string file = numbered(s, ROWS);
        write_file(dir.file("rows.txt"), file);
        ChildResult r =
            render(dir, with({"rows.txt", "--canvas", "--scale", "1", "--no-aspect", "-o", "c.png"},
                             s.options));
        ASSERT_EQ(r.status, 0) << r.err;
        RgbImage canvas = read_png_file(dir.file("c.png"));
        ASSERT_EQ(canvas.height, unsigned(ROWS) * 8);
        // Row k leaves the top when the line end after row k + 23 scrolls the screen: just
        // before it, the screen's 24 rows are the canvas's rows k..k+23 (row 5 among them as
        // the clear left it).
        for (int k : {1, 5, 20, ROWS - 23}) {
            SCOPED_TRACE(k);
            std::string at = std::to_string(file.find(label(k + 23)) + 8);
            ChildResult m = render(
                dir, with({"rows.txt", "--at", at, "--scale", "1", "--no-aspect", "-o", "m.png"},
                          s.options));
            ASSERT_EQ(m.status, 0) << m.err;
            RgbImage moment = read_png_file(dir.file("m.png"));
            ASSERT_EQ(moment.width, canvas.width);
            ASSERT_EQ(moment.height, 24u * 8);
            EXPECT_TRUE(lines_of(moment, 0, 24 * 8) ==
                        lines_of(canvas, unsigned(k - 1) * 8, 24 * 8));
        }
        // The text formats are as tall, the cleared row blank where it was.
        struct Format {
            const char* output;
            const char* row_end;
        } formats[] = {{"c.txt", "\n"}, {"c.ans", "\x1b[0m\n"}, {"c.html", "</span>\n"}};
        for (const Format& f : formats) {
            SCOPED_TRACE(f.output);
            ChildResult t = render(dir, with({"rows.txt", "--canvas", "-o", f.output}, s.options));
            ASSERT_EQ(t.status, 0) << t.err;
            EXPECT_EQ(count_of(read_file(dir.file(f.output)), f.row_end), std::size_t(ROWS));
        }
        std::vector<std::string> text = text_rows(read_file(dir.file("c.txt")));
        ASSERT_EQ(text.size(), std::size_t(ROWS));
        for (int i = 1; i <= ROWS; ++i) EXPECT_EQ(text[std::size_t(i - 1)], i == 5 ? "" : label(i));
    }
}

TEST(RenderCanvas, EndsAtTheLastRowTheFileDrew) {
    struct Case {
        const char* name;
        std::string file;
        std::size_t rows;
    } cases[] = {
        {"three rows and their line ends", "a\r\nb\r\nc\r\n", 3},
        {"a row drawn below blank ones", "a\r\n\r\n\r\nd", 4},
        {"the screen drawn to its last row",
         [] {
             std::string f;
             for (int i = 1; i <= 24; ++i) f += label(i) + (i < 24 ? "\r\n" : "");
             return f;
         }(),
         24},
        {"nothing drawn: the screen", "", 24},
    };
    for (const Screen& s : SCREENS)
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(s.name) + ": " + c.name);
            TempDir dir;
            write_file(dir.file("in.txt"), c.file);
            ChildResult t = render(dir, with({"in.txt", "--canvas", "-o", "c.txt"}, s.options));
            ASSERT_EQ(t.status, 0) << t.err;
            EXPECT_EQ(text_rows(read_file(dir.file("c.txt"))).size(), c.rows);
            ChildResult p = render(
                dir, with({"in.txt", "--canvas", "--scale", "1", "--no-aspect", "-o", "c.png"},
                          s.options));
            ASSERT_EQ(p.status, 0) << p.err;
            EXPECT_EQ(read_png_file(dir.file("c.png")).height, c.rows * 8);
        }
}

TEST(RenderCanvas, AFileTallerThanTheHistoryLosesItsTopAndSaysSo) {
    // The VT100 screen plays fastest; its last line end leaves a blank row below row `total`.
    const int lost = 100, total = int(CANVAS_HISTORY_ROWS) + 23 + lost;
    TempDir dir;
    std::string file;
    for (int i = 1; i <= total; ++i) file += label(i) + "\r\n";
    write_file(dir.file("tall.txt"), file);
    ChildResult r = render(dir, {"tall.txt", "--ascii", "--canvas", "-o", "c.txt"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.err.find("its first " + std::to_string(lost) + " rows are lost"), std::string::npos)
        << r.err;
    std::vector<std::string> text = text_rows(read_file(dir.file("c.txt")));
    ASSERT_EQ(text.size(), CANVAS_HISTORY_ROWS + 23);
    EXPECT_EQ(text.front(), label(lost + 1));
    EXPECT_EQ(text.back(), label(total));
}

TEST(RenderCanvas, WhatIsNotOneTallPictureOfAPlayedFileIsRefused) {
    struct Case {
        std::vector<std::string> args;
        const char* says;
    } cases[] = {
        {{"in.txt", "--canvas", "-o", "c.gif"}, "not an animation"},
        {{"in.txt", "--canvas", "--format", "gif"}, "not an animation"},
        {{"in.txt", "--canvas", "--status", "-o", "c.png"}, "status line"},
        {{"in.txt", "--canvas", "--screen", "1", "-o", "c.png"}, "--screen"},
    };
    TempDir dir;
    write_file(dir.file("in.txt"), "a\r\n");
    for (const Case& c : cases) {
        ChildResult r = render(dir, c.args);
        EXPECT_EQ(r.status, 2) << c.says;
        EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
    }
}

TEST(RenderCanvas, TheGallerysPagesHaveTheWholeCanvas) {
    TempDir dir;
    std::string file = "\x7D"; // a clear, then 100 rows: 77 of them scroll off
    for (int i = 1; i <= 100; ++i) file += label(i) + "\x9B";
    std::filesystem::create_directories(dir.file("art"));
    write_file(dir.file("art/long.atr"), file);
    ChildResult g = run_program({GLYPHEX_BINARY, "gallery", "art", "-o", "site/"}, "", dir.path);
    ASSERT_EQ(g.status, 0) << g.err;
    std::vector<std::string> text = text_rows(read_file(dir.file("site/pieces/long.atr.txt")));
    ASSERT_EQ(text.size(), 100u);
    EXPECT_EQ(text.front(), label(1));
    EXPECT_EQ(read_png_file(dir.file("site/pieces/long.atr.png")).height,
              unsigned(100 * 8 * 2 * 6 / 5));
}
} // namespace
