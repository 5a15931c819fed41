// The real program in network and mount namespaces of its own: a loopback that is the only
// network, with small socket buffers, and a resolver that asks 127.0.0.1:53, where a socket of
// the test's own takes the questions and never answers them. No query can leave the machine.
// Here a way out never waits for the name service, and typing for a host that does not read
// waits for it instead of being lost.
#include "e2e/atascii_e2e.h"
#include "support/test_bbs.h"
#include <arpa/inet.h>
#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <net/if.h>
#include <netinet/in.h>
#include <poll.h>
#include <sched.h>
#include <set>
#include <stdexcept>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {
// A name that only the test's own name server is ever asked about.
constexpr const char* SILENT_NAME = "never-answers.invalid";
// The resolver's wait for an answer: 30 s an attempt, five attempts. A program that waits
// for the lookup to end makes the resolver ask again after 30 s; the test takes a question
// asked twice as the sign that the program waits, and ends it then.
constexpr const char* RESOLV_CONF = "nameserver 127.0.0.1\noptions timeout:30 attempts:5\n";

// What the child in the new namespaces sends back with its two sockets.
struct Made {
    bool ok = false;
    bool small_buffers = false;
    char why[200] = {};
};

// Everything here runs between fork and exec in the child: system calls only, no allocation.
void fail_child(int to_parent, const char* step) {
    Made m;
    std::snprintf(m.why, sizeof m.why, "%s: %s", step, std::strerror(errno));
    (void)!write(to_parent, &m, sizeof m);
    _exit(77);
}

bool write_text(const char* path, const char* text) {
    int fd = open(path, O_WRONLY | O_CLOEXEC);
    if (fd < 0) return false;
    bool ok = write(fd, text, std::strlen(text)) == ssize_t(std::strlen(text));
    close(fd);
    return ok;
}

