// `glyphex render` with the defaults a picture to share is made with, through the real binary:
// the art alone at 640 wide in the monitor's shape as IN.png, a name it chose never replacing a
// file, the screen after so many bytes, several inputs in one run, and the progress of a long
// animation on a terminal.
#include "support/image_files.h"
#include "support/test_pc.h"
#include <cerrno>
#include <fcntl.h>
#include <filesystem>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {
const std::vector<std::string> AS_SHOWN = {"--status", "--cursor", "--scale", "1", "--no-aspect"};
const std::string OLD = "what was there before";

ChildResult render(const std::string& cwd, std::vector<std::string> args) {
    args.insert(args.begin(), {GLYPHEX_BINARY, "render"});
    return run_program(args, "", cwd);
}

std::vector<std::string> with(std::vector<std::string> args, const std::vector<std::string>& more) {
    args.insert(args.end(), more.begin(), more.end());
    return args;
}

// The colour type in a PNG's header: 3 a palette, 2 RGB.
int png_color_type(const std::string& path) {
    std::string bytes = read_file(path);
    return bytes.size() > 25 ? uint8_t(bytes[25]) : -1;
}

// Three screens in turn, each cleared before the next: what is on the screen at the end is
// only the last, and every byte changes the picture.
const std::string CARTOON = "\x7D"
                            "FRAME ONE\x9BHERE\x7D"
                            "FRAME TWO\x9B\x7D"
                            "3";

// The picture of the Atari screen with the cursor off (F3 before the dump), from a headless
// run of the dump through the menu.
RgbImage headless_without_cursor(const TempDir& dir, const std::string& name, std::size_t bytes) {
    ChildResult h = run_glyphex_script(dir, "key d\nline " + name +
                                                "\nline 0\nkey a\nkey F10\nkey F3\nkey Alt-F5\n"
                                                "idle " +
                                                std::to_string(bytes + 100) +
                                                "\nsnapshot png h.png\nkey F10\nkey Alt-F10\n");
    EXPECT_EQ(h.status, 0) << h.err;
    return read_png_file(dir.file("h.png"));
}

