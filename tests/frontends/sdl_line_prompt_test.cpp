// The line's questions in the window: a password asked in a frame over the picture, typed
// without being shown, logs in. The real glyphex on a private X server against a real SSH
// server on loopback.
#include "fonts/fonts.h"
#include "frontends/sdl_suite.h"
#include "support/test_ssh_server.h"
#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace {
std::string all_text(WindowSession& w) {
    Shot s;
    std::string out;
    if (!w.shot(s)) return "no screenshot";
    for (const std::string& row : text_over_strip(s)) out += row + "\n";
    return out;
}

bool wait_text(WindowSession& w, const std::string& text, std::string& last) {
    auto start = Clock::now();
    while (seconds_since(start) < 30) {
        if ((last = all_text(w)).find(text) != std::string::npos) return true;
        pause_ms(30);
    }
    return false;
}

// HOME of the test for the run (the window inherits it): its known hosts, no key, no agent.
class Home {
  public:
    explicit Home(const std::string& known_hosts) {
        mkdir(dir_.file(".ssh").c_str(), 0700);
        write_file(dir_.file(".ssh/known_hosts"), known_hosts);
        if (const char* home = std::getenv("HOME")) old_home_ = home;
        if (const char* agent = std::getenv("SSH_AUTH_SOCK")) old_agent_ = agent;
        setenv("HOME", dir_.path.c_str(), 1);
        unsetenv("SSH_AUTH_SOCK");
    }
    ~Home() {
        setenv("HOME", old_home_.c_str(), 1);
        if (!old_agent_.empty()) setenv("SSH_AUTH_SOCK", old_agent_.c_str(), 1);
    }
    std::string path() const { return dir_.path; }

  private:
    TempDir dir_;
    std::string old_home_, old_agent_;
};

std::string files_holding(const std::string& folder, const std::string& text) {
    std::string found;
    for (const auto& e : std::filesystem::recursive_directory_iterator(folder))
        if (e.is_regular_file() && read_file(e.path()).find(text) != std::string::npos)
            found += e.path().string() + " ";
    return found;
}

class SdlLinePrompt : public XServerSuite {};

TEST_F(SdlLinePrompt, APasswordIsAskedOverThePictureTypedUnseenAndLogsIn) {
    const std::string password = "Win-pw42";
    TestSshServer server(password);
    ASSERT_TRUE(server.started()) << server.failure();
    Home home(server.known_hosts_line());
    WindowSession w(*server_, dir, {}, {"--ascii", "--line", server.spec()});
    ASSERT_TRUE(w.ok()) << w.stderr_text();
    std::string last;
    ASSERT_TRUE(wait_text(w, "Password for " + server.spec().substr(6) + ":", last))
        << last << w.stderr_text();
    EXPECT_NE(last.find("[typing is not shown]"), std::string::npos) << last;
    w.type(password);
    w.keys({"Return"});
    ASSERT_TRUE(wait_text(w, "WELCOME VT100 24 80", last)) << last << w.stderr_text();
    EXPECT_EQ(server.tries(), 1);
    EXPECT_EQ(server.logins(), 1);
    EXPECT_EQ(last.find("Password for"), std::string::npos) << last;
    // The keys went to the question alone: not onto the screen, not to the host.
    EXPECT_EQ(last.find(password), std::string::npos) << last;
    w.type("ping");
    EXPECT_TRUE(wait_text(w, "ping", last)) << last;
    EXPECT_EQ(w.close_and_wait(), 0) << w.stderr_text();
    EXPECT_EQ(w.stderr_text().find(password), std::string::npos) << w.stderr_text();
    EXPECT_EQ(files_holding(dir.path, password), "");
    EXPECT_EQ(files_holding(home.path(), password), "");
}
} // namespace