int bound_socket(int type, uint16_t port) {
    int fd = socket(AF_INET, type | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(port);
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (fd < 0 || bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) return -1;
    if (type == SOCK_STREAM && listen(fd, 4) != 0) return -1;
    return fd;
}

class PrivateNetRun {
  public:
    // The namespaces and the sockets are made at once; made() says whether the system lets
    // them be, why_not() why not.
    explicit PrivateNetRun(const TempDir& dir) {
        write_file(dir.file("resolv.conf"), RESOLV_CONF);
        write_file(dir.file("nsswitch.conf"), "hosts: files dns\n");
        mkdir(dir.file("empty").c_str(), 0700);
        int pair[2], err[2];
        if (socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, pair) != 0 ||
            pipe2(err, O_CLOEXEC) != 0) {
            why_not_ = "no socket pair";
            return;
        }
        const std::string resolv = dir.file("resolv.conf"), nss = dir.file("nsswitch.conf"),
                          empty = dir.file("empty");
        const std::string uid_map = "0 " + std::to_string(getuid()) + " 1",
                          gid_map = "0 " + std::to_string(getgid()) + " 1";
        pid_ = fork();
        if (pid_ == 0) {
            close(pair[0]);
            close(err[0]);
            child(pair[1], err[1], resolv.c_str(), nss.c_str(), empty.c_str(), uid_map.c_str(),
                  gid_map.c_str());
        }
        close(pair[1]);
        close(err[1]);
        to_child_ = pair[0];
        err_ = err[0];
        Made m;
        char control[CMSG_SPACE(2 * sizeof(int))] = {};
        iovec io{&m, sizeof m};
        msghdr msg{};
        msg.msg_iov = &io;
        msg.msg_iovlen = 1;
        msg.msg_control = control;
        msg.msg_controllen = sizeof control;
        ssize_t n = recvmsg(to_child_, &msg, MSG_CMSG_CLOEXEC);
        cmsghdr* c = CMSG_FIRSTHDR(&msg);
        if (n != ssize_t(sizeof m) || !m.ok || !c || c->cmsg_type != SCM_RIGHTS) {
            why_not_ = n == ssize_t(sizeof m) ? m.why : "the child said nothing";
            waitpid(pid_, nullptr, 0);
            pid_ = -1;
            return;
        }
        int fds[2];
        std::memcpy(fds, CMSG_DATA(c), sizeof fds);
        dns_ = fds[0];
        listener_ = fds[1];
        small_buffers_ = m.small_buffers;
        if (pipe2(wake_, O_CLOEXEC) != 0) throw std::runtime_error("pipe");
        listen_thread_ = std::thread([this] { hear_questions(); });
        err_thread_ = std::thread([this] { read_errors(); });
    }

    ~PrivateNetRun() {
        if (pid_ > 0) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
        if (listen_thread_.joinable()) {
            (void)!write(wake_[1], "x", 1);
            listen_thread_.join();
        }
        if (err_thread_.joinable()) err_thread_.join();
        for (int fd : {dns_, listener_, to_child_, err_, wake_[0], wake_[1]})
            if (fd >= 0) close(fd);
    }

    bool made() const { return dns_ >= 0; }
    const std::string& why_not() const { return why_not_; }
    // The system's socket buffers in the namespace are 4096 bytes.
    bool small_buffers() const { return small_buffers_; }
    // The listening socket on 127.0.0.1 in the namespace, for a board (taken over by it).
    int take_listener() { return std::exchange(listener_, -1); }

    // GLYPHEX, headless on the script file (in the folder) with more arguments, in the
    // namespaces.
    void start(const std::string& script, const std::vector<std::string>& more) {
        std::string args = std::string(GLYPHEX_BINARY) + '\0' + "--headless" + '\0' + "--script" +
                           '\0' + script + '\0';
        for (const std::string& a : more) args += a + '\0';
        (void)!write(to_child_, args.data(), args.size());
    }

    // Wait (at most seconds) until standard error holds text; false when the program ended
    // without it.
    bool wait_error_text(const std::string& text, int seconds = 60) {
        std::unique_lock<std::mutex> lock(mutex_);
        return changed_.wait_for(lock, std::chrono::seconds(seconds), [&] {
            return errors_.find(text) != std::string::npos || errors_done_;
        }) && errors_.find(text) != std::string::npos;
    }
    // Wait until a question has come to the name server.
    bool wait_question(int seconds = 60) {
        std::unique_lock<std::mutex> lock(mutex_);
        return changed_.wait_for(lock, std::chrono::seconds(seconds),
                                 [&] { return questions_ > 0; });
    }

    // The program's end: its exit status (128 and the signal when a signal ended it) and its
    // standard error.
    ChildResult wait() {
        ChildResult r;
        int status = 0;
        waitpid(pid_, &status, 0);
        pid_ = -1;
        r.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        err_thread_.join();
        std::lock_guard<std::mutex> lock(mutex_);
        r.err = errors_;
        return r;
    }
    int questions() {
        std::lock_guard<std::mutex> lock(mutex_);
        return questions_;
    }
    // A question came twice: the resolver asked again after its 30 s.
    bool asked_again() {
        std::lock_guard<std::mutex> lock(mutex_);
        return asked_again_;
    }

  private:
    [[noreturn]] static void child(int parent, int err, const char* resolv, const char* nss,
                                   const char* empty, const char* uid_map, const char* gid_map) {
        bool user = unshare(CLONE_NEWUSER | CLONE_NEWNS | CLONE_NEWNET) == 0;
        if (!user && (geteuid() != 0 || unshare(CLONE_NEWNS | CLONE_NEWNET) != 0))
            fail_child(parent, "unshare");
        if (user && (!write_text("/proc/self/setgroups", "deny") ||
                     !write_text("/proc/self/uid_map", uid_map) ||
                     !write_text("/proc/self/gid_map", gid_map)))
            fail_child(parent, "the user namespace's map");
        if (mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
            fail_child(parent, "a private mount namespace");
        if (mount(resolv, "/etc/resolv.conf", nullptr, MS_BIND, nullptr) != 0)
            fail_child(parent, "bind-mounting resolv.conf");
        if (access("/etc/nsswitch.conf", F_OK) == 0 &&
            mount(nss, "/etc/nsswitch.conf", nullptr, MS_BIND, nullptr) != 0)
            fail_child(parent, "bind-mounting nsswitch.conf");
        // A name service cache would ask the machine's own resolver: its socket is hidden.
        for (const char* cache : {"/run/nscd", "/var/run/nscd"})
            if (access(cache, F_OK) == 0 && mount(empty, cache, nullptr, MS_BIND, nullptr) != 0)
                fail_child(parent, "hiding nscd");
        int s = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        ifreq lo{};
        std::strcpy(lo.ifr_name, "lo");
        if (s < 0 || ioctl(s, SIOCGIFFLAGS, &lo) != 0) fail_child(parent, "the loopback");
        lo.ifr_flags = short(lo.ifr_flags | IFF_UP);
        if (ioctl(s, SIOCSIFFLAGS, &lo) != 0) fail_child(parent, "bringing the loopback up");
        close(s);
        Made m;
        m.ok = true;
        m.small_buffers = write_text("/proc/sys/net/ipv4/tcp_wmem", "4096 4096 4096") &&
                          write_text("/proc/sys/net/ipv4/tcp_rmem", "4096 4096 4096");
        int fds[2] = {bound_socket(SOCK_DGRAM, 53), bound_socket(SOCK_STREAM, 0)};
        if (fds[0] < 0 || fds[1] < 0) fail_child(parent, "sockets on 127.0.0.1");
        char control[CMSG_SPACE(sizeof fds)] = {};
        iovec io{&m, sizeof m};
        msghdr msg{};
        msg.msg_iov = &io;
        msg.msg_iovlen = 1;
        msg.msg_control = control;
        msg.msg_controllen = sizeof control;
        cmsghdr* c = CMSG_FIRSTHDR(&msg);
        c->cmsg_level = SOL_SOCKET;
        c->cmsg_type = SCM_RIGHTS;
        c->cmsg_len = CMSG_LEN(sizeof fds);
        std::memcpy(CMSG_DATA(c), fds, sizeof fds);
        if (sendmsg(parent, &msg, 0) != ssize_t(sizeof m)) _exit(77);
        close(fds[0]);
        close(fds[1]);
        // The arguments come once the parent knows the port.
        static char args[65536];
        static char* argv[256];
        ssize_t n = read(parent, args, sizeof args - 1);
        if (n <= 0) _exit(77);
        int count = 0;
        for (ssize_t i = 0; i < n && count < 255; i += ssize_t(std::strlen(args + i)) + 1)
            argv[count++] = args + i;
        argv[count] = nullptr;
        int null = open("/dev/null", O_RDWR);
        dup2(null, 0);
        dup2(null, 1);
        dup2(err, 2);
        execv(argv[0], argv);
        _exit(127);
    }

    // The name server: every question is taken and kept, none is answered. The same question
    // twice (the resolver's second attempt) ends the program: it waited for the lookup.
    void hear_questions() {
        std::set<std::string> heard;
        for (;;) {
            pollfd fds[2] = {{dns_, POLLIN, 0}, {wake_[0], POLLIN, 0}};
            if (poll(fds, 2, -1) < 0) continue;
            if (fds[1].revents) return;
            char packet[1500];
            ssize_t n = recv(dns_, packet, sizeof packet, 0);
            if (n <= 0) continue;
            std::lock_guard<std::mutex> lock(mutex_);
            ++questions_;
            if (!heard.insert(std::string(packet, std::size_t(n))).second) {
                asked_again_ = true;
                if (pid_ > 0) kill(pid_, SIGKILL);
            }
            changed_.notify_all();
        }
    }

    void read_errors() {
        char buffer[4096];
        ssize_t n;
        while ((n = read(err_, buffer, sizeof buffer)) != 0) {
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) break;
            std::lock_guard<std::mutex> lock(mutex_);
            errors_.append(buffer, std::size_t(n));
            changed_.notify_all();
        }
        std::lock_guard<std::mutex> lock(mutex_);
        errors_done_ = true;
        changed_.notify_all();
    }

    pid_t pid_ = -1;
    int to_child_ = -1, err_ = -1, dns_ = -1, listener_ = -1;
    int wake_[2] = {-1, -1};
    bool small_buffers_ = false;
    std::string why_not_;
    std::thread listen_thread_, err_thread_;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::string errors_;
    bool errors_done_ = false;
    int questions_ = 0;
    bool asked_again_ = false;
};

