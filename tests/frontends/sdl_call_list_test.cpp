// `glyphex call` with no board named and no terminal to ask on: the phonebook's boards in a
// window of their own on a private X server, one picked by its number or the arrows, or none.
#include "frontends/sdl_session.h"
#include "support/test_bbs.h"
#include <cstdlib>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {
std::string xdotool_on(const XServer& x, std::vector<std::string> args) {
    std::vector<std::string> argv = {"/usr/bin/env", "DISPLAY=" + x.name(),
                                     find_in_path("xdotool")};
    argv.insert(argv.end(), args.begin(), args.end());
    return run_program(argv, "").out;
}
} // namespace

TEST(SdlCallList, TheBoardsAreListedInAWindowAndTheOnePickedIsCalled) {
    std::string unavailable = window_tests_unavailable();
    ASSERT_TRUE(unavailable.empty()) << unavailable;
    XServer x;
    ASSERT_TRUE(x.ok()) << x.why();
    TestBbs first({false, "FIRST\r\n", -1});
    TestBbs second({false, "SECOND\r\n", -1});
    struct Case {
        std::vector<std::string> keys;
        int first_calls, second_calls;
    };
    const Case cases[] = {
        {{"2", "Return"}, 0, 1},    // its number
        {{"Down", "Return"}, 0, 2}, // the arrows
        {{"Escape"}, 0, 2},         // none
    };
    for (const Case& c : cases) {
        TempDir dir;
        write_file(dir.file("book.toml"), "[[board]]\nname = \"First\"\nline = \"" +
                                              raw_spec(first) +
                                              "\"\n[[board]]\nname = \"Second\"\n"
                                              "line = \"" +
                                              raw_spec(second) + "\"\n");
        write_file(dir.file("s.txt"), "await text SECOND\nkey F10\nkey Alt-F10\n");
        // The environment of the window's tests: the leak checker told what the window's
        // libraries keep to the end, no sound, this server's display.
        std::vector<std::string> env_text = {"DISPLAY=" + x.name(), "SDL_AUDIODRIVER=dummy",
                                             "LSAN_OPTIONS=suppressions=" GLYPHEX_SOURCE_DIR
                                             "/tests/frontends/sdl/lsan.supp"};
        if (const char* path = std::getenv("PATH")) env_text.push_back(std::string("PATH=") + path);
        std::vector<char*> env;
        for (std::string& e : env_text) env.push_back(e.data());
        env.push_back(nullptr);
        pid_t pid = fork();
        if (pid == 0) {
            if (chdir(dir.path.c_str()) != 0) _exit(126);
            int null = open("/dev/null", O_RDONLY);
            dup2(null, 0); // no terminal to ask on
            execle(GLYPHEX_BINARY, GLYPHEX_BINARY, "call", "--phonebook", "book.toml", "--ascii",
                   "--headless", "--script", "s.txt", static_cast<char*>(nullptr), env.data());
            _exit(127);
        }
        std::string window;
        auto start = Clock::now();
        while (window.empty() && seconds_since(start) < 30) {
            window = xdotool_on(x, {"search", "--onlyvisible", "--name", "call which board"});
            if (window.empty()) pause_ms(20);
        }
        ASSERT_FALSE(window.empty()) << "the list's window did not show";
        window = window.substr(0, window.find('\n'));
        xdotool_on(x, {"windowfocus", "--sync", window});
        std::vector<std::string> args = {"key", "--delay", "60"};
        args.insert(args.end(), c.keys.begin(), c.keys.end());
        xdotool_on(x, args);
        int status = -1;
        waitpid(pid, &status, 0);
        ASSERT_TRUE(WIFEXITED(status)) << status;
        EXPECT_EQ(WEXITSTATUS(status), 0);
        EXPECT_EQ(first.calls(), c.first_calls);
        EXPECT_EQ(second.calls(), c.second_calls);
    }
}
