#include "frontends/render/output_file.h"
#include "pc/dos.h"
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <iterator>
#include <sys/stat.h>
#include <unistd.h>

namespace {
constexpr int ENDING_SIGNALS[] = {SIGINT, SIGTERM, SIGHUP};

// What the handler needs of the new file being written: its name and the message to give.
// Both are set and cleared with the ending signals held back, so the handler sees either the
// old pair or the new one.
std::string held_temp, held_message;
const char* volatile signal_temp = nullptr;
const char* volatile signal_message = nullptr;
volatile std::size_t signal_message_size = 0;
volatile sig_atomic_t progress_shown = 0; // the message then starts on a line of its own

void on_ending_signal(int sig) {
    if (const char* temp = signal_temp) {
        unlink(temp);
        if (const char* message = signal_message) {
            ssize_t ignored = progress_shown ? write(STDERR_FILENO, "\n", 1) : 0;
            ignored = write(STDERR_FILENO, message, signal_message_size);
            (void)ignored;
        }
    }
    struct sigaction dfl {};
    dfl.sa_handler = SIG_DFL;
    sigemptyset(&dfl.sa_mask);
    sigaction(sig, &dfl, nullptr);
    raise(sig); // delivered when the handler returns: the process ends as that signal does
}

// The ending signals held back for a scope, so that the new file's name and the file itself
// change together.
class EndingSignalsHeld {
  public:
    EndingSignalsHeld() {
        sigset_t set;
        sigemptyset(&set);
        for (int sig : ENDING_SIGNALS) sigaddset(&set, sig);
        sigprocmask(SIG_BLOCK, &set, &old_);
    }
    ~EndingSignalsHeld() { sigprocmask(SIG_SETMASK, &old_, nullptr); }
    EndingSignalsHeld(const EndingSignalsHeld&) = delete;
    EndingSignalsHeld& operator=(const EndingSignalsHeld&) = delete;

  private:
    sigset_t old_;
};

void hold_for_signal(const std::string& temp, const std::string& path) {
    if (temp.empty()) return;
    held_temp = temp;
    held_message = "glyphex render: stopped by a signal; " + path + " is left as it was\n";
    signal_message_size = held_message.size();
    signal_message = held_message.c_str();
    signal_temp = held_temp.c_str();
}

void release_for_signal() {
    signal_temp = nullptr;
    signal_message = nullptr;
}
} // namespace

void render_catch_ending_signals() {
    // A signal ignored when the process started (nohup, a background job) stays ignored.
    static bool ignored_at_start[std::size(ENDING_SIGNALS)];
    static bool looked = false;
    for (std::size_t i = 0; i < std::size(ENDING_SIGNALS); ++i) {
        if (!looked) {
            struct sigaction now {};
            sigaction(ENDING_SIGNALS[i], nullptr, &now);
            ignored_at_start[i] = now.sa_handler == SIG_IGN;
        }
        if (ignored_at_start[i]) continue;
        struct sigaction act {};
        act.sa_handler = on_ending_signal;
        sigemptyset(&act.sa_mask);
        for (int sig : ENDING_SIGNALS) sigaddset(&act.sa_mask, sig);
        sigaction(ENDING_SIGNALS[i], &act, nullptr);
    }
    looked = true;
    // A file size limit fails the write (EFBIG) as a full disk does, instead of ending the
    // process with the new file left behind.
    std::signal(SIGXFSZ, SIG_IGN);
}

void render_progress_shown(bool shown) {
    progress_shown = shown ? 1 : 0;
}

RenderOutput::~RenderOutput() {
    abandon();
}

std::string render_output_exists(const std::string& path) {
    return path + " is there already: render replaces only with --force or a name given with -o";
}

namespace {
// Put temp in place as target unless something is called target already (errno EEXIST then).
bool rename_no_replace(const std::string& temp, const std::string& target) {
    if (renameat2(AT_FDCWD, temp.c_str(), AT_FDCWD, target.c_str(), RENAME_NOREPLACE) == 0)
        return true;
    if (errno != EINVAL && errno != ENOSYS) return false;
    // A file system without that rename: a second name that fails where one exists, then the
    // temporary one removed.
    if (link(temp.c_str(), target.c_str()) == 0) {
        unlink(temp.c_str());
        return true;
    }
    if (errno != EPERM && errno != EOPNOTSUPP) return false;
    // Nor links (FAT): a look, then the rename.
    struct stat there;
    if (lstat(target.c_str(), &there) == 0) {
        errno = EEXIST;
        return false;
    }
    return rename(temp.c_str(), target.c_str()) == 0;
}
} // namespace

bool RenderOutput::open(Pc& pc, const std::string& path, std::string& error, bool replace) {
    abandon();
    path_ = path;
    replace_ = replace;
    struct stat there;
    if (!replace && lstat(path.c_str(), &there) == 0) {
        error = render_output_exists(path);
        return false;
    }
    DosReplacement r;
    EndingSignalsHeld held;
    if (!dos_replace_open(pc, path.c_str(), r, false)) {
        int e = errno;
        struct stat st;
        if (stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode))
            error = path + ": no new file can be made beside it (" + std::strerror(e) +
                    "), and it is replaced only whole";
        else
            error = path + ": " + std::strerror(e);
        return false;
    }
    stream_ = r.stream;
    temp_ = r.temp;
    target_ = r.target;
    hold_for_signal(temp_, path_);
    return true;
}

bool RenderOutput::commit(Pc& pc, std::string& error) {
    if (!stream_) {
        error = path_ + ": not open";
        return false;
    }
    // The long part (the data to the disk) with the signals free, so that one stops it there.
    bool ok = std::fflush(stream_) == 0 && !std::ferror(stream_);
    if (ok && !temp_.empty()) ok = fsync(fileno(stream_)) == 0;
    if (!ok) {
        error = path_ + ": " + std::strerror(errno);
        abandon();
        return false;
    }
    EndingSignalsHeld held;
    if (!temp_.empty()) {
        // Synced once: closed and moved into place.
        ok = std::fclose(stream_) == 0;
        stream_ = nullptr;
        ok = ok && (replace_ ? rename(temp_.c_str(), target_.c_str()) == 0
                             : rename_no_replace(temp_, target_));
        if (!ok) {
            error =
                errno == EEXIST ? render_output_exists(path_) : path_ + ": " + std::strerror(errno);
            unlink(temp_.c_str());
        }
        release_for_signal();
        temp_.clear();
        return ok;
    }
    // The name itself written (a device, a FIFO), opened through the PC's files.
    DosReplacement r{stream_, temp_, target_};
    stream_ = nullptr;
    ok = dos_replace_commit(pc, r);
    if (!ok) error = path_ + ": " + std::strerror(errno);
    release_for_signal();
    return ok;
}

void RenderOutput::abandon() {
    if (!stream_) return;
    EndingSignalsHeld held;
    std::fclose(stream_);
    stream_ = nullptr;
    if (!temp_.empty()) unlink(temp_.c_str());
    release_for_signal();
    temp_.clear();
}
