// The line's questions in the terminal: a password asked over the picture, taken without being
// shown anywhere, and a host key not seen before, asked with its whole fingerprint and the file
// it goes to. The real glyphex in a private tmux against a real SSH server on loopback.
#include "frontends/tty_session.h"
#include "support/test_ssh_server.h"
#include <filesystem>
#include <gtest/gtest.h>
#include <regex>
#include <sys/stat.h>

#ifdef GLYPHEX_HAVE_TTY
namespace {
std::string pane_text(const Tmux& t) {
    std::string out;
    for (const std::u32string& row : t.screen()) out += utf8(row) + "\n";
    return out;
}

// The text inside the question's frame, its lines joined by sep.
std::string box_text(const Tmux& t, const std::string& sep = " ") {
    std::string out;
    for (const std::u32string& row : t.screen()) {
        std::size_t left = row.find(U'║'), right = row.rfind(U'║');
        if (left == std::u32string::npos || right <= left) continue;
        std::u32string inner = row.substr(left + 1, right - left - 1);
        std::size_t a = inner.find_first_not_of(U' '), b = inner.find_last_not_of(U' ');
        if (a != std::u32string::npos)
            out += (out.empty() ? "" : sep) + utf8(inner.substr(a, b - a + 1));
    }
    return out;
}

// Text typed at once, as tmux sends it literally.
void type(const Tmux& t, const std::string& text) {
    t.tmux({"send-keys", "-l", text});
}

bool has(const std::u32string& row, const std::string& text) {
    return row.find(from_utf8(text)) != std::u32string::npos;
}

std::size_t count(const std::string& text, const std::string& part) {
    std::size_t n = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++n;
    return n;
}

// Every file under the folder that holds text.
std::string files_holding(const std::string& folder, const std::string& text) {
    std::string found;
    for (const auto& e : std::filesystem::recursive_directory_iterator(folder))
        if (e.is_regular_file() && read_file(e.path()).find(text) != std::string::npos)
            found += e.path().string() + " ";
    return found;
}

// A home of its own for the run: its known hosts, no key, no agent.
struct Home {
    explicit Home(const std::string& known_hosts) {
        mkdir(dir.file(".ssh").c_str(), 0700);
        if (!known_hosts.empty()) write_file(dir.file(".ssh/known_hosts"), known_hosts);
    }
    std::string env() const { return "-u SSH_AUTH_SOCK LANG=C.UTF-8 HOME=" + dir.path; }
    TempDir dir;
};

TEST(TtyLinePrompt, APasswordIsAskedOverThePictureAndNeverShownOrKept) {
    const std::string password = "Pw-9qZ7x";
    enum End { LogsIn, Fails, Cancelled };
    struct Case {
        std::vector<std::string> typed; // then Esc when the case is cancelled
        End end;
        bool pasted = false; // the answers pasted with a second line, not typed
    };
    const Case cases[] = {
        {{"wrong-1", password}, LogsIn},
        {{"wrong-1", "wrong-2", "wrong-3"}, Fails},
        {{"wrong-1"}, Cancelled},
        {{password}, LogsIn, true},
    };
    for (const Case& c : cases) {
        TestSshServer server(password);
        ASSERT_TRUE(server.started()) << server.failure();
        Home home(server.known_hosts_line());
        TempDir dir;
        Tmux t(glyphex_command(dir, home.env(), "--ascii --line " + server.spec() + " 2>err.txt"));
        ASSERT_TRUE(t.started()) << t.why();
        const std::string asked = "Password for " + server.spec().substr(6) + ":";
        int n = 0;
        for (const std::string& answer : c.typed) {
            // Asked once more each time (the question goes to standard error as a notice too).
            ASSERT_TRUE(t.wait_for([&] {
                return count(read_file(dir.file("err.txt")), asked) == std::size_t(n + 1) &&
                       box_text(t).find(asked) != std::string::npos;
            })) << pane_text(t)
                << read_file(dir.file("err.txt"));
            EXPECT_NE(box_text(t).find("[typing is not shown]"), std::string::npos);
            if (c.pasted) {
                // A bracketed paste: its first line is the answer, its line end sends it, the
                // rest goes nowhere.
                t.tmux({"set-buffer", "--", answer + "\nnot-this"});
                t.tmux({"paste-buffer", "-p", "-d"});
            } else {
                type(t, answer);
                t.keys({"Enter"});
            }
            ++n;
            EXPECT_TRUE(t.wait_for([&] { return server.tries() == n; })) << server.tries();
            // The keys went to the question: nowhere on the screen, not even as their number.
            EXPECT_EQ(pane_text(t).find(answer), std::string::npos) << pane_text(t);
            EXPECT_EQ(pane_text(t).find("****"), std::string::npos) << pane_text(t);
        }
        if (c.end == Cancelled) {
            // Esc ends the login: no empty password is tried, the line is hung up.
            ASSERT_TRUE(t.wait_for([&] {
                return count(read_file(dir.file("err.txt")), asked) == std::size_t(n + 1) &&
                       box_text(t).find(asked) != std::string::npos;
            })) << pane_text(t);
            type(t, "abc");
            t.keys({"Escape"});
            EXPECT_TRUE(t.wait_for([&] {
                return read_file(dir.file("err.txt")).find("line: the login was cancelled") !=
                           std::string::npos &&
                       box_text(t).empty() && has(t.row(25), "hung up");
            })) << pane_text(t)
                << read_file(dir.file("err.txt"));
            EXPECT_EQ(server.tries(), n);
            EXPECT_EQ(server.logins(), 0);
        } else if (c.end == LogsIn) {
            ASSERT_TRUE(t.wait_text(U"WELCOME VT100 24 80"))
                << pane_text(t) << read_file(dir.file("err.txt")) << server.logins();
            EXPECT_EQ(box_text(t), "");
            type(t, "ping");
            EXPECT_TRUE(t.wait_text(U"ping")) << pane_text(t);
            EXPECT_EQ(pane_text(t).find("not-this"), std::string::npos) << pane_text(t);
            EXPECT_EQ(server.logins(), 1);
        } else {
            EXPECT_TRUE(t.wait_for([&] {
                return read_file(dir.file("err.txt"))
                           .find(server.spec().substr(6) + ": authentication failed") !=
                       std::string::npos;
            })) << read_file(dir.file("err.txt"));
            EXPECT_TRUE(t.wait_for([&] { return box_text(t).empty(); })) << pane_text(t);
            EXPECT_EQ(server.logins(), 0);
        }
        EXPECT_EQ(pane_text(t).find(password), std::string::npos) << pane_text(t);
        EXPECT_EQ(t.show("#{pane_title}").find(password), std::string::npos);
        EXPECT_EQ(files_holding(dir.path, password), "");
        EXPECT_EQ(files_holding(home.dir.path, password), "");
    }
}

TEST(TtyLinePrompt, AnUnknownHostKeyIsAskedWithItsFingerprintAndKeptWhenAccepted) {
    const std::string password = "hk-Pass1";
    struct Case {
        const char* key;
        bool accepted;
    };
    const Case cases[] = {{"y", true}, {"Enter", false}, {"Escape", false}};
    for (const Case& c : cases) {
        TestSshServer server(password);
        ASSERT_TRUE(server.started()) << server.failure();
        Home home("");
        TempDir dir;
        const std::string known = dir.file("hosts/known");
        Tmux t(glyphex_command(dir, home.env(),
                               "--ascii --known-hosts " + known + " --line " + server.spec() +
                                   " 2>err.txt"));
        ASSERT_TRUE(t.started()) << t.why();
        const std::string where = server.spec().substr(11); // 127.0.0.1:PORT
        ASSERT_TRUE(t.wait_for([&] {
            return box_text(t).find("The host key of " + where + " is not known") !=
                   std::string::npos;
        })) << pane_text(t);
        // The whole fingerprint, and the whole name of the file, however the lines wrap.
        std::string asked = box_text(t), run_together = box_text(t, "");
        EXPECT_TRUE(std::regex_search(asked, std::regex("ssh-ed25519 SHA256:[A-Za-z0-9+/]{43}")))
            << asked;
        EXPECT_NE(run_together.find(known + "?"), std::string::npos) << asked;
        t.keys({c.key});
        if (c.accepted) {
            ASSERT_TRUE(t.wait_for([&] {
                return box_text(t).find("Password for test@" + where + ":") != std::string::npos;
            })) << pane_text(t);
            type(t, password);
            t.keys({"Enter"});
            EXPECT_TRUE(t.wait_text(U"WELCOME VT100 24 80")) << pane_text(t);
            std::string line = server.known_hosts_line();
            std::string key = line.substr(line.find(' ') + 1);
            key.pop_back(); // the line end
            EXPECT_NE(read_file(known).find(key), std::string::npos) << read_file(known);
        } else {
            EXPECT_TRUE(t.wait_for([&] {
                return read_file(dir.file("err.txt"))
                           .find("the host key of " + where + " was not accepted") !=
                       std::string::npos;
            })) << read_file(dir.file("err.txt"));
            EXPECT_FALSE(std::filesystem::exists(known));
            EXPECT_EQ(server.tries(), 0);
        }
    }
}
} // namespace
#endif
