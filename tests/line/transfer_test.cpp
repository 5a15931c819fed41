// File transfers through lrzsz, the transfer alone: a peer sz or rz on the far end of a socket
// pair, the bytes carried between it and the transfer as the serial port carries them.
#include "line/transfer.h"
#include "support/host.h"
#include <csignal>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace {
// Every byte value, the protocols' own control bytes and ATASCII's end of line among them,
// then more to fill several blocks.
std::string every_byte(std::size_t size) {
    std::string s;
    for (int i = 0; i < 256; ++i) s += char(i);
    s += std::string("\x18\x18\x11\x13\xFF\xFF\x9B\x0D\x0A\x10\x7F\x81\x8D\x91\x93", 15);
    uint32_t x = 12345;
    while (s.size() < size) {
        x = x * 1103515245 + 12345;
        s += char(x >> 24);
    }
    return s;
}

// The far end: a program with the socket as its standard input and output, in folder.
struct Peer {
    pid_t pid = -1;
    int fd = -1; // our end
    Peer(const std::vector<std::string>& argv, const std::string& folder) {
        int sv[2];
        socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, sv);
        posix_spawn_file_actions_t a;
        posix_spawn_file_actions_init(&a);
        posix_spawn_file_actions_adddup2(&a, sv[1], 0);
        posix_spawn_file_actions_adddup2(&a, sv[1], 1);
        posix_spawn_file_actions_addopen(&a, 2, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addchdir_np(&a, folder.c_str());
        std::vector<char*> args;
        std::vector<std::string> copy = argv;
        for (std::string& s : copy) args.push_back(s.data());
        args.push_back(nullptr);
        posix_spawn(&pid, args[0], &a, nullptr, args.data(), environ);
        posix_spawn_file_actions_destroy(&a);
        close(sv[1]);
        fd = sv[0];
        fcntl(fd, F_SETFL, O_NONBLOCK);
    }
    // Waits for the program to end, reading what it still sends meanwhile: a sender blocked on
    // a full socket would never read the cancel. After a minute it is killed.
    int finish() {
        int status = -1;
        auto start = Clock::now();
        while (pid > 0) {
            pid_t done = waitpid(pid, &status, WNOHANG);
            if (done == pid || done < 0) break;
            if (seconds_since(start) > 60) {
                ADD_FAILURE() << "the far end did not end";
                kill(pid, SIGKILL);
                waitpid(pid, &status, 0);
                break;
            }
            pollfd p{fd, POLLIN, 0};
            if (poll(&p, 1, 50) > 0) {
                uint8_t sink[65536];
                if (read(fd, sink, sizeof sink) <= 0) usleep(10000);
            }
        }
        pid = -1;
        return status;
    }
    ~Peer() {
        if (pid > 0) { // never -1, which would be every process
            kill(pid, SIGKILL);
            finish();
        }
        close(fd);
    }
};

// Carry bytes until the transfer has finished; cancel_after: cancel once that many bytes have
// come from the peer; stop_peer_after: kill the peer then (a board that stops in the middle).
TransferProgress carry(LineTransfer& t, Peer& peer, std::size_t cancel_after = 0,
                       std::size_t stop_peer_after = 0) {
    ByteQueue from, to;
    std::size_t came = 0;
    bool cancelled = false, peer_gone = false;
    auto start = Clock::now();
    while (!t.progress().finished && seconds_since(start) < 120) {
        uint8_t buffer[65536];
        ssize_t n = peer_gone ? 0 : read(peer.fd, buffer, sizeof buffer);
        if (n > 0) {
            from.push(buffer, std::size_t(n));
            came += std::size_t(n);
        } else if (n == 0 && !peer_gone) {
            peer_gone = true;
            t.end_of_host(); // the line closed
        }
        if (cancel_after && !cancelled && came >= cancel_after) {
            cancelled = true;
            t.cancel();
        }
        if (stop_peer_after && peer.pid > 0 && came >= stop_peer_after) {
            kill(peer.pid, SIGKILL);
            peer.finish();
        }
        t.from_host(from);
        t.service(to);
        while (!to.empty() && !peer_gone) {
            ssize_t w = send(peer.fd, to.front(), to.size(), MSG_NOSIGNAL);
            if (w <= 0) break;
            to.drop(std::size_t(w));
        }
        if (peer_gone) to.clear();
        LineWait w = t.wait();
        pollfd p[2] = {{peer.fd, POLLIN, 0}, {w.fd, w.events, 0}};
        poll(p, w.fd >= 0 ? 2 : 1, 20);
    }
    return t.progress();
}
} // namespace

