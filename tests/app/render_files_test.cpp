// What `glyphex render` does to the files around it, through the real binary: it never writes
// over its input, an output is replaced whole or not at all (a full disk, an animation over
// its bounds, a signal), and the 16 MiB bound of the input is exact and comes before playing.
#include "support/test_pc.h"
#include <algorithm>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {
const std::string OLD(1000, 'o'); // what an output file held before the render

ChildResult render(const TempDir& dir, std::vector<std::string> args) {
    args.insert(args.begin(), {GLYPHEX_BINARY, "render"});
    return run_program(args, "", dir.path);
}

// The names in dir, sorted.
std::vector<std::string> listing(const TempDir& dir) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(dir.path))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

mode_t mode_of(const std::string& path) {
    struct stat st {};
    stat(path.c_str(), &st);
    return st.st_mode & 07777;
}

// Lines of text that scroll the Atari screen, `bytes` long: every frame of an animation
// differs from the one before.
std::string scrolling_text(std::size_t bytes) {
    std::string s;
    for (std::size_t i = 0; s.size() < bytes; ++i) {
        s += std::string(5 + i * 7 % 31, char('A' + i % 26));
        s += '\x9B';
    }
    s.resize(bytes);
    return s;
}

// The real binary started on `render args` in dir, standard error to err.txt, no file of it
// growing beyond limit bytes.
pid_t start_render(const TempDir& dir, const std::vector<std::string>& args,
                   rlim_t limit = RLIM_INFINITY) {
    pid_t pid = fork();
    if (pid == 0) {
        if (chdir(dir.path.c_str()) != 0) _exit(126);
        int null = open("/dev/null", O_RDWR);
        int err = open("err.txt", O_WRONLY | O_CREAT | O_TRUNC, 0600);
        dup2(null, 0);
        dup2(null, 1);
        dup2(err, 2);
        struct rlimit rl {
            limit, limit
        };
        setrlimit(RLIMIT_FSIZE, &rl);
        for (int sig : {SIGINT, SIGTERM, SIGHUP, SIGPIPE}) signal(sig, SIG_DFL);
        std::vector<char*> argv = {const_cast<char*>(GLYPHEX_BINARY), const_cast<char*>("render")};
        for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        execv(GLYPHEX_BINARY, argv.data());
        _exit(127);
    }
    return pid;
}

int wait_status(pid_t pid) {
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    return status;
}

TEST(RenderFiles, AnOutputThatIsTheInputIsRefused) {
    struct Case {
        const char* what;
        std::vector<std::string> args;
        const char* out; // the name that is the input
    } cases[] = {
        {"the same name", {"in.txt", "-o", "in.txt"}, "in.txt"},
        {"a hard link", {"in.txt", "-o", "hard.txt"}, "hard.txt"},
        {"a symbolic link", {"in.txt", "-o", "soft.txt"}, "soft.txt"},
        {"a numbered screen", {"s-1.txt", "--screen", "all", "-o", "s.txt"}, "s-1.txt"},
    };
    for (const Case& c : cases) {
        TempDir dir;
        write_file(dir.file("in.txt"), "hello");
        write_file(dir.file("s-1.txt"), screen_record({"a screen"}));
        ASSERT_EQ(link(dir.file("in.txt").c_str(), dir.file("hard.txt").c_str()), 0);
        ASSERT_EQ(symlink("in.txt", dir.file("soft.txt").c_str()), 0);
        std::vector<std::string> before = listing(dir);
        ChildResult r = render(dir, c.args);
        EXPECT_EQ(r.status, 2) << c.what;
        EXPECT_NE(r.err.find(std::string(c.out) + " is the input file"), std::string::npos)
            << c.what << ": " << r.err;
        EXPECT_EQ(read_file(dir.file("in.txt")), "hello") << c.what;
        EXPECT_EQ(read_file(dir.file("s-1.txt")), screen_record({"a screen"})) << c.what;
        EXPECT_EQ(listing(dir), before) << c.what;
    }
}

