/*
 * Starts the system's sshd as a child process with files made in a temporary folder: keys, a
 * configuration, and a shell script that plays the board. The constructor does all the work in
 * order, since the configuration names the files written before it, and it returns only when
 * sshd's log says that it listens or the attempts are used up. pid_ stays -1 until then, which is
 * what started() reports and what keeps the retry loop going. The destructor ends the child and
 * reaps it.
 */
#include "support/test_sshd.h"
#include "support/test_bbs.h"
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {
const char* SSHD = "/usr/sbin/sshd";

// The login must name a real account, so it is the one that the test runs under.
std::string user_name() {
    passwd* pw = getpwuid(getuid());
    return pw ? pw->pw_name : "root";
}

bool keygen(const std::string& file) {
    return run_program({find_in_path("ssh-keygen"), "-q", "-t", "ed25519", "-N", "", "-C", "test",
                        "-f", file},
                       "")
               .status == 0;
}

// "TYPE BASE64" of a public key file.
std::string public_key(const std::string& file) {
    std::string text = read_file(file);
    std::size_t second = text.find(' ', text.find(' ') + 1);
    return text.substr(0, second);
}
} // namespace

TestSshd::TestSshd(const std::string& screen) {
    if (access(SSHD, X_OK) != 0) {
        failure_ = std::string(SSHD) + " is missing (tools/deps.sh installs openssh-server)";
        return;
    }
    // Only host_key and client_key are used by the server. other_key serves just to make a known
    // hosts line that does not match.
    if (!keygen(dir_.file("host_key")) || !keygen(dir_.file("client_key")) ||
        !keygen(dir_.file("other_key"))) {
        failure_ = "ssh-keygen failed";
        return;
    }
    // sshd accepts this key alone, as the configuration below turns passwords off.
    write_file(dir_.file("authorized_keys"), read_file(dir_.file("client_key.pub")));
    write_file(dir_.file("screen.bin"), screen);
    write_file(dir_.file("board.sh"),
               "printf 'WELCOME %s %s\\r\\n' \"$TERM\" \"$(stty size)\"\ncat " +
                   dir_.file("screen.bin") +
                   "\nwhile IFS= read -r l; do case \"$l\" in *size*) printf 'SIZE %s\\r\\n' "
                   "\"$(stty size)\";; *) printf '%s\\r\\n' \"$l\";; esac; done\n");
    // sshd run by root wants its privilege separation folder, which a container may lack.
    if (geteuid() == 0) mkdir("/run/sshd", 0755);
    // The port from closed_port() is free only at that moment, so another process may take it
    // before sshd does. Each of the up to five attempts takes a new port and writes the
    // configuration again.
    for (int attempt = 0; attempt < 5 && pid_ < 0; ++attempt) {
        port_ = closed_port();
        write_file(dir_.file("sshd_config"),
                   "Port " + std::to_string(port_) +
                       "\nListenAddress 127.0.0.1\n"
                       "HostKey " +
                       dir_.file("host_key") + "\nAuthorizedKeysFile " +
                       dir_.file("authorized_keys") +
                       "\nPidFile none\nUsePAM no\nStrictModes no\nPermitRootLogin yes\n"
                       "PasswordAuthentication no\nKbdInteractiveAuthentication no\n"
                       "PrintMotd no\nPrintLastLog no\nAcceptEnv none\nLogLevel VERBOSE\n"
                       "ForceCommand /bin/sh " +
                       dir_.file("board.sh") + "\n");
        std::string log = dir_.file("sshd.log");
        pid_t pid = fork();
        if (pid == 0) {
            int fd = open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            // The -e option sends sshd's log to standard error, which this makes the log file that
            // the parent reads.
            dup2(fd, 2);
            int null = open("/dev/null", O_RDWR);
            dup2(null, 0);
            dup2(null, 1);
            std::string config = dir_.file("sshd_config");
            // With -D sshd stays in the foreground, so the forked pid is the server itself and can
            // be waited for and killed.
            execl(SSHD, SSHD, "-D", "-e", "-f", config.c_str(), static_cast<char*>(nullptr));
            // Reached only if execl fails. _exit leaves without running the exit handlers copied
            // from the test process.
            _exit(127);
        }
        // The sign that it listens is its own line in the log; an exit is a failure.
        auto start = Clock::now();
        while (seconds_since(start) < 60) {
            if (read_file(log).find("Server listening on 127.0.0.1 port") != std::string::npos) {
                pid_ = pid;
                break;
            }
            int status = 0;
            // WNOHANG only looks: if sshd has exited already, there is no use in waiting out the
            // 60 seconds.
            if (waitpid(pid, &status, WNOHANG) == pid) break;
            pause_ms(10);
        }
        if (pid_ < 0) {
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
            failure_ = "sshd did not start: " + read_file(log);
        }
    }
}

TestSshd::~TestSshd() {
    // A server that never started leaves pid_ at -1, and kill() with -1 would signal every process
    // it may reach.
    if (pid_ > 0) {
        kill(pid_, SIGTERM);
        waitpid(pid_, nullptr, 0);
    }
}

std::string TestSshd::spec() const {
    return "ssh://" + user_name() + "@127.0.0.1:" + std::to_string(port_);
}

std::string TestSshd::known_hosts_line() const {
    return "[127.0.0.1]:" + std::to_string(port_) + " " + public_key(dir_.file("host_key.pub")) +
           "\n";
}

std::string TestSshd::other_known_hosts_line() const {
    return "[127.0.0.1]:" + std::to_string(port_) + " " + public_key(dir_.file("other_key.pub")) +
           "\n";
}