TEST(Transfer, EveryProtocolCarriesEveryByteBothWays) {
    struct Case {
        TransferProtocol protocol;
        std::size_t size;
    };
    const Case cases[] = {
        {TransferProtocol::Xmodem, 3000},
        {TransferProtocol::Xmodem1k, 5000},
        {TransferProtocol::Ymodem, 70000},
        {TransferProtocol::Zmodem, 1 << 20},
    };
    for (const Case& c : cases) {
        const std::string name = transfer_protocol_name(c.protocol);
        const std::string content = every_byte(c.size);
        const bool xmodem =
            c.protocol == TransferProtocol::Xmodem || c.protocol == TransferProtocol::Xmodem1k;
        const std::string flag = xmodem ? "--xmodem" : "--" + std::string(name);
        {
            // Download: the peer sends.
            TempDir far, here;
            write_file(far.file("art.bin"), content);
            Peer peer({"/usr/bin/sz", flag, "art.bin"}, far.path);
            std::string error;
            auto t = start_transfer({false, c.protocol, {"art.bin"}, here.path}, error);
            ASSERT_TRUE(t) << error;
            TransferProgress p = carry(*t, peer);
            EXPECT_FALSE(p.failed) << name << ": " << p.why;
            EXPECT_EQ(peer.finish(), 0) << name;
            // XMODEM pads the last block with SUBs up to its size.
            std::string got = read_file(here.file("art.bin"));
            if (xmodem) {
                ASSERT_GE(got.size(), content.size()) << name;
                EXPECT_EQ(got.substr(content.size()).find_first_not_of('\x1A'), std::string::npos);
                got.resize(content.size());
            }
            EXPECT_TRUE(got == content) << name << " download differs";
            EXPECT_EQ(p.saved, std::vector<std::string>{here.file("art.bin")}) << name;
        }
        {
            // Upload: the peer receives.
            TempDir far, here;
            write_file(here.file("up.bin"), content);
            std::vector<std::string> argv = {"/usr/bin/rz", flag};
            if (xmodem) argv.push_back("up.bin");
            Peer peer(argv, far.path);
            std::string error;
            auto t = start_transfer({true, c.protocol, {here.file("up.bin")}, ""}, error);
            ASSERT_TRUE(t) << error;
            TransferProgress p = carry(*t, peer);
            EXPECT_FALSE(p.failed) << name << ": " << p.why;
            EXPECT_EQ(peer.finish(), 0) << name;
            std::string got = read_file(far.file("up.bin"));
            if (xmodem) got.resize(std::min(got.size(), content.size()));
            EXPECT_TRUE(got == content) << name << " upload differs";
        }
    }
}

TEST(Transfer, AFileNeverReplacesAnotherAndAnEndBeforeTheEndKeepsAPart) {
    const std::string content = every_byte(1 << 20);
    TempDir far, here;
    write_file(far.file("art.bin"), content);
    write_file(here.file("art.bin"), "mine");
    std::string error;
    {
        // An existing file keeps its name and its bytes; the new one gets the next free name.
        Peer peer({"/usr/bin/sz", "--zmodem", "art.bin"}, far.path);
        auto t = start_transfer({false, TransferProtocol::Zmodem, {}, here.path}, error);
        ASSERT_TRUE(t) << error;
        TransferProgress p = carry(*t, peer);
        EXPECT_FALSE(p.failed) << p.why;
        EXPECT_EQ(read_file(here.file("art.bin")), "mine");
        EXPECT_TRUE(read_file(here.file("art.bin.1")) == content);
    }
    struct Case {
        const char* what;
        bool cancel; // cancelled here, else the board stops
    };
    for (const Case c : {Case{"cancelled", true}, Case{"the board stopped", false}}) {
        TempDir into;
        Peer peer({"/usr/bin/sz", "--zmodem", "art.bin"}, far.path);
        auto t = start_transfer({false, TransferProtocol::Zmodem, {}, into.path}, error);
        ASSERT_TRUE(t) << error;
        TransferProgress p = carry(*t, peer, c.cancel ? 200000 : 0, c.cancel ? 0 : 200000);
        EXPECT_TRUE(p.failed) << c.what;
        ASSERT_EQ(p.saved.size(), 1u) << c.what;
        EXPECT_EQ(p.saved[0], into.file("art.bin.part")) << c.what;
        std::string part = read_file(into.file("art.bin.part"));
        EXPECT_GT(part.size(), 0u) << c.what;
        EXPECT_LT(part.size(), content.size()) << c.what;
        EXPECT_TRUE(content.compare(0, part.size(), part) == 0) << c.what;
        // No final name, and the private folder is gone.
        EXPECT_EQ(run_program({"/bin/ls", "-A", into.path}, "").out, "art.bin.part\n");
        // A cancel is seen by the sender: it ends with a failure.
        if (c.cancel) {
            EXPECT_NE(peer.finish(), 0);
        }
    }
}

TEST(Transfer, TheStartOfAZmodemSendIsFoundAcrossPieces) {
    const std::string stream = "menu text **\x18"
                               "B00000000000000\r\x8a\x11";
    for (std::size_t cut = 0; cut <= stream.size(); ++cut) {
        int matched = 0;
        std::size_t a =
            find_zmodem_start(reinterpret_cast<const uint8_t*>(stream.data()), cut, matched);
        std::size_t b = find_zmodem_start(reinterpret_cast<const uint8_t*>(stream.data()) + cut,
                                          stream.size() - cut, matched);
        std::size_t at = a < cut ? a : cut + b;
        if (cut >= 16) {
            EXPECT_EQ(a, 10u) << cut; // whole in the first piece
        } else {
            EXPECT_EQ(a, cut) << cut;
            // Begun in the first piece: the second's start, else where it begins in it.
            EXPECT_EQ(at, cut <= 10 ? 10u : cut) << cut;
        }
    }
    int matched = 0;
    const std::string none = "***x**\x18"
                             "A00 *\x18"
                             "B00";
    EXPECT_EQ(
        find_zmodem_start(reinterpret_cast<const uint8_t*>(none.data()), none.size(), matched),
        none.size());
    const std::string three = "***\x18"
                              "B00";
    matched = 0;
    EXPECT_EQ(
        find_zmodem_start(reinterpret_cast<const uint8_t*>(three.data()), three.size(), matched),
        1u);
}