// The disk fills up while the output is written (a file size limit on the process: writes
// past it fail as on a full disk). The old file stays whole, and no new file is left.
TEST(RenderFiles, AFullDiskLeavesTheOldOutputWhole) {
    for (const char* out : {"o.png", "o.gif", "o.txt", "o.html"}) {
        TempDir dir;
        write_file(dir.file("in.atr"), scrolling_text(2000));
        write_file(dir.file(out), OLD);
        int status = wait_status(start_render(dir, {"in.atr", "-o", out}, 300));
        ASSERT_TRUE(WIFEXITED(status)) << out << " ended by signal " << WTERMSIG(status);
        EXPECT_EQ(WEXITSTATUS(status), 1) << out;
        EXPECT_EQ(read_file(dir.file(out)), OLD) << out;
        EXPECT_EQ(listing(dir), (std::vector<std::string>{"err.txt", "in.atr", out})) << out;
        std::string err = read_file(dir.file("err.txt"));
        EXPECT_NE(err.find(std::string(out) + ": File too large"), std::string::npos) << err;
    }
}

// A render ended by a signal while it writes its animation: the old file stays as it was, the
// new one is gone, and the process ends as that signal does.
TEST(RenderFiles, ASignalLeavesTheOldOutputAndRemovesTheNewOne) {
    for (int sig : {SIGINT, SIGTERM, SIGHUP}) {
        TempDir dir;
        write_file(dir.file("in.atr"), scrolling_text(1 << 20));
        write_file(dir.file("o.gif"), OLD);
        chmod(dir.file("o.gif").c_str(), 0640);
        // A frame a byte: the animation grows for a long time.
        pid_t pid =
            start_render(dir, {"in.atr", "-o", "o.gif", "--frame-bytes", "1", "--baud", "100"});
        // The sign: a file of that name, or beside it, with a good part of the animation in it.
        bool writing = false, running = true;
        while (!writing && running) {
            for (const std::string& name : listing(dir)) {
                std::error_code gone; // the file may be renamed or removed between two looks
                if (name.rfind("o.gif", 0) == 0 &&
                    std::filesystem::file_size(dir.file(name), gone) >= (64u << 10) && !gone)
                    writing = true;
            }
            int status = 0;
            if (!writing && waitpid(pid, &status, WNOHANG) == pid) running = false;
            if (!writing && running) pause_ms(10);
        }
        ASSERT_TRUE(running) << "the render ended before it was seen writing";
        ASSERT_EQ(kill(pid, sig), 0);
        int status = wait_status(pid);
        ASSERT_TRUE(WIFSIGNALED(status)) << "signal " << sig << ": exit " << WEXITSTATUS(status);
        EXPECT_EQ(WTERMSIG(status), sig);
        EXPECT_EQ(read_file(dir.file("o.gif")), OLD) << sig;
        EXPECT_EQ(mode_of(dir.file("o.gif")), 0640u) << sig;
        EXPECT_EQ(listing(dir), (std::vector<std::string>{"err.txt", "in.atr", "o.gif"})) << sig;
        EXPECT_NE(
            read_file(dir.file("err.txt")).find("stopped by a signal; o.gif is left as it was"),
            std::string::npos)
            << read_file(dir.file("err.txt"));
    }
}

// An output replaced keeps its mode, and through a link it is the file linked to that is
// replaced; a new output has the mode that the umask gives a new file.
TEST(RenderFiles, AReplacedOutputKeepsItsModeAndLinks) {
    TempDir dir;
    write_file(dir.file("in.atr"), "READY\x9B");
    write_file(dir.file("old.txt"), OLD);
    chmod(dir.file("old.txt").c_str(), 0604);
    ASSERT_EQ(symlink("old.txt", dir.file("link.txt").c_str()), 0);
    ASSERT_EQ(render(dir, {"in.atr", "-o", "link.txt"}).status, 0);
    EXPECT_EQ(read_file(dir.file("old.txt")).substr(0, 6), "READY\n");
    EXPECT_EQ(mode_of(dir.file("old.txt")), 0604u);
    struct stat st {};
    ASSERT_EQ(lstat(dir.file("link.txt").c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));

    mode_t mask = umask(0);
    umask(mask);
    ASSERT_EQ(render(dir, {"in.atr", "-o", "new.png"}).status, 0);
    EXPECT_EQ(mode_of(dir.file("new.png")), 0666u & ~mask);
    EXPECT_EQ(listing(dir), (std::vector<std::string>{"in.atr", "link.txt", "new.png", "old.txt"}));
}

