// `glyphex render` over folders: every file of a folder (and, with -r, its sub-folders) into
// -o DIR/ under its path there, several at once, each the same as a render of it alone; a
// second run renders none of them, a file made newer is rendered again, and a file that
// fails is named while the rest go on.
#include "support/test_pc.h"
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>

namespace {
namespace fs = std::filesystem;

ChildResult render(const TempDir& dir, std::vector<std::string> args) {
    args.insert(args.begin(), {GLYPHEX_BINARY, "render"});
    return run_program(args, "", dir.path);
}

std::string read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// The relative path of every file under root, in order.
std::vector<std::string> files_under(const std::string& root) {
    std::vector<std::string> out;
    for (const auto& e : fs::recursive_directory_iterator(root))
        if (e.is_regular_file()) out.push_back(fs::relative(e.path(), root).string());
    std::sort(out.begin(), out.end());
    return out;
}

constexpr int PIECES = 200;

// 200 small pieces, a tenth of them in a sub-folder.
std::vector<std::string> make_collection(const TempDir& dir) {
    fs::create_directories(dir.file("art/sub"));
    std::vector<std::string> names;
    for (int i = 0; i < PIECES; ++i) {
        std::string name =
            (i % 10 == 0 ? "sub/" : "") + std::string("p") + std::to_string(i) + ".atr";
        write_file(dir.file("art/" + name), "\x7D"
                                            "PIECE " +
                                                std::to_string(i) + "\x9B\x11\x12" +
                                                std::string(std::size_t(i % 7), '\x12') + "\x05");
        names.push_back(name);
    }
    std::sort(names.begin(), names.end());
    return names;
}

TEST(RenderBatch, AFolderOfPiecesEqualsTheirSingleRenders) {
    TempDir dir;
    std::vector<std::string> names = make_collection(dir);
    fs::create_directory(dir.file("out"));
    ChildResult r = render(dir, {"-r", "-j", "4", "art", "--format", "txt", "-o", "out/"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.err.find("glyphex render: 200 of 200 inputs written, 0 failed, in "),
              std::string::npos)
        << r.err;
    std::vector<std::string> want;
    for (const std::string& n : names) want.push_back(n + ".txt");
    ASSERT_EQ(files_under(dir.file("out")), want);
    for (const std::string& n : names) {
        ChildResult one = render(dir, {"art/" + n, "--format", "txt", "-o", "alone.txt"});
        ASSERT_EQ(one.status, 0) << one.err;
        ASSERT_EQ(read_file(dir.file("out/" + n + ".txt")), read_file(dir.file("alone.txt"))) << n;
    }
    // Without -r the sub-folder's pieces stay out.
    fs::create_directory(dir.file("top"));
    r = render(dir, {"art", "--format", "txt", "-o", "top/"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(files_under(dir.file("top")).size(), std::size_t(PIECES - PIECES / 10));
}

TEST(RenderBatch, ASecondRunRendersOnlyWhatChanged) {
    TempDir dir;
    make_collection(dir);
    fs::create_directory(dir.file("out"));
    std::vector<std::string> args = {"-r", "art", "-o", "out/"};
    ChildResult first = render(dir, args);
    ASSERT_EQ(first.status, 0) << first.err;
    ChildResult second = render(dir, args);
    ASSERT_EQ(second.status, 0) << second.err;
    EXPECT_NE(second.err.find("0 of 200 inputs written, 200 up to date, 0 failed"),
              std::string::npos)
        << second.err;
    // A piece changed after its output was made is rendered again, and only it.
    auto out_time = fs::last_write_time(dir.file("out/p3.atr.png"));
    write_file(dir.file("art/p3.atr"), "\x7D"
                                       "CHANGED");
    fs::last_write_time(dir.file("art/p3.atr"), out_time + std::chrono::seconds(1));
    ChildResult third = render(dir, args);
    ASSERT_EQ(third.status, 0) << third.err;
    EXPECT_NE(third.err.find("1 of 200 inputs written, 199 up to date, 0 failed"),
              std::string::npos)
        << third.err;
    ChildResult forced = render(dir, {"-r", "art", "-o", "out/", "--force"});
    EXPECT_NE(forced.err.find("200 of 200 inputs written, 0 failed"), std::string::npos)
        << forced.err;
}

TEST(RenderBatch, ABrokenFileIsNamedAndTheRestGoOn) {
    TempDir dir;
    fs::create_directories(dir.file("art"));
    for (const char* n : {"a.atr", "b.atr", "c.atr"})
        write_file(dir.file(std::string("art/") + n), "\x7DOK");
    // A name longer than the program's dump name holds: it cannot be played.
    std::string broken = "art/" + std::string(120, 'x') + ".atr";
    write_file(dir.file(broken), "\x7DLONG");
    fs::create_directory(dir.file("out"));
    for (const char* jobs : {"1", "3"}) {
        SCOPED_TRACE(jobs);
        fs::remove_all(dir.file("out"));
        fs::create_directory(dir.file("out"));
        ChildResult r = render(dir, {"-j", jobs, "art", "-o", "out/"});
        EXPECT_EQ(r.status, 2) << r.err;
        EXPECT_NE(r.err.find(broken), std::string::npos) << r.err;
        EXPECT_NE(r.err.find("3 of 4 inputs written, 1 failed"), std::string::npos) << r.err;
        EXPECT_EQ(files_under(dir.file("out")),
                  (std::vector<std::string>{"a.atr.png", "b.atr.png", "c.atr.png"}));
    }
    // A folder needs a folder to write into.
    ChildResult r = render(dir, {"art"});
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find("art is a folder"), std::string::npos) << r.err;
}

// The README's way to spread a collection across machines, with this machine alone (`:`) as
// GNU parallel's one login: the pictures are those of one batch.
TEST(RenderBatch, GnuParallelSpreadsTheSameCommand) {
    if (!fs::exists("/usr/bin/parallel")) GTEST_SKIP() << "GNU parallel is not installed";
    TempDir dir;
    std::vector<std::string> names = make_collection(dir);
    fs::create_directory(dir.file("batch"));
    ASSERT_EQ(render(dir, {"-r", "art", "-o", "batch/"}).status, 0);
    std::string list;
    for (const std::string& n : names) list += "art/" + n + "\n";
    std::string command = std::string("mkdir -p pictures/{//} && ") + GLYPHEX_BINARY +
                          " render -j 1 {} -o pictures/{}.png";
    ChildResult p =
        run_program({"/usr/bin/parallel", "--will-cite", "--sshlogin", ":", "--transferfile", "{}",
                     "--return", "pictures/{}.png", "--cleanup", command},
                    list, dir.path);
    ASSERT_EQ(p.status, 0) << p.err;
    for (const std::string& n : names)
        ASSERT_EQ(read_file(dir.file("pictures/art/" + n + ".png")),
                  read_file(dir.file("batch/" + n + ".png")))
            << n;
}
} // namespace
