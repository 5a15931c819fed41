// The real program on an SSH line to a private sshd: the session's pseudo-terminal is named
// after the emulation and sized as its screen, keys go through and come back, the host key is
// checked against the known hosts file (a changed key is refused naming the file and line, an
// unknown one is not taken without the user's word), and a password cannot be asked headless.
#include "e2e/atascii_e2e.h"
#include "support/test_ssh_server.h"
#include "support/test_sshd.h"
#include <cstdlib>
#include <sys/stat.h>

namespace {
// A home folder of the test's own for the client: its ~/.ssh holds the client's key under the
// default name and the known hosts given; no agent is reached.
class SshHome {
  public:
    SshHome(const TestSshd& sshd, const std::string& known_hosts, bool with_key = true) {
        mkdir(home_.file(".ssh").c_str(), 0700);
        if (with_key) {
            write_file(home_.file(".ssh/id_ed25519"), read_file(sshd.client_key()));
            chmod(home_.file(".ssh/id_ed25519").c_str(), 0600);
        }
        if (!known_hosts.empty()) write_file(home_.file(".ssh/known_hosts"), known_hosts);
        if (const char* home = std::getenv("HOME")) old_home_ = home;
        if (const char* agent = std::getenv("SSH_AUTH_SOCK")) old_agent_ = agent;
        setenv("HOME", home_.path.c_str(), 1);
        unsetenv("SSH_AUTH_SOCK");
    }
    ~SshHome() {
        setenv("HOME", old_home_.c_str(), 1);
        if (!old_agent_.empty()) setenv("SSH_AUTH_SOCK", old_agent_.c_str(), 1);
    }
    std::string known_hosts() const { return read_file(home_.file(".ssh/known_hosts")); }

  private:
    TempDir home_;
    std::string old_home_, old_agent_;
};
} // namespace

TEST(LineSsh, ASessionNamesTheEmulationAndCarriesKeysBothWays) {
    TestSshd sshd;
    ASSERT_TRUE(sshd.started()) << sshd.failure();
    SshHome home(sshd, sshd.known_hosts_line());
    struct Case {
        std::vector<std::string> args;
        const char* welcome; // what the board prints of the pseudo-terminal
    };
    const Case cases[] = {
        {{"--ascii", "--line", sshd.spec()}, "WELCOME VT100 24 80"},
        {{"--line", sshd.spec()}, "WELCOME ATASCII 24 40"},
    };
    for (const Case& c : cases) {
        E2eRun r;
        r.result = run_glyphex_script(
            r.dir,
            std::string("await text ") + c.welcome +
                "\ntype ping\nawait text ping\nsnapshot text s.txt\nkey F10\nkey Alt-F10\n",
            c.args);
        ASSERT_EQ(r.result.status, 0) << r.result.err << sshd.log();
        EXPECT_NE(r.result.err.find("glyphex: line: connected to 127.0.0.1:"), std::string::npos)
            << r.result.err;
        EXPECT_NE(r.file("s.txt").find("ping"), std::string::npos) << r.file("s.txt");
    }
}

TEST(LineSsh, HostKeysAreCheckedAgainstTheKnownHostsFile) {
    TestSshd sshd;
    ASSERT_TRUE(sshd.started()) << sshd.failure();
    struct Case {
        std::string known_hosts;
        const char* says;
    };
    const Case cases[] = {
        // The server's name with another key on line 2: refused, naming the file and the line.
        {"# first line\n" + sshd.other_known_hosts_line(), "/.ssh/known_hosts line 2"},
        // Not known at all: refused headless, naming the way to accept it and the fingerprint.
        {"", "is not known (ssh-ed25519 SHA256:"},
    };
    for (const Case& c : cases) {
        SshHome home(sshd, c.known_hosts);
        E2eRun r;
        r.result = run_glyphex_script(r.dir, "await close\nkey F10\nkey Alt-F10\n",
                                      {"--ascii", "--line", sshd.spec()});
        ASSERT_EQ(r.result.status, 0) << r.result.err;
        EXPECT_NE(r.result.err.find(c.says), std::string::npos) << r.result.err;
        EXPECT_EQ(r.result.err.find("connected to"), std::string::npos) << r.result.err;
        // The file is left as it was.
        EXPECT_EQ(home.known_hosts(), c.known_hosts);
    }
}

