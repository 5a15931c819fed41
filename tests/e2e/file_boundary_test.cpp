// Files at the boundary with the host: child programs inherit none of them, no file name makes
// the program wait, a dump never feeds its own capture, and a script is read within a bound.
// The real glyphex binary, headless, each run under a deadline so that a hang fails the test.
#include "e2e/atascii_e2e.h"
#include "support/test_pc.h"
#include <fcntl.h>
#include <fstream>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {
// The run under a deadline: a run that hangs is ended by timeout (status 124).
ChildResult run_with_deadline(const TempDir& dir, const std::string& script) {
    write_file(dir.file("script.txt"), script);
    return run_program({"/usr/bin/timeout", "-s", "KILL", "60", GLYPHEX_BINARY, "--headless",
                        "--script", "script.txt"},
                       "", dir.path);
}

bool shows(const std::string& screen, const std::string& text) {
    return screen.find(text) != std::string::npos;
}

TEST(FileBoundary, ChildProgramsInheritNeitherTheCaptureNorTheDump) {
    TempDir dir;
    write_file(dir.file("dump.txt"), std::string(5000, 'd'));
    // What the DOS command has open: none of the program's files, and of /dev/null only its
    // standard input beside what the program itself was given.
    write_file(dir.file("fds.sh"), "g=$(cut -d' ' -f4 /proc/$PPID/stat)\n"
                                   "c=$(ls -l /proc/$$/fd | grep -c -e cap.dat -e dump.txt)\n"
                                   "n=$(ls -l /proc/$$/fd | grep -c /dev/null)\n"
                                   "p=$(ls -l /proc/$g/fd | grep -c /dev/null)\n"
                                   "echo \"FILES=$c NULLS=$((n - p))\"\n");
    ChildResult r =
        run_with_deadline(dir, "key c\nline cap.dat\nline 0\nkey d\nline dump.txt\nline 0\n"
                               "key F10 Alt-F6 Alt-F5 F10\nkey f\nline sh fds.sh\n"
                               "snapshot text t.txt\nkey Enter Alt-F10\n");
    ASSERT_EQ(r.status, 0) << r.err;
    std::string screen = read_file(dir.file("t.txt"));
    EXPECT_TRUE(shows(screen, "FILES=0 NULLS=1")) << screen;
}

// Each file name of the program given a FIFO that nobody writes or reads: the failure message
// of that command, and the program goes on.
struct SpecialFile {
    const char* name;
    const char* script; // "F" stands where the file's name goes
    const char* shown;  // on the text screen at the snapshot
};

void PrintTo(const SpecialFile& c, std::ostream* os) {
    *os << c.name;
}

class FileBoundaryFifo : public ::testing::TestWithParam<SpecialFile> {};

TEST_P(FileBoundaryFifo, FailsAtOnceWithTheCommandsMessage) {
    TempDir dir;
    ASSERT_EQ(mkfifo(dir.file("fifo").c_str(), 0600), 0);
    std::string script = GetParam().script;
    for (std::size_t at; (at = script.find("F\n")) != std::string::npos;)
        script.replace(at, 2, "fifo\n");
    ChildResult r = run_with_deadline(dir, script + "snapshot text t.txt\nkey F10 Alt-F10\n");
    ASSERT_EQ(r.status, 0) << "status " << r.status << ": " << r.err;
    std::string screen = read_file(dir.file("t.txt"));
    EXPECT_TRUE(shows(screen, GetParam().shown)) << screen;
}

INSTANTIATE_TEST_SUITE_P(
    Files, FileBoundaryFifo,
    ::testing::Values(
        SpecialFile{"Capture", "key c\nline F\nline 0\nkey F10 Alt-F6\n", "could not open capture"},
        SpecialFile{"Dump", "key d\nline F\nline 0\nkey F10 Alt-F5\n", "could not open dump file"},
        SpecialFile{"CaptureOnDevNull", "key c\nline /dev/null\nline 0\nkey F10 Alt-F6\n",
                    "Capture ON"},
        // The screen save's message is drawn on the status line; the text screen after it
        // shows the run went on.
        SpecialFile{"Screen", "key s\nline F\nkey a F10 F4 F10 a F10\n", "Capture OFF"},
        SpecialFile{"ConfigurationSave", "key v s\nline F\nkey F10 F10\n", "Capture OFF"}),
    [](const ::testing::TestParamInfo<SpecialFile>& info) { return std::string(info.param.name); });