TEST(RenderShare, WithNoOptionsInPngIsTheArtAloneAt640In43Indexed) {
    TempDir dir;
    // Text over every row down to the last one above the status line, the cursor after it.
    std::string art = "\x7D";
    for (int row = 0; row < 23; ++row) art += "ROW " + std::to_string(row) + " \xA0\xC1\x9B";
    art += "LAST ROW";
    write_file(dir.file("art.atr"), art);
    ChildResult r = render(dir.path, {"art.atr"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.err.find("wrote art.atr.png"), std::string::npos) << r.err;
    RgbImage shared = read_png_file(dir.file("art.atr.png"));
    EXPECT_EQ(shared.width, 640u);
    EXPECT_EQ(shared.height, 461u);
    EXPECT_EQ(png_color_type(dir.file("art.atr.png")), 3);
    // The defaults are the documented ones.
    ASSERT_EQ(render(dir.path, {"art.atr", "-o", "named.png", "--no-status", "--no-cursor",
                                "--scale", "2", "--aspect"})
                  .status,
              0);
    EXPECT_TRUE(read_png_file(dir.file("named.png")) == shared);
    // One pixel a pixel, it is the screen with the cursor off, less the status line's 8 lines.
    ChildResult flat =
        render(dir.path, {"art.atr", "-o", "flat.png", "--scale", "1", "--no-aspect"});
    ASSERT_EQ(flat.status, 0) << flat.err;
    RgbImage picture = read_png_file(dir.file("flat.png"));
    RgbImage screen = headless_without_cursor(dir, "art.atr", art.size());
    ASSERT_EQ(screen.height, 200u);
    ASSERT_EQ(picture.width, 320u);
    ASSERT_EQ(picture.height, 192u);
    screen.height = 192;
    screen.rgb.resize(std::size_t(320) * 192 * 3);
    EXPECT_TRUE(picture == screen);
    // The cursor and the status line are what --cursor and --status add.
    ASSERT_EQ(render(dir.path, with({"art.atr", "-o", "shown.png"}, AS_SHOWN)).status, 0);
    RgbImage shown = read_png_file(dir.file("shown.png"));
    ASSERT_EQ(shown.height, 200u);
    RgbImage top = shown;
    top.height = 192;
    top.rgb.resize(std::size_t(320) * 192 * 3);
    EXPECT_FALSE(top == picture); // the cursor after LAST ROW
}

TEST(RenderShare, AtIsTheScreenAfterThatManyBytesAsAHeadlessRunShowsIt) {
    TempDir dir;
    write_file(dir.file("cartoon.atr"), CARTOON);
    ASSERT_EQ(render(dir.path, with({"cartoon.atr", "-o", "end.png"}, AS_SHOWN)).status, 0);
    RgbImage end = read_png_file(dir.file("end.png"));
    const std::size_t second_clear = CARTOON.find('\x7D', 1);
    for (std::size_t at : {std::size_t(1), std::size_t(6), second_clear, second_clear + 1,
                           CARTOON.size() - 1, CARTOON.size()}) {
        std::string n = std::to_string(at), name = "at" + n + ".png";
        ChildResult r = render(dir.path, with({"cartoon.atr", "--at", n, "-o", name}, AS_SHOWN));
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.err, "") << at;
        // A file to view plays from the first poll of the loop; its snapshot after `idle K`
        // comes at poll K + 1, once K + 1 bytes have played.
        ChildResult h = run_glyphex_script(
            dir, "idle " + std::to_string(at - 1) + "\nsnapshot png h.png\nexit\n",
            {"cartoon.atr"});
        ASSERT_EQ(h.status, 0) << h.err;
        RgbImage still = read_png_file(dir.file(name));
        EXPECT_TRUE(still == read_png_file(dir.file("h.png"))) << "--at " << at;
        EXPECT_EQ(still == end, at == CARTOON.size()) << "--at " << at;
    }
    // A byte before the screen is cleared the first frame shows; its text says so too.
    ASSERT_EQ(render(dir.path, {"cartoon.atr", "--at", std::to_string(second_clear), "-o",
                                "one.txt", "--no-inverse-note"})
                  .status,
              0);
    EXPECT_EQ(read_file(dir.file("one.txt")).substr(0, 15), "FRAME ONE\nHERE\n");
    // An animation stops there, on the same picture.
    ASSERT_EQ(render(dir.path, with({"cartoon.atr", "--at", std::to_string(second_clear), "-o",
                                     "one.gif", "--frame-bytes", "2", "--baud", "100"},
                                    AS_SHOWN))
                  .status,
              0);
    GifFrames gif = read_gif_file(dir.file("one.gif"));
    ASSERT_TRUE(gif.error.empty()) << gif.error;
    ASSERT_GE(gif.frames.size(), 2u);
    EXPECT_TRUE(gif.frames.back() ==
                read_png_file(dir.file("at" + std::to_string(second_clear) + ".png")));
    // Past the end of the file (a byte past it, or many): its end, and a word that it came
    // first.
    for (std::size_t at : {CARTOON.size() + 1, std::size_t(1000)}) {
        std::string n = std::to_string(at);
        ChildResult past =
            render(dir.path, with({"cartoon.atr", "--at", n, "-o", "past.png"}, AS_SHOWN));
        ASSERT_EQ(past.status, 0) << past.err;
        EXPECT_NE(past.err.find("cartoon.atr ends before byte " + n + ": past.png shows its end"),
                  std::string::npos)
            << past.err;
        EXPECT_TRUE(read_png_file(dir.file("past.png")) == end);
    }
}

