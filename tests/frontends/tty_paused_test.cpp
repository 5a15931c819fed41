// A terminal that stops reading: the real glyphex binary on a pseudo-terminal whose other end
// this test holds and, after the menu has shown, no longer reads. The program goes on (a dump
// plays to its end into the capture) and takes its keys; only pictures are left out.
#include "support/pty_program.h"
#include "support/test_pc.h"
#include <chrono>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <thread>

namespace {
using namespace std::chrono_literals;

#ifdef GLYPHEX_HAVE_TTY
TEST(TtyPausedReader, TheProgramGoesOnAndEnds) {
    TempDir dir;
    std::string dump;
    for (int i = 0; dump.size() < 300000; ++i)
        dump += "line " + std::to_string(i) + " of the dump\r\n";
    write_file(dir.file("dump.txt"), dump);
    PtyProgram pty(dir.path, {GLYPHEX_BINARY, "--frontend", "tty"}, {});
    ASSERT_TRUE(pty.ok());
    // Read until the menu shows.
    ASSERT_TRUE(pty.wait_for(
        [](const std::string& seen) { return seen.find("Select->") != std::string::npos; }, 10s));
    // From here on nothing is read. Capture and dump in the ATASCII loop, untranslated.
    auto send = [&](const std::string& bytes) {
        ASSERT_TRUE(pty.send(bytes));
        std::this_thread::sleep_for(60ms);
    };
    send("c");
    send("cap.dat\r");
    send("0\r");
    send("d");
    send("dump.txt\r");
    send("0\r");
    send("a");
    send("\x1b[21~");   // F10
    send("\x1b[17;3~"); // Alt-F6
    send("\x1b[15;3~"); // Alt-F5
    // The dump plays to its end, though the terminal reads none of its pictures; when it has,
    // the loop waits for keys and the capture is in its file.
    auto end = std::chrono::steady_clock::now() + 60s;
    while (read_file(dir.file("cap.dat")).size() < dump.size() &&
           std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(50ms);
    EXPECT_EQ(read_file(dir.file("cap.dat")).size(), dump.size());
    // F10 and Alt-F10 are taken, and the program ends.
    send("\x1b[21~");
    send("\x1b[21;3~");
    int status = pty.wait_exit(20s);
    EXPECT_NE(status, -1) << "the program did not end";
    EXPECT_TRUE(status != -1 && WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    EXPECT_EQ(read_file(dir.file("cap.dat")), dump);
}
#endif
} // namespace