// A FIFO that the test holds open for reading and never reads from: what a writer put in it
// stays there when the writer goes (a FIFO keeps its bytes while any program has it open), and
// unread() falling to 0 is the sign that the program under test has read them all.
class HeldFifo {
  public:
    explicit HeldFifo(const std::string& path) {
        if (mkfifo(path.c_str(), 0600) != 0) return;
        reader_ = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        writer_ = open(path.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    }
    ~HeldFifo() {
        close_writer();
        if (reader_ >= 0) close(reader_);
    }
    bool ok() const { return reader_ >= 0 && writer_ >= 0; }
    bool write_all(const std::string& bytes) const {
        return write(writer_, bytes.data(), bytes.size()) == ssize_t(bytes.size());
    }
    void close_writer() {
        if (writer_ >= 0) close(writer_);
        writer_ = -1;
    }
    int unread() const {
        int n = 0;
        return ioctl(reader_, FIONREAD, &n) == 0 ? n : -1;
    }

  private:
    int reader_ = -1;
    int writer_ = -1;
};

// The real binary started from dir, its standard error to err.txt there; a hang ends at the
// alarm.
pid_t start_glyphex(const TempDir& dir, const std::vector<std::string>& args) {
    std::vector<std::string> argv_text = {GLYPHEX_BINARY};
    argv_text.insert(argv_text.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& a : argv_text) argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = fork();
    if (pid == 0) {
        if (chdir(dir.path.c_str()) != 0) _exit(126);
        int err = open("err.txt", O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (err < 0 || dup2(err, 2) < 0) _exit(126);
        alarm(60);
        execv(argv[0], argv.data());
        _exit(127);
    }
    return pid;
}

// The exit status of a run, -1 when it did not exit (a signal, the alarm).
int wait_exit(pid_t pid) {
    int status = 0;
    if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return -1;
    return WEXITSTATUS(status);
}

// A writer's schedule: it writes first and second, then goes, either before the run starts
// (gone_before) or once the run has read first and waits for more.
struct Writer {
    std::string first, second;
    bool gone_before;
    bool before_run(HeldFifo& fifo) const {
        if (!fifo.ok() || !fifo.write_all(first)) return false;
        if (!gone_before) return true;
        bool ok = fifo.write_all(second);
        fifo.close_writer();
        return ok;
    }
    void during_run(HeldFifo& fifo, pid_t pid) const {
        if (gone_before) return;
        int status = 0;
        while (fifo.unread() > 0 && waitpid(pid, &status, WNOHANG) == 0) poll(nullptr, 0, 5);
        EXPECT_EQ(fifo.unread(), 0);
        EXPECT_TRUE(fifo.write_all(second));
        fifo.close_writer();
    }
};

// A FIFO that a program writes plays whole as the dump, however its writer's close falls
// against the program's reads: written and gone before the dump opens it (the bytes wait in
// the FIFO with no writer), or gone while the dump reads and waits for more. The dump is
// started from the menu (the capture holds what it played) and from the command line (the
// screen shows it).
TEST(FileBoundary, AFifoWithAWriterPlaysAsTheDump) {
    const std::string first = "HI", second = " THERE";
    for (bool from_menu : {true, false}) {
        for (bool gone_before : {true, false}) {
            SCOPED_TRACE(std::string(from_menu ? "menu" : "command line") +
                         (gone_before ? ", the writer gone before" : ", the writer goes after"));
            TempDir dir;
            HeldFifo fifo(dir.file("fifo"));
            const Writer writer{first, second, gone_before};
            ASSERT_TRUE(writer.before_run(fifo));
            write_file(dir.file("script.txt"),
                       from_menu ? "key c\nline cap.dat\nline 0\nkey d\nline fifo\nline 0\n"
                                   "key x\nline 0\nkey F10 Alt-F6 Alt-F5\nidle 50\n"
                                   "key Alt-F6 F10 Alt-F10\n"
                                 : "idle 50\nsnapshot vram v\nkey F10 Alt-F10\n");
            std::vector<std::string> args = {"--headless", "--script", "script.txt"};
            if (!from_menu) args.insert(args.end(), {"--delay", "0", "fifo"});
            pid_t pid = start_glyphex(dir, args);
            ASSERT_GT(pid, 0);
            writer.during_run(fifo, pid);
            ASSERT_EQ(wait_exit(pid), 0) << read_file(dir.file("err.txt"));
            if (from_menu) {
                EXPECT_EQ(read_file(dir.file("cap.dat")), first + second);
            } else {
                auto rows = atascii_rows(read_file(dir.file("v")));
                ASSERT_EQ(rows.size(), 25u);
                EXPECT_EQ(rows[0], row_of(first + second + CURSOR));
            }
        }
    }
}

// A script from a FIFO that a program writes is read to its end and runs, the writer gone
// before the run or while the run reads.
TEST(FileBoundary, AScriptFromAFifoWithAWriterRuns) {
    const std::string first = "snapshot text ran.txt\n", second = "key Alt-F10\n";
    for (bool gone_before : {true, false}) {
        SCOPED_TRACE(gone_before ? "the writer gone before" : "the writer goes after");
        TempDir dir;
        HeldFifo fifo(dir.file("fifo"));
        const Writer writer{first, second, gone_before};
        ASSERT_TRUE(writer.before_run(fifo));
        pid_t pid = start_glyphex(dir, {"--headless", "--script", "fifo"});
        ASSERT_GT(pid, 0);
        writer.during_run(fifo, pid);
        ASSERT_EQ(wait_exit(pid), 0) << read_file(dir.file("err.txt"));
        EXPECT_NE(read_file(dir.file("ran.txt")).find("GLYPHEX"), std::string::npos);
    }
}

TEST(FileBoundary, ADumpOfTheCaptureFileIsRefused) {
    for (bool capture_first : {true, false}) {
        TempDir dir;
        const std::string old(3000, 'o'); // long enough to be playing still
        write_file(dir.file("cap.dat"), old);
        std::string on = capture_first ? "key Alt-F6 Alt-F5\n" : "key Alt-F5 Alt-F6\n";
        ChildResult r = run_with_deadline(dir, "key c\nline cap.dat\nline 0\nkey d\nline "
                                               "cap.dat\nline 0\nkey F10\n" +
                                                   on +
                                                   "idle 50\nsnapshot text t.txt\n"
                                                   "key F10 Alt-F10\n");
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(read_file(dir.file("cap.dat")), old) << capture_first;
        std::string screen = read_file(dir.file("t.txt"));
        // (The dump that plays on writes over the capture's message.)
        if (capture_first) {
            EXPECT_TRUE(shows(screen, "could not open dump file")) << screen;
        }
        EXPECT_NE(r.err.find(capture_first ? "the dump file is the capture file"
                                           : "the capture file is the dump file"),
                  std::string::npos)
            << r.err;
    }
}

TEST(FileBoundary, AnEndlessScriptIsStoppedAtItsBound) {
    TempDir dir;
    // Under a memory limit, so that a run without the bound fails rather than filling memory.
    // The address checker reserves terabytes of address space at start, which no such limit
    // allows; there the run has only the time limit.
#ifdef GLYPHEX_SANITIZED
    const std::string limit = "";
#else
    const std::string limit = "ulimit -v 4000000; ";
#endif
    ChildResult r = run_program(
        {"/bin/sh", "-c", limit + "exec timeout -s KILL 60 \"$0\" --headless --script /dev/zero",
         GLYPHEX_BINARY},
        "", dir.path);
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find("/dev/zero: the script is longer than 16 MiB"), std::string::npos)
        << r.err;
}
// A COMSPEC that names no program: the DOS command falls back to the shell, as when COMSPEC is
// not set.
TEST(ClearErrors, AComspecThatIsNotThereFallsBackToTheShell) {
    TempDir dir;
    write_file(dir.file("script.txt"),
               "key f\nline echo fell-$((40+2))-back\nsnapshot text t.txt\nkey Enter Alt-F10\n");
    ChildResult r =
        run_program({"/usr/bin/env", "COMSPEC=" + dir.file("command.com"), "SHELL=/bin/sh",
                     GLYPHEX_BINARY, "--headless", "--script", "script.txt"},
                    "", dir.path);
    ASSERT_EQ(r.status, 0) << r.err;
    std::string screen = read_file(dir.file("t.txt"));
    EXPECT_TRUE(shows(screen, "fell-42-back")) << screen;
}

// The configuration menu's failure, which its redraw takes off the screen at once, stays on
// standard error with the reason.
TEST(ClearErrors, AConfigurationFileThatCannotBeOpenedIsReportedOffTheScreen) {
    TempDir dir;
    ChildResult r = run_with_deadline(dir, "key v l\nline not-there.dat\nkey F10 Alt-F10\n");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.err.find("could not open configuration file not-there.dat: No such file"),
              std::string::npos)
        << r.err;
}
} // namespace