TEST(LineSsh, APasswordIsNotAskedWhereNoOneCanAnswer) {
    // A server of keys only, to a client without a key; a server of passwords, headless.
    TestSshd sshd;
    ASSERT_TRUE(sshd.started()) << sshd.failure();
    TestSshServer server("secret");
    ASSERT_TRUE(server.started()) << server.failure();
    struct Case {
        std::string spec, known_hosts;
        const char* says;
    };
    const Case cases[] = {
        {sshd.spec(), sshd.known_hosts_line(), "took none of the ways to log in"},
        {server.spec(), server.known_hosts_line(),
         "wants a password, which cannot be asked here; use the SSH agent or --identity FILE"},
    };
    for (const Case& c : cases) {
        SshHome home(sshd, c.known_hosts, false);
        E2eRun r;
        r.result = run_glyphex_script(r.dir, "await close\nkey F10\nkey Alt-F10\n",
                                      {"--ascii", "--line", c.spec});
        ASSERT_EQ(r.result.status, 0) << r.result.err;
        EXPECT_NE(r.result.err.find(c.says), std::string::npos) << r.result.err;
    }
    EXPECT_EQ(server.tries(), 0);
}

TEST(LineSsh, ANewHostKeyIsTakenOnlyWhenToldAndThenKept) {
    TestSshd sshd;
    ASSERT_TRUE(sshd.started()) << sshd.failure();
    // No key in ~/.ssh: the one given with --identity; the known hosts in a file of its own,
    // which does not exist yet.
    SshHome home(sshd, "", false);
    E2eRun r;
    const std::string known = r.dir.file("hosts/known");
    const std::vector<std::string> args = {
        "--ascii", "--known-hosts", known, "--identity", sshd.client_key(), "--line", sshd.spec()};
    std::vector<std::string> accepting = args;
    accepting.insert(accepting.begin(), "--accept-new-host-key");
    r.result = run_glyphex_script(
        r.dir, "await text WELCOME\nsnapshot text s.txt\nkey F10\nkey Alt-F10\n", accepting);
    ASSERT_EQ(r.result.status, 0) << r.result.err << sshd.log();
    EXPECT_NE(r.result.err.find("added the host key of 127.0.0.1:"), std::string::npos)
        << r.result.err;
    // The key went into the file given, and the next call takes it without being told.
    EXPECT_EQ(read_file(known), sshd.known_hosts_line());
    EXPECT_EQ(home.known_hosts(), "");
    E2eRun again;
    again.result =
        run_glyphex_script(again.dir, "await text WELCOME\nkey F10\nkey Alt-F10\n", args);
    ASSERT_EQ(again.result.status, 0) << again.result.err;
    EXPECT_EQ(again.result.err.find("added the host key"), std::string::npos);
    // The SSH options belong to an ssh:// line.
    E2eRun bad;
    bad.result = run_glyphex_script(bad.dir, "key Alt-F10\n",
                                    {"--identity", "k", "--line", "raw://127.0.0.1:1"});
    EXPECT_EQ(bad.result.status, 2);
    EXPECT_NE(bad.result.err.find("go with an ssh:// line"), std::string::npos);
}

TEST(LineSsh, TheBoardsAtasciiScreenShowsAsItsDumpAndASwitchOfLoopResizesThePty) {
    // A screen of Atari bytes: a clear, text, inverse video, graphics, 0xFF, line ends 0x9B.
    const std::string screen = "\x7D"
                               "SSH BOARD\x9B"
                               "\xD4\xC5\xD3\xD4 inverse\x9B"
                               "AB\x11\x12\x05\xFF C\x9B";
    TestSshd sshd(screen);
    ASSERT_TRUE(sshd.started()) << sshd.failure();
    SshHome home(sshd, sshd.known_hosts_line());
    E2eRun r;
    // The Atari screen first (40x24); then the VT100 loop (main menu a, F10), where the board
    // is asked for the size again.
    r.result = run_glyphex_script(r.dir,
                                  "await text C\x9B\nidle 50\nsnapshot vram line.vram\nkey F10\n" +
                                      std::string(ENTER_ATASCII) +
                                      "line size\nawait text SIZE 24 80\nsnapshot text s.txt\n"
                                      "key F10\nkey Alt-F10\n",
                                  {"--line", sshd.spec()});
    ASSERT_EQ(r.result.status, 0) << r.result.err << sshd.log();
    E2eRun d;
    write_file(d.dir.file("screen.bin"), screen);
    d.run("key d\nline screen.bin\nline 0\n" + std::string(ENTER_ATASCII) +
          "key Alt-F5\nidle 200\nsnapshot vram dump.vram\nkey F10\nkey Alt-F10\n");
    EXPECT_EQ(atascii_rows(r.file("line.vram")), atascii_rows(d.file("dump.vram")));
    EXPECT_NE(r.file("s.txt").find("SIZE 24 80"), std::string::npos) << r.file("s.txt");
}