// A name render chose (IN with the format's extension, or IN's name in the folder of -o DIR/)
// is never written over an existing file or link without --force; a name given with -o is
// replaced whole, as ever.
TEST(RenderShare, ANameRenderChoseReplacesNothingWithoutForce) {
    struct Case {
        const char* what;
        std::vector<std::string> args;
        const char* output;
        bool link; // the output is a symbolic link to old.txt
        int status;
    } cases[] = {
        {"IN.png", {"in.atr"}, "in.atr.png", false, 1},
        {"IN.png, --force", {"in.atr", "--force"}, "in.atr.png", false, 0},
        {"IN.txt a link", {"in.atr", "--format", "txt"}, "in.atr.txt", true, 1},
        {"DIR/IN.gif", {"in.atr", "--format", "gif", "-o", "out/"}, "out/in.atr.gif", false, 1},
        {"DIR without a slash", {"in.atr", "-o", "out"}, "out/in.atr.png", false, 1},
        {"DIR/IN.gif, --force",
         {"in.atr", "--format", "gif", "-o", "out/", "--force"},
         "out/in.atr.gif",
         false,
         0},
        {"-o OUT", {"in.atr", "-o", "out/named.png"}, "out/named.png", false, 0},
        {"-o OUT and --format",
         {"in.atr", "-o", "out/named.pic", "--format", "png"},
         "out/named.pic",
         false,
         0},
    };
    for (const Case& c : cases) {
        TempDir dir;
        write_file(dir.file("in.atr"), "\x7DHELLO");
        std::filesystem::create_directory(dir.file("out"));
        write_file(dir.file("old.txt"), OLD);
        if (c.link)
            std::filesystem::create_symlink("old.txt", dir.file(c.output));
        else
            write_file(dir.file(c.output), OLD);
        ChildResult r = render(dir.path, c.args);
        EXPECT_EQ(r.status, c.status) << c.what << ": " << r.err;
        std::string now = read_file(dir.file(c.output));
        if (c.status == 0) {
            EXPECT_NE(now, OLD) << c.what;
            continue;
        }
        EXPECT_NE(r.err.find(std::string(c.output) + " is there already"), std::string::npos)
            << c.what << ": " << r.err;
        EXPECT_EQ(now, OLD) << c.what;
        EXPECT_EQ(read_file(dir.file("old.txt")), OLD) << c.what;
        EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.file("out")),
                                std::filesystem::directory_iterator()),
                  std::string(c.output).rfind("out/", 0) == 0 ? 1 : 0)
            << c.what << ": nothing new in the folder";
    }
    // A text format's name is never the input's own: IN with .txt added.
    TempDir dir;
    write_file(dir.file("art.txt"), "\x7DTEXT");
    ChildResult r = render(dir.path, {"art.txt", "--format", "txt", "--no-inverse-note"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(read_file(dir.file("art.txt")), "\x7DTEXT");
    EXPECT_EQ(read_file(dir.file("art.txt.txt")).substr(0, 5), "TEXT\n");
}

TEST(RenderShare, SeveralInputsAreRenderedEachAndCounted) {
    TempDir dir;
    std::filesystem::create_directories(dir.file("art/sub"));
    std::filesystem::create_directory(dir.file("out"));
    write_file(dir.file("art/a.atr"), "\x7D"
                                      "AAA");
    write_file(dir.file("art/sub/b.atr"), "\x7D"
                                          "BBB");
    write_file(dir.file("art/c.atr"), "\x7D"
                                      "CCC");
    write_file(dir.file("out/c.atr.png"), OLD); // taken: c fails, the others go on
    ChildResult r = render(dir.path, {"art/a.atr", "art/missing.atr", "art/sub/b.atr", "art/c.atr",
                                      "--format", "png", "-o", "out/"});
    EXPECT_EQ(r.status, 2) << r.err; // the worst: an input that cannot be read
    EXPECT_NE(r.err.find("art/missing.atr"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("out/c.atr.png is there already"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("glyphex render: 2 of 4 inputs written, 2 failed, in "), std::string::npos)
        << r.err;
    EXPECT_EQ(read_file(dir.file("out/c.atr.png")), OLD);
    // Each is what a render of it alone writes.
    for (const char* one : {"art/a.atr", "art/sub/b.atr"}) {
        std::string name = std::filesystem::path(one).filename().string() + ".png";
        ASSERT_EQ(render(dir.path, {one, "-o", "alone.png"}).status, 0);
        EXPECT_TRUE(read_png_file(dir.file("out/" + name)) == read_png_file(dir.file("alone.png")))
            << one;
    }
    // Without -o each goes beside its input; all written, status 0.
    r = render(dir.path, {"art/a.atr", "art/sub/b.atr", "--format", "txt", "--no-inverse-note"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.err.find("glyphex render: 2 of 2 inputs written, 0 failed, in "), std::string::npos)
        << r.err;
    EXPECT_EQ(read_file(dir.file("art/a.atr.txt")).substr(0, 4), "AAA\n");
    EXPECT_EQ(read_file(dir.file("art/sub/b.atr.txt")).substr(0, 4), "BBB\n");
}

// What `glyphex render args` in dir writes to standard error when that is a terminal: the
// bytes the terminal got (a pseudo-terminal's, its line discipline as it is), read until the
// process has ended; status is its exit status.
std::string render_on_a_terminal(const TempDir& dir, const std::vector<std::string>& args,
                                 int& status) {
    status = -1;
    int master = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0) return "no terminal";
    std::string name = ptsname(master);
    pid_t pid = fork();
    if (pid == 0) {
        setsid();
        int slave = open(name.c_str(), O_RDWR);
        int null = open("/dev/null", O_RDWR);
        if (slave < 0 || null < 0 || chdir(dir.path.c_str()) != 0) _exit(126);
        dup2(null, 0);
        dup2(null, 1);
        dup2(slave, 2);
        std::vector<char*> argv = {const_cast<char*>(GLYPHEX_BINARY), const_cast<char*>("render")};
        for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        execv(GLYPHEX_BINARY, argv.data());
        _exit(127);
    }
    std::string seen;
    char buffer[4096];
    for (;;) {
        ssize_t n = read(master, buffer, sizeof buffer);
        if (n > 0)
            seen.append(buffer, std::size_t(n));
        else if (n < 0 && errno == EINTR)
            continue;
        else
            break; // EIO: the process and its terminal are gone
    }
    close(master);
    int ws = 0;
    while (waitpid(pid, &ws, 0) < 0 && errno == EINTR) {
    }
    status = WIFEXITED(ws) ? WEXITSTATUS(ws) : 128 + WTERMSIG(ws);
    return seen;
}

// Lines that scroll the Atari screen: every frame of an animation differs from the one before.
std::string scrolling_text(std::size_t bytes) {
    std::string s;
    for (std::size_t i = 0; s.size() < bytes; ++i) s += std::string(5 + i * 7 % 31, 'A') + '\x9B';
    s.resize(bytes);
    return s;
}

TEST(RenderShare, ALongAnimationShowsItsProgressOnATerminalAndClearsIt) {
    TempDir dir;
    // 1,000 frames of 40 bytes: the progress line after every 256 of them, three times.
    write_file(dir.file("long.atr"), scrolling_text(40000));
    write_file(dir.file("short.atr"), scrolling_text(4000));
    int status = -1;
    std::string seen = render_on_a_terminal(
        dir, {"long.atr", "--format", "gif", "--scale", "1", "--no-aspect"}, status);
    EXPECT_EQ(status, 0) << seen;
    for (const char* step :
         {"10240 of 40000 bytes (25%), 256 frames", "20480 of 40000 bytes (51%), 512 frames",
          "30720 of 40000 bytes (76%), 768 frames"})
        EXPECT_NE(seen.find(std::string("\rglyphex render: long.atr.gif: ") + step),
                  std::string::npos)
            << step << " in " << seen;
    // Cleared before the closing line: blanks over the line's width, back to its start.
    std::size_t cleared = seen.find(std::string(40, ' ') + "\r");
    EXPECT_NE(cleared, std::string::npos) << seen;
    EXPECT_LT(cleared, seen.find("glyphex render: wrote long.atr.gif")) << seen;
    ASSERT_TRUE(read_gif_file(dir.file("long.atr.gif")).error.empty());
    // A short animation shows none, and neither does a long one whose standard error is a file.
    seen = render_on_a_terminal(dir, {"short.atr", "--format", "gif"}, status);
    EXPECT_EQ(status, 0) << seen;
    EXPECT_EQ(seen.find("frames"), std::string::npos) << seen;
    ChildResult piped = render(dir.path, {"long.atr", "-o", "piped.gif"});
    EXPECT_EQ(piped.status, 0) << piped.err;
    EXPECT_EQ(piped.err, "");
}
} // namespace