#define MAKE_PRIVATE_NET(net)                                                                      \
    if (!(net).made()) GTEST_SKIP() << "no private network namespace here: " << (net).why_not()

} // namespace

TEST(LinePrivateNet, LeavingWhileTheHostNameIsLookedUpDoesNotWaitForTheNameService) {
    E2eRun r;
    // The script is a FIFO that the test writes once the lookup's question has come: the
    // program opens the line (and starts the lookup) before it reads its script.
    const std::string fifo = r.dir.file("script.fifo");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    int keep = open(fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC); // holds what is written
    int writer = open(fifo.c_str(), O_WRONLY | O_CLOEXEC);
    ASSERT_GE(writer, 0);
    PrivateNetRun net(r.dir);
    MAKE_PRIVATE_NET(net);
    net.start(fifo, {"--ascii", "--line", std::string("telnet://") + SILENT_NAME});
    ASSERT_TRUE(net.wait_question()) << "the lookup never asked the test's name server";
    // The call starts in the VT100 loop (the line starts there): to the menu, and out.
    const std::string script = "key F10\nkey Alt-F10\n";
    ASSERT_EQ(write(writer, script.data(), script.size()), ssize_t(script.size()));
    close(writer);
    ChildResult result = net.wait();
    close(keep);
    EXPECT_FALSE(net.asked_again()) << "the way out waited for the name service";
    EXPECT_EQ(result.status, 0) << result.err;
}