namespace {
// The command line's files: one that would make the program wait (a FIFO that no program
// writes to) or never end (a device that never ends, read whole as a screen file) is refused
// at once with status 2 and a message that names it.
TEST(FileBoundary, CommandLineFilesThatWouldWaitOrNeverEndAreRefused) {
    TempDir dir;
    ASSERT_EQ(mkfifo(dir.file("fifo").c_str(), 0600), 0);
    write_file(dir.file("script.txt"), "snapshot text ran.txt\nkey Alt-F10\n");
    const std::vector<std::string> headless = {"--headless", "--script", "script.txt"};
    struct Case {
        std::vector<std::string> args;
        const char* message;
    } cases[] = {
        {{"fifo"}, "fifo: a FIFO that no program writes to"},
        {{"--load", "fifo"}, "fifo: a FIFO that no program writes to"},
        {{"render", "fifo", "-o", "o.png"}, "fifo: a FIFO that no program writes to"},
        {{"render", "--screen", "1", "fifo", "-o", "o.png"},
         "fifo: a FIFO that no program writes to"},
        {{"--headless", "--script", "fifo"}, "fifo: a FIFO that no program writes to"},
        {{"--headless", "--script", "."}, ".: is a folder"},
        {{"--load", "/dev/zero"}, "/dev/zero: larger than 16 MiB"},
        {{"render", "--screen", "all", "/dev/zero", "-o", "o.png"},
         "/dev/zero: larger than 16 MiB"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> argv = {"/usr/bin/timeout", "-s", "KILL", "60", GLYPHEX_BINARY};
        if (c.args[0] != "render" && c.args[0] != "--headless")
            argv.insert(argv.end(), headless.begin(), headless.end());
        argv.insert(argv.end(), c.args.begin(), c.args.end());
        ChildResult r = run_program(argv, "", dir.path);
        EXPECT_EQ(r.status, 2) << c.args[0] << " " << c.args[1];
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
        EXPECT_FALSE(std::ifstream(dir.file("ran.txt")).good()) << c.message;
        EXPECT_FALSE(std::ifstream(dir.file("o.png")).good()) << c.message;
    }
}

// A FIFO that a program writes is played whole: checking the file on the command line leaves
// the writer a reader until the dump opens it, so the writer never loses its reader.
TEST(FileBoundary, AFifoWithAWriterIsRenderedWhole) {
    TempDir dir;
    std::string fifo = dir.file("fifo");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    std::string bytes(300000, 'A');
    bytes += "\x9B"
             "END OF IT\x9B";
    pid_t writer = fork();
    if (writer == 0) {
        alarm(60); // a hang ends here
        int fd = open(fifo.c_str(), O_WRONLY);
        for (std::size_t done = 0; fd >= 0 && done < bytes.size();) {
            ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
            if (n <= 0) _exit(1);
            done += std::size_t(n);
        }
        _exit(fd >= 0 ? 0 : 2);
    }
    ASSERT_GT(writer, 0);
    ChildResult r = run_program(
        {"/usr/bin/timeout", "-s", "KILL", "60", GLYPHEX_BINARY, "render", "fifo", "-o", "o.txt"},
        "", dir.path);
    int status = 0;
    waitpid(writer, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "writer: " << status;
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(read_file(dir.file("o.txt")).find("END OF IT"), std::string::npos);
}
} // namespace
