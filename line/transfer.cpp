#include "line/transfer.h"
#include "line/fd.h"
#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace {
constexpr std::size_t CHILD_QUEUE_LIMIT = 256 * 1024; // host bytes held for the child
constexpr std::size_t READ_CHUNK = 64 * 1024;
// What the far end is sent when the user cancels: the protocols' cancel (eight CANs, as ZMODEM
// asks, which XMODEM and YMODEM take too), then as many backspaces to rub them out of a
// board's command line.
const char CANCEL[] = "\x18\x18\x18\x18\x18\x18\x18\x18\x08\x08\x08\x08\x08\x08\x08\x08";

bool exists(const std::string& path) {
    struct stat st;
    return lstat(path.c_str(), &st) == 0;
}

// name, or name with .1, .2, ... before nothing else: the first that is not taken in folder.
std::string free_name(const std::string& folder, const std::string& name) {
    std::string path = folder + "/" + name;
    for (int n = 1; exists(path); ++n) path = folder + "/" + name + "." + std::to_string(n);
    return path;
}

// A received file's name as it may stand in the download folder: no folders, no leading dot.
std::string safe_name(std::string name) {
    if (std::size_t slash = name.rfind('/'); slash != std::string::npos)
        name = name.substr(slash + 1);
    while (!name.empty() && name[0] == '.') name.erase(0, 1);
    return name.empty() ? "received" : name;
}