TEST(LinePrivateNet, AModemDialGivenUpWhileItsNameIsLookedUpHoldsNothingUp) {
    E2eRun r;
    PrivateNetRun net(r.dir);
    MAKE_PRIVATE_NET(net);
    // The board greets a caller only once the given-up dial's question has come to the name
    // server: the lookup was on its way when the dial was given up, and still is.
    TestBbs::Options o{false, "GO", -1, false};
    o.before_screen = [&] { net.wait_question(); };
    TestBbs bbs(o, net.take_listener());
    const std::string silent = SILENT_NAME;
    // What the line delivers, step by step: the modem echoes commands in command mode.
    std::string delivered, script;
    auto step = [&](const std::string& keys, const std::string& answer) {
        delivered += answer;
        script += keys + "await " + std::to_string(delivered.size()) + "\n";
    };
    const std::string dial_silent = "ATS12=0DT" + silent,
                      board = "ATDT127.0.0.1:" + std::to_string(bbs.port());
    step("line " + dial_silent + "\n", dial_silent + "\r");
    // A key gives the dial up; the modem takes the next command at once.
    step("type x\n", "\r\nNO CARRIER\r\n");
    step("line " + board + "\n", board + "\r\r\nCONNECT\r\nGO");
    // Back to command mode, hung up, a dial to the silent name again, and out while it is
    // looked up.
    step("type +++\n", "\r\nOK\r\n");
    step("line ATH\n", "ATH\r\r\nOK\r\n");
    step("line ATDT" + silent + "\n", "ATDT" + silent + "\r");
    script += "key F10\nkey Alt-F10\n";
    write_file(r.dir.file("script.txt"), script);
    net.start(r.dir.file("script.txt"), {"--ascii", "--line", "modem"});
    ChildResult result = net.wait();
    EXPECT_FALSE(net.asked_again()) << "the modem waited for the name service";
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_GE(net.questions(), 1);
    EXPECT_EQ(bbs.calls(), 1);
}

TEST(LinePrivateNet, TypingForAHostThatDoesNotReadWaitsForItAndNothingIsLost) {
    E2eRun r;
    PrivateNetRun net(r.dir);
    MAKE_PRIVATE_NET(net);
    TestBbs::Options o{false, "", -1, false};
    o.read_held = true;
    TestBbs bbs(o, net.take_listener());
    // More than the port and the system's buffers hold (much more when the namespace's
    // buffers could not be made small).
    const std::size_t total =
        SERIAL_SEND_LIMIT + (net.small_buffers() ? 256 * 1024 : std::size_t(8) << 20);
    const std::string alphabet = "0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ";
    std::string text, script;
    for (std::size_t line = 0; text.size() < total; ++line) {
        std::string part;
        for (std::size_t i = 0; i < 1000; ++i) part += alphabet[(line * 7 + i) % alphabet.size()];
        text += part;
        script += "type " + part + "\n";
    }
    script += "key F10\nkey Alt-F10\n";
    write_file(r.dir.file("script.txt"), script);
    net.start(r.dir.file("script.txt"),
              {"--ascii", "--line", "raw://127.0.0.1:" + std::to_string(bbs.port())});
    // Typing waits once the port is full; then the board reads.
    ASSERT_TRUE(net.wait_error_text("typing waits until it does"))
        << "the typing never filled the port";
    bbs.read_on();
    ChildResult result = net.wait();
    EXPECT_EQ(result.status, 0) << result.err;
    ASSERT_TRUE(bbs.wait_received(text.size()));
    std::string received = bbs.received();
    EXPECT_EQ(received.size(), text.size());
    EXPECT_TRUE(received == text) << "the bytes arrived out of order";
    EXPECT_EQ(count_of(result.err, "typing waits"), 1u) << result.err;
    EXPECT_EQ(result.err.find("not sent"), std::string::npos) << result.err;
}