// An animation over its bounds of frames or bytes fails with the reason and the option that
// raises it, and leaves the old file as it was and no new one.
TEST(RenderFiles, AnAnimationOverItsBoundsLeavesTheOldOutput) {
    struct Case {
        std::vector<std::string> options;
        const char* message;
    } cases[] = {
        {{"--max-frames", "5"},
         "o.gif: the animation would have more than 5 frames "
         "(--max-frames raises the bound)"},
        {{"--max-size", "1"},
         "o.gif: the animation would be larger than 1 MiB (--max-size "
         "raises the bound)"},
    };
    for (const Case& c : cases) {
        TempDir dir;
        // Some 1,000 frames of a scrolling screen: well over 1 MiB.
        write_file(dir.file("in.atr"), scrolling_text(40000));
        write_file(dir.file("o.gif"), OLD);
        std::vector<std::string> args = {"in.atr", "-o", "o.gif"};
        args.insert(args.end(), c.options.begin(), c.options.end());
        ChildResult r = render(dir, args);
        EXPECT_EQ(r.status, 1) << c.message;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
        EXPECT_EQ(read_file(dir.file("o.gif")), OLD);
        EXPECT_EQ(listing(dir), (std::vector<std::string>{"in.atr", "o.gif"}));
    }
    TempDir dir;
    write_file(dir.file("in.atr"), scrolling_text(40000));
    ASSERT_EQ(render(dir, {"in.atr", "-o", "o.gif", "--max-frames", "2000"}).status, 0);
}

constexpr std::size_t SIXTEEN_MIB = std::size_t(16) << 20;

// Exactly 16 MiB plays, from a file and from a FIFO; a byte more is refused at once: were it
// played, its first frames would go over --max-frames 1 before its end.
TEST(RenderFiles, SixteenMiBPlaysAndAByteMoreIsRefusedBeforePlaying) {
    TempDir dir;
    write_file(dir.file("exact.atr"), std::string(SIXTEEN_MIB, 'A'));
    ChildResult r = render(dir, {"exact.atr", "-o", "exact.txt"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(read_file(dir.file("exact.txt")).substr(0, 41), std::string(40, 'A') + "\n");

    write_file(dir.file("over.atr"), std::string(SIXTEEN_MIB + 1, 'A'));
    r = render(dir, {"over.atr", "-o", "over.gif", "--frame-bytes", "1", "--max-frames", "1"});
    EXPECT_EQ(r.status, 2) << r.err;
    EXPECT_NE(r.err.find("over.atr: longer than 16 MiB"), std::string::npos) << r.err;
    EXPECT_EQ(r.err.find("frames"), std::string::npos) << r.err;
    EXPECT_FALSE(std::filesystem::exists(dir.file("over.gif")));

    // The FIFO: this process holds a reader (so that its writer never finds none, and is never
    // the one that reads) and writes exactly 16 MiB, then closes.
    ASSERT_EQ(mkfifo(dir.file("fifo.atr").c_str(), 0600), 0);
    int reader = open(dir.file("fifo.atr").c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    ASSERT_GE(reader, 0);
    int writer = open(dir.file("fifo.atr").c_str(), O_WRONLY | O_CLOEXEC);
    ASSERT_GE(writer, 0);
    std::thread feed([writer] {
        std::string block(65536, 'A');
        for (std::size_t sent = 0; sent < SIXTEEN_MIB;) {
            ssize_t n = write(writer, block.data(), std::min(block.size(), SIXTEEN_MIB - sent));
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) break;
            sent += std::size_t(n);
        }
        close(writer);
    });
    r = render(dir, {"fifo.atr", "-o", "fifo.txt"});
    // Whatever the render left unread (none when it played it all) goes, so the writer ends.
    fcntl(reader, F_SETFL, 0);
    char sink[65536];
    std::size_t left = 0;
    for (ssize_t n; (n = read(reader, sink, sizeof sink)) != 0;)
        if (n > 0)
            left += std::size_t(n);
        else if (errno != EINTR)
            break;
    feed.join();
    close(reader);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(left, 0u);
    EXPECT_EQ(read_file(dir.file("fifo.txt")), read_file(dir.file("exact.txt")));
}
} // namespace
