// A disk that fills up while GLYPHEX writes: the capture, the screen file and the
// configuration file. The run goes on, and what the files held before stays as it was. The
// disk is made full with a file size limit on the glyphex process (writes past it fail as they
// would on a full disk).
#include "support/test_pc.h"
#include <csignal>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {
// Run the real binary on a script in dir, no file of it growing beyond limit bytes. Its
// standard error goes to err.txt in dir.
int run_with_file_limit(const TempDir& dir, const std::string& script, rlim_t limit) {
    write_file(dir.file("script.txt"), script);
    pid_t pid = fork();
    if (pid == 0) {
        if (chdir(dir.path.c_str()) != 0) _exit(126);
        signal(SIGXFSZ, SIG_IGN); // a write past the limit fails with EFBIG instead
        struct rlimit rl {
            limit, limit
        };
        setrlimit(RLIMIT_FSIZE, &rl);
        int null = open("/dev/null", O_WRONLY);
        int err = open("err.txt", O_WRONLY | O_CREAT | O_TRUNC, 0600);
        dup2(null, 1);
        dup2(err, 2);
        execl(GLYPHEX_BINARY, GLYPHEX_BINARY, "--headless", "--script", "script.txt",
              static_cast<char*>(nullptr));
        _exit(127);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

const std::string OLD(1000, 'o'); // what the file held before this run

TEST(FullDisk, CaptureGoesOnAndKeepsWhatTheFileHeld) {
    TempDir dir;
    write_file(dir.file("capture.dat"), OLD);
    std::string text(600, 'x');
    // ATASCII mode, translation 0; capture on, type, capture off and on again, type, leave.
    int status = run_with_file_limit(dir,
                                     "key a\nkey c\nline capture.dat\nline 0\nkey F10 Alt-F6\n"
                                     "type " +
                                         text +
                                         "\nkey Alt-F6 Alt-F6\ntype abc\n"
                                         "snapshot info info.txt\nkey F10 Alt-F10\n",
                                     OLD.size() + 100);
    EXPECT_EQ(status, 0);
    std::string capture = read_file(dir.file("capture.dat"));
    EXPECT_EQ(capture.size(), OLD.size() + 100);
    EXPECT_EQ(capture.substr(0, OLD.size()), OLD);
    EXPECT_EQ(capture.substr(OLD.size()), std::string(100, 'x'));
    EXPECT_NE(read_file(dir.file("info.txt")).find("mode=4"), std::string::npos);
}

TEST(FullDisk, ScreenSavesKeepTheScreensBefore) {
    TempDir dir;
    write_file(dir.file("screen.dat"), OLD);
    // Room for one more screen (1025 bytes) but not for a second, which is not written at all.
    int status =
        run_with_file_limit(dir, "key a F10\ntype HELLO\nkey F4 F4\ntype ok\nkey F10 Alt-F10\n",
                            OLD.size() + 1025 + 500);
    EXPECT_EQ(status, 0);
    std::string screens = read_file(dir.file("screen.dat"));
    EXPECT_EQ(screens.substr(0, OLD.size()), OLD);
    ASSERT_GE(screens.size(), OLD.size() + 1025);
    EXPECT_EQ(screens.substr(OLD.size(), 5), "HELLO");
    EXPECT_EQ(uint8_t(screens[OLD.size() + 40]), 0x9B);
}

TEST(FullDisk, ACaptureOnADeviceThatIsAlwaysFullDoesNotStopTheRun) {
    TempDir dir;
    int status = run_with_file_limit(dir,
                                     "key c\nline /dev/full\nline 2\nkey F10 Alt-F6\n"
                                     "line some text\nidle 10\nkey Alt-F6\nsnapshot text t.txt\n"
                                     "key F10 Alt-F10\n",
                                     RLIM_INFINITY);
    EXPECT_EQ(status, 0);
    EXPECT_NE(read_file(dir.file("t.txt")).find("some text"), std::string::npos);
}
// The capture's first failed write turns it off: the status line says so, the file holds
// exactly what was captured before the failure and the reason is on standard error.
TEST(FullDisk, ACaptureThatCannotBeWrittenGoesOffAndKeepsAnExactPrefix) {
    TempDir dir;
    write_file(dir.file("capture.dat"), OLD);
    std::string text;
    for (int i = 0; i < 12000; ++i) text += char('a' + i % 26);
    int status = run_with_file_limit(dir,
                                     "key c\nline capture.dat\nline 0\nkey F10 Alt-F6\ntype " +
                                         text + "\nsnapshot text t.txt\nkey F10 Alt-F10\n",
                                     OLD.size() + 5000);
    EXPECT_EQ(status, 0);
    std::string capture = read_file(dir.file("capture.dat"));
    ASSERT_GE(capture.size(), OLD.size());
    EXPECT_EQ(capture.substr(0, OLD.size()), OLD);
    std::string captured = capture.substr(OLD.size());
    EXPECT_LT(captured.size(), text.size());
    EXPECT_EQ(captured, text.substr(0, captured.size()));
    std::string screen = read_file(dir.file("t.txt"));
    EXPECT_NE(screen.find("VT100/ASCII"), std::string::npos) << screen;
    EXPECT_NE(screen.find("Capture OFF"), std::string::npos) << screen;
    EXPECT_NE(read_file(dir.file("err.txt")).find("capture off: the capture file takes no more"),
              std::string::npos)
        << read_file(dir.file("err.txt"));
}

TEST(FullDisk, AScreenSaveIsWholeOrNotAtAll) {
    TempDir dir;
    write_file(dir.file("screen.dat"), OLD);
    int status = run_with_file_limit(
        dir, "key a F10\ntype HELLO\nkey F4 F4\nsnapshot info i.txt\nkey F10 Alt-F10\n",
        OLD.size() + 1025 + 500);
    EXPECT_EQ(status, 0);
    std::string screens = read_file(dir.file("screen.dat"));
    ASSERT_EQ(screens.size(), OLD.size() + 1025);
    EXPECT_EQ(screens.substr(0, OLD.size()), OLD);
    EXPECT_EQ(screens.substr(OLD.size(), 5), "HELLO");
    for (std::size_t row = 0; row < 25; ++row)
        EXPECT_EQ(uint8_t(screens[OLD.size() + row * 41 + 40]), 0x9B) << row;
    EXPECT_NE(read_file(dir.file("i.txt")).find("beeps=1"), std::string::npos)
        << read_file(dir.file("i.txt"));
    EXPECT_NE(read_file(dir.file("err.txt")).find("screen not saved"), std::string::npos);
}

// A save that cannot be completed leaves the old configuration file whole, and no new file.
TEST(FullDisk, AConfigurationSaveKeepsTheOldFileWhole) {
    TempDir dir;
    std::string old(210, '\0');
    old[0] = 33; // 33 MHz
    old.replace(2, 7, "old.cap");
    write_file(dir.file("glyphx.dat"), old);
    int status = run_with_file_limit(dir, "key v s\nline\nkey F10 Alt-F10\n", 100);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(read_file(dir.file("glyphx.dat")), old);
    ChildResult ls = run_program({"/bin/ls", "-A", dir.path}, "");
    EXPECT_EQ(ls.out, "err.txt\nglyphx.dat\nscript.txt\n");
    EXPECT_NE(read_file(dir.file("err.txt")).find("could not open configuration file glyphx.dat"),
              std::string::npos)
        << read_file(dir.file("err.txt"));
}
} // namespace