class LrzszTransfer : public LineTransfer {
  public:
    explicit LrzszTransfer(const TransferRequest& request) : request_(request) {
        progress_.upload = request.upload;
    }
    ~LrzszTransfer() override {
        if (pid_ > 0) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
            pid_ = -1;
            finish(false, "the transfer was given up");
        }
        if (fd_ >= 0) close(fd_);
        if (err_fd_ >= 0) close(err_fd_);
    }

    bool start(std::string& error) {
        std::vector<std::string> argv;
        const bool up = request_.upload;
        argv.push_back(up ? "/usr/bin/sz" : "/usr/bin/rz");
        if (access(argv[0].c_str(), X_OK) != 0) {
            error = argv[0] + " is missing: file transfers need lrzsz (apt-get install lrzsz)";
            return false;
        }
        argv.push_back("-vv");
        switch (request_.protocol) {
        case TransferProtocol::Xmodem:
            argv.push_back("--xmodem");
            break;
        case TransferProtocol::Xmodem1k:
            argv.push_back("--xmodem");
            if (up) argv.push_back("--1k");
            break;
        case TransferProtocol::Ymodem:
            argv.push_back("--ymodem");
            if (up) argv.push_back("--1k");
            break;
        case TransferProtocol::Zmodem:
            argv.push_back("--zmodem");
            break;
        }
        if (up) {
            if (request_.files.empty()) {
                error = "an upload needs a file";
                return false;
            }
            for (const std::string& f : request_.files) {
                struct stat st;
                if (stat(f.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) {
                    error = f + ": " + (errno ? std::strerror(errno) : "not a file");
                    return false;
                }
            }
            if (request_.protocol == TransferProtocol::Xmodem ||
                request_.protocol == TransferProtocol::Xmodem1k) {
                if (request_.files.size() > 1) {
                    error = "XMODEM sends one file at a time";
                    return false;
                }
            }
            argv.insert(argv.end(), request_.files.begin(), request_.files.end());
        } else {
            // Restricted: the sender's names cannot leave the folder.
            argv.push_back("--restricted");
            folder_ = request_.folder.empty() ? "." : request_.folder;
            std::string pattern = folder_ + "/.glyphex-receiving-XXXXXX";
            std::vector<char> buffer(pattern.begin(), pattern.end());
            buffer.push_back('\0');
            if (!mkdtemp(buffer.data())) {
                error = "cannot receive into " + folder_ + ": " + std::strerror(errno);
                return false;
            }
            private_ = buffer.data();
            // rz writes into files/; keep/ holds a second name of each file it makes, so that
            // what arrived survives rz removing a file it could not finish.
            if (mkdir((private_ + "/files").c_str(), 0700) != 0 ||
                mkdir((private_ + "/keep").c_str(), 0700) != 0) {
                error = "cannot receive into " + folder_ + ": " + std::strerror(errno);
                remove_private();
                return false;
            }
            if (request_.protocol == TransferProtocol::Xmodem ||
                request_.protocol == TransferProtocol::Xmodem1k) {
                // XMODEM sends no name: the one given, else "download".
                std::string name =
                    safe_name(request_.files.empty() ? "download" : request_.files[0]);
                argv.push_back(name);
                progress_.file = name;
            }
        }
        int pair[2], err[2];
        if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair) != 0 ||
            pipe2(err, O_CLOEXEC) != 0) {
            error = std::string("cannot start ") + argv[0] + ": " + std::strerror(errno);
            return false;
        }
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, pair[1], 0);
        posix_spawn_file_actions_adddup2(&actions, pair[1], 1);
        posix_spawn_file_actions_adddup2(&actions, err[1], 2);
        if (!up) posix_spawn_file_actions_addchdir_np(&actions, (private_ + "/files").c_str());
        std::vector<char*> args;
        for (std::string& a : argv) args.push_back(a.data());
        args.push_back(nullptr);
        int r = posix_spawn(&pid_, args[0], &actions, nullptr, args.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        close(pair[1]);
        close(err[1]);
        fd_ = pair[0];
        err_fd_ = err[0];
        if (r != 0) {
            pid_ = -1;
            error = std::string("cannot start ") + argv[0] + ": " + std::strerror(r);
            remove_private();
            return false;
        }
        make_nonblocking(fd_);
        make_nonblocking(err_fd_);
        return true;
    }

    void from_host(ByteQueue& from) override {
        if (pid_ < 0 || host_ended_) {
            from.clear();
            return;
        }
        std::size_t room =
            to_child_.size() < CHILD_QUEUE_LIMIT ? CHILD_QUEUE_LIMIT - to_child_.size() : 0;
        std::size_t n = std::min(room, from.size());
        to_child_.push(from.front(), n);
        from.drop(n);
    }

    void service(ByteQueue& to) override {
        if (!cancel_sent_.empty()) {
            to.push(cancel_sent_);
            cancel_sent_.clear();
        }
        if (pid_ < 0) return;
        // What rz has said, and the second names, before it is given more: it cannot then
        // have made and removed a file unseen.
        read_progress();
        keep_new_files();
        while (!to_child_.empty()) {
            ssize_t n = ::send(fd_, to_child_.front(), to_child_.size(), MSG_NOSIGNAL);
            if (n <= 0) break;
            to_child_.drop(std::size_t(n));
        }
        uint8_t buffer[READ_CHUNK];
        for (int i = 0; i < 4; ++i) {
            ssize_t n = ::read(fd_, buffer, sizeof buffer);
            if (n <= 0) break;
            to.push(buffer, std::size_t(n));
        }
        read_progress();
        keep_new_files();
        if (cancelled_ && pid_ > 0 && Clock::now() > cancel_deadline_) kill(pid_, SIGKILL);
        int status = 0;
        if (waitpid(pid_, &status, WNOHANG) == pid_) {
            pid_ = -1;
            // What it wrote last still counts.
            for (ssize_t n; (n = ::read(fd_, buffer, sizeof buffer)) > 0;)
                to.push(buffer, std::size_t(n));
            read_progress();
            bool ok = WIFEXITED(status) && WEXITSTATUS(status) == 0 && !cancelled_;
            finish(ok, ok                    ? "transfer complete"
                       : cancelled_          ? "cancelled"
                       : host_ended_         ? "the line closed before the end of the transfer"
                       : last_error_.empty() ? "the transfer failed"
                                             : last_error_);
        }
    }

    LineWait wait() const override {
        if (pid_ < 0) return {-1, 0, cancel_sent_.empty() ? -1 : 0};
        // The child's progress and end are read at turns of their own.
        return {fd_, short(POLLIN | (to_child_.empty() ? 0 : POLLOUT)), 50};
    }

    TransferProgress progress() const override { return progress_; }

    void cancel() override {
        if (pid_ < 0 || cancelled_) return;
        cancelled_ = true;
        read_progress();
        keep_files();
        // The far end is sent the protocols' cancel, and the engine the end of its input, so
        // that it ends by itself with what it wrote flushed (a signal could stop it inside a
        // write); one that does not end soon is stopped.
        cancel_sent_ = CANCEL;
        to_child_.clear();
        host_ended_ = true;
        shutdown(fd_, SHUT_WR);
        cancel_deadline_ = Clock::now() + std::chrono::seconds(5);
    }

    void end_of_host() override {
        if (pid_ < 0 || host_ended_) return;
        host_ended_ = true;
        read_progress();
        keep_files();
        // What the host sent before it went still reaches the engine first.
        while (!to_child_.empty()) {
            ssize_t n = ::send(fd_, to_child_.front(), to_child_.size(), MSG_NOSIGNAL);
            if (n <= 0) break;
            to_child_.drop(std::size_t(n));
        }
        to_child_.clear();
        shutdown(fd_, SHUT_WR);
    }

  private:
    // A second name for each new file: looked for as soon as rz names one, until it is there,
    // and a few times a second besides.
    void keep_new_files() {
        if (private_.empty() ||
            !(keep_pending_ || Clock::now() - kept_at_ > std::chrono::milliseconds(100)))
            return;
        kept_at_ = Clock::now();
        if (keep_files() > 0) keep_pending_ = false;
    }

    // stderr's lines (ended by CR or LF): the file's name, its bytes and size, the last error.
    void read_progress() {
        char buffer[4096];
        for (ssize_t n; (n = ::read(err_fd_, buffer, sizeof buffer)) > 0;) {
            for (ssize_t i = 0; i < n; ++i) {
                char c = buffer[i];
                if (c == '\r' || c == '\n') {
                    progress_line(err_line_);
                    err_line_.clear();
                } else if (err_line_.size() < 512) {
                    err_line_ += c;
                }
            }
        }
    }

    void progress_line(const std::string& line) {
        auto after = [&](const char* label, std::string& rest) {
            std::size_t at = line.find(label);
            if (at == std::string::npos) return false;
            rest = line.substr(at + std::strlen(label));
            return true;
        };
        std::string rest;
        if (after("Receiving: ", rest) || after("Sending: ", rest)) {
            progress_.file = safe_name(rest.substr(0, rest.find_last_not_of(' ') + 1));
            keep_pending_ = true;
            progress_.bytes = progress_.total = 0;
        } else if (after("Bytes received:", rest) || after("Bytes Sent:", rest)) {
            char* end = nullptr;
            progress_.bytes = std::strtoull(rest.c_str(), &end, 10);
            if (end && *end == '/') progress_.total = std::strtoull(end + 1, nullptr, 10);
        } else if (line.find("rror") != std::string::npos ||
                   line.find("ancel") != std::string::npos ||
                   line.find("aborted") != std::string::npos ||
                   line.find("Timeout") != std::string::npos) {
            std::size_t start = line.find_first_not_of(' ');
            if (start != std::string::npos) last_error_ = line.substr(start);
        }
    }

    // A second name in keep/ for each file rz has begun in files/.
    int keep_files() {
        int made = 0;
        if (private_.empty()) return made;
        if (DIR* d = opendir((private_ + "/files").c_str())) {
            while (dirent* e = readdir(d)) {
                std::string name = e->d_name;
                if (name == "." || name == "..") continue;
                std::string kept = private_ + "/keep/" + name;
                if (!exists(kept) && link((private_ + "/files/" + name).c_str(), kept.c_str()) == 0)
                    ++made;
            }
            closedir(d);
        }
        return made;
    }

    // The files of one of the private folders out to the download folder under free names.
    void move_out(const std::string& from_folder, const char* suffix) {
        DIR* d = opendir(from_folder.c_str());
        if (!d) return;
        while (dirent* e = readdir(d)) {
            std::string name = e->d_name;
            if (name == "." || name == "..") continue;
            std::string from = from_folder + "/" + name;
            struct stat st;
            if (lstat(from.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
            std::string to = free_name(folder_, safe_name(name) + suffix);
            // A link keeps an existing name safe where rename would replace it.
            if (link(from.c_str(), to.c_str()) == 0) progress_.saved.push_back(to);
        }
        closedir(d);
    }

    // The received files to their final names (or .part), the private folder removed.
    void finish(bool ok, const std::string& why) {
        progress_.finished = true;
        progress_.failed = !ok;
        progress_.why = why;
        if (private_.empty()) return;
        keep_files();
        if (ok)
            move_out(private_ + "/files", "");
        else
            move_out(private_ + "/keep", ".part");
        remove_private();
    }

    // The private folder and what is left in it (every file has its name outside by now).
    void remove_private() {
        if (private_.empty()) return;
        for (const char* sub : {"/files", "/keep"}) {
            std::string folder = private_ + sub;
            if (DIR* d = opendir(folder.c_str())) {
                while (dirent* e = readdir(d))
                    if (std::strcmp(e->d_name, ".") != 0 && std::strcmp(e->d_name, "..") != 0)
                        unlink((folder + "/" + e->d_name).c_str());
                closedir(d);
            }
            rmdir(folder.c_str());
        }
        rmdir(private_.c_str());
        private_.clear();
    }

    TransferRequest request_;
    pid_t pid_ = -1;
    int fd_ = -1, err_fd_ = -1;
    ByteQueue to_child_;
    std::string err_line_, last_error_, folder_, private_, cancel_sent_;
    bool cancelled_ = false, host_ended_ = false, keep_pending_ = false;
    using Clock = std::chrono::steady_clock;
    Clock::time_point kept_at_{}, cancel_deadline_{};
    TransferProgress progress_;
};
} // namespace

std::unique_ptr<LineTransfer> start_transfer(const TransferRequest& request, std::string& error) {
    auto t = std::make_unique<LrzszTransfer>(request);
    if (!t->start(error)) return nullptr;
    return t;
}
