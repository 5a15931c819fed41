#include "frontends/headless/headless.h"
#include "frontends/common/transfer_text.h"
#include "frontends/headless/snapshot.h"
#include "pc/dos.h"
#include "pc/keyboard_bios.h"
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

HeadlessFrontend::HeadlessFrontend(std::vector<ScriptCommand> script) : script_(std::move(script)) {
    for (const ScriptCommand& cmd : script_)
        if (cmd.kind == ScriptCommand::Edit) edits_ = true;
}

void HeadlessFrontend::advance(Pc& pc, bool waiting) {
    if (edits_ && !editor_attached_) {
        editor_.attach(pc); // from the first turn on, every key the loop takes is a step
        editor_attached_ = true;
    }
    if (editing_) {
        if (!edited(pc, script_[next_])) return;
        ++next_;
    }
    // A paste goes on at the pace the buffer takes it. Typed keys that follow it in the script
    // are typed at once (a key typed during a paste ends it); every other command waits for it.
    paste_.feed(pc);
    bool typed_next = next_ < script_.size() && script_[next_].kind == ScriptCommand::Keys;
    if (paste_.active() && !typed_next) return;
    if (!keyboard_empty(pc) && !paste_.active()) return; // the key before has not been taken
    if (idle_left_ > 0 && !waiting) {
        --idle_left_;
        return;
    }
    idle_left_ = 0;
    while (next_ < script_.size()) {
        const ScriptCommand& cmd = script_[next_];
        switch (cmd.kind) {
        case ScriptCommand::Keys:
            if (next_key_ < cmd.keys.size()) {
                paste_.typed(pc);
                keyboard_push(pc, cmd.keys[next_key_].ch, cmd.keys[next_key_].scan);
                if (++next_key_ == cmd.keys.size()) {
                    next_key_ = 0;
                    ++next_;
                }
                return;
            }
            ++next_;
            break;
        case ScriptCommand::Paste:
            ++next_;
            paste_.add_text(pc, cmd.text); // as the screen now showing has the characters
            if (!keyboard_empty(pc) || paste_.active()) return;
            break;
        case ScriptCommand::Idle:
            ++next_;
            if (!waiting && cmd.idle_polls > 0) {
                idle_left_ = cmd.idle_polls - 1; // this poll is the first of them
                return;
            }
            break;
        case ScriptCommand::Await:
            if (!awaited(pc, cmd)) return; // the loop takes what came and polls again
            ++next_;
            break;
        case ScriptCommand::Transfer:
            if (!transferred(pc, cmd)) return;
            ++next_;
            break;
        case ScriptCommand::HangUp:
        case ScriptCommand::Reconnect: {
            ++next_;
            bool done =
                cmd.kind == ScriptCommand::HangUp ? serial_hang_up(pc) : serial_reconnect(pc);
            if (!done)
                std::fprintf(stderr, "glyphex: script line %d: %s\n", cmd.line,
                             cmd.kind == ScriptCommand::HangUp ? "no line is open to hang up"
                                                               : "no line to reconnect");
            break;
        }
        case ScriptCommand::Snapshot: {
            std::string error;
            if (!write_snapshot(pc, cmd.snapshot, cmd.file, error)) {
                std::fprintf(stderr, "glyphex: script line %d: %s\n", cmd.line, error.c_str());
                throw PowerOff{2};
            }
            ++next_;
            break;
        }
        case ScriptCommand::Edit:
            if (!edited(pc, cmd)) return;
            ++next_;
            break;
        case ScriptCommand::Exit:
            throw PowerOff{0};
        }
    }
    throw PowerOff{0}; // the script has run out
}

bool HeadlessFrontend::awaited(Pc& pc, const ScriptCommand& cmd) {
    using Clock = std::chrono::steady_clock;
    SerialPort& s = pc.serial;
    bool closed = !s.line && s.received.empty();
    if (!awaiting_) {
        awaiting_ = true;
        await_deadline_ = Clock::now() + std::chrono::milliseconds(cmd.await_ms);
        await_count_only_ = !cmd.await_close && !cmd.await_transfer && cmd.await_text.empty();
        await_bytes_ = cmd.await_bytes;
        if (!cmd.await_text.empty()) {
            watch_.start(cmd.await_text);
            s.observer = &watch_;
        }
    }
    bool met = cmd.await_close           ? closed
               : cmd.await_transfer      ? !s.transfer && s.transfers_finished > transfers_seen_
               : !cmd.await_text.empty() ? watch_.seen() || closed
                                         : s.delivered >= cmd.await_bytes || closed;
    if (met && cmd.await_transfer) transfers_seen_ = s.transfers_finished;
    if (met) {
        awaiting_ = false;
        s.observer = nullptr;
        return true;
    }
    auto left = await_deadline_ - Clock::now();
    if (left <= Clock::duration::zero()) {
        s.observer = nullptr;
        std::fprintf(stderr,
                     "glyphex: script line %d: the line delivered %llu bytes and %s within %llu "
                     "s\n",
                     cmd.line, static_cast<unsigned long long>(s.delivered),
                     s.line ? "is still open" : "has closed",
                     static_cast<unsigned long long>(cmd.await_ms / 1000));
        throw PowerOff{2};
    }
    if (!s.received.empty()) return false; // the program has bytes to take first
    int ms = int(std::chrono::duration_cast<std::chrono::milliseconds>(left).count()) + 1;
    wait_for_line(pc, ms);
    return false;
}

void HeadlessFrontend::wait_for_line(Pc& pc, int ms) {
    // Nothing waits: sleep until the line has something, a little at a time.
    LineWait w = serial_wait(pc);
    if (ms > 50) ms = 50;
    if (w.turn_ms >= 0 && w.turn_ms < ms) ms = w.turn_ms;
    if (w.fd >= 0) {
        pollfd p{w.fd, w.events, 0};
        ::poll(&p, 1, ms);
    } else if (ms > 0) {
        ::poll(nullptr, 0, ms);
    }
    serial_service(pc);
}

bool HeadlessFrontend::transferred(Pc& pc, const ScriptCommand& cmd) {
    using Clock = std::chrono::steady_clock;
    SerialPort& s = pc.serial;
    if (!transferring_) {
        TransferRequest request;
        request.upload = cmd.upload;
        transfer_protocol_named(cmd.protocol, request.protocol);
        request.files = cmd.files;
        std::string error;
        if (!serial_start_transfer(pc, request, error)) {
            std::fprintf(stderr, "glyphex: script line %d: %s\n", cmd.line, error.c_str());
            throw PowerOff{2};
        }
        transferring_ = true;
        progress_said_ = Clock::now();
    }
    if (s.transfer) {
        // Its progress once a second, as the strip shows it.
        if (Clock::now() - progress_said_ >= std::chrono::seconds(1)) {
            progress_said_ = Clock::now();
            std::fprintf(
                stderr, "glyphex: transfer: %s\n",
                transfer_text(s.transfer->progress(), Clock::now() - s.transfer_started).c_str());
        }
        wait_for_line(pc, 50);
        if (s.transfer) return false;
    }
    transferring_ = false;
    transfers_seen_ = s.transfers_finished;
    return true;
}

bool HeadlessFrontend::edited(Pc& pc, const ScriptCommand& cmd) {
    auto stop = [&cmd](const std::string& why) {
        std::fprintf(stderr, "glyphex: script line %d: %s\n", cmd.line, why.c_str());
        throw PowerOff{2};
    };
    if (!editing_) {
        std::string error;
        const int* a = cmd.args;
        if (cmd.edit == EditKind::Undo || cmd.edit == EditKind::Redo) {
            bool undo = cmd.edit == EditKind::Undo;
            int made = undo ? editor_.undo(pc, a[0], error) : editor_.redo(pc, a[0], error);
            if (made < 0) stop(error);
            if (made < a[0])
                std::fprintf(stderr, "glyphex: script line %d: %s %d of %d steps\n", cmd.line,
                             undo ? "undid" : "redid", made, a[0]);
            return true;
        }
        if (cmd.edit == EditKind::Drag)
            return editor_.select(a[0], a[1], a[2], a[3], error) || (stop(error), true);
        if (!Editor::on_atascii_screen(pc)) stop("the editor works on the Atari screen only");
        bool ok = false;
        switch (cmd.edit) {
        case EditKind::Click:
            ok = editor_.click(a[0], a[1], error);
            break;
        case EditKind::Pick:
            ok = editor_.pick(uint8_t(a[0]), error);
            break;
        case EditKind::Copy:
            ok = editor_.copy(error);
            break;
        case EditKind::Cut:
            ok = editor_.cut(error);
            break;
        case EditKind::PasteBlock:
            ok = editor_.paste(error);
            break;
        case EditKind::Fill:
            ok = editor_.fill(uint8_t(a[0]), error);
            break;
        case EditKind::Flip:
            ok = editor_.flip(error);
            break;
        default:
            break;
        }
        if (!ok) stop(error);
        editing_ = true;
    }
    editor_.turn(pc);
    std::string error = editor_.take_error();
    if (!error.empty()) stop(error);
    if (editor_.busy()) return false;
    editing_ = false;
    return true;
}

void HeadlessFrontend::poll(Pc& pc, bool) {
    // The turn of most polls: one more of an idle command's polls, with no paste going on and
    // no key in the buffer; advance would do just this.
    if (idle_left_ > 0 && !paste_.active() && keyboard_empty(pc)) {
        --idle_left_;
        return;
    }
    // An await while the program has the line's bytes to take: what it waits for is looked at
    // here, the clock (and the rest of the turn) only every so many polls, as reading the
    // clock at every poll would cost more than the bytes.
    if (awaiting_ && !pc.serial.received.empty() && ++await_polls_ % AWAIT_CLOCK_POLLS != 0 &&
        !paste_.active() && keyboard_empty(pc)) {
        if (await_count_only_) {
            if (pc.serial.delivered < await_bytes_) return;
        } else {
            const ScriptCommand& cmd = script_[next_];
            bool met = !cmd.await_text.empty() ? watch_.seen()
                       : cmd.await_close || cmd.await_transfer
                           ? false
                           : pc.serial.delivered >= cmd.await_bytes;
            if (!met) return;
        }
    }
    advance(pc, false);
}
// The polls of an idle command are quiet while no paste is going on, and those of an await for
// a count of bytes until the count or the look at the clock comes, while bytes wait (the
// program takes one a step); the caller sees that the buffer is empty.
uint64_t HeadlessFrontend::quiet_polls(const Pc& pc) const {
    if (paste_.active()) return 0;
    if (idle_left_ > 0) return idle_left_;
    if (!awaiting_ || !await_count_only_) return 0;
    const SerialPort& s = pc.serial;
    uint64_t quiet = AWAIT_CLOCK_POLLS - 1 - await_polls_ % AWAIT_CLOCK_POLLS;
    uint64_t by_count = await_bytes_ > s.delivered ? await_bytes_ - s.delivered - 1 : 0;
    uint64_t by_bytes = s.received.empty() ? 0 : s.received.size() - 1;
    return std::min({quiet, by_count, by_bytes});
}
void HeadlessFrontend::skip_polls(Pc&, uint64_t n) {
    if (idle_left_ > 0)
        idle_left_ -= n < idle_left_ ? n : idle_left_;
    else if (awaiting_)
        await_polls_ += unsigned(n);
}
void HeadlessFrontend::wait_key(Pc& pc) {
    advance(pc, true);
}
void HeadlessFrontend::delay(Pc& pc, uint32_t ms) {
    pc.clock_ms += ms;
}
int HeadlessFrontend::run_child(Pc& pc, const std::vector<std::string>& argv) {
    return run_child_on_console(pc, argv);
}

namespace {
// Whether a FIFO opened without waiting has a program that writes to it, or bytes that one
// left there; the bytes of the read that tells go to text.
bool fifo_has_writer(int fd, std::string& text) {
    char buffer[4096];
    ssize_t n;
    while ((n = ::read(fd, buffer, sizeof buffer)) < 0 && errno == EINTR) {
    }
    if (n > 0) text.assign(buffer, std::size_t(n));
    return n != 0; // 0: empty and no writer; -1 EAGAIN: a writer with nothing written yet
}

// The whole script file, or one byte more than the bound; false with a message. The open never
// waits: a folder and a FIFO that no program writes to (whose first read would wait for one) are
// refused at once. A FIFO that a program writes is read to its end, as slowly as it comes.
bool read_script_file(const std::string& path, std::string& text, std::string& error) {
    int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        error = path + ": cannot read the script: " + std::strerror(errno);
        return false;
    }
    struct stat st;
    const char* refused = nullptr;
    if (fstat(fd, &st) != 0)
        refused = "cannot read the script";
    else if (S_ISDIR(st.st_mode))
        refused = "is a folder";
    else if (S_ISFIFO(st.st_mode) && !fifo_has_writer(fd, text))
        refused = "a FIFO that no program writes to";
    else if (fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK) != 0)
        refused = "cannot read the script";
    char buffer[65536];
    while (!refused && text.size() <= MAX_SCRIPT_BYTES) {
        ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) refused = "cannot read the script";
        if (n <= 0) break;
        text.append(buffer, std::size_t(n));
    }
    ::close(fd);
    if (refused) error = path + ": " + refused;
    return !refused;
}
} // namespace

std::unique_ptr<HeadlessFrontend> load_headless_script(const std::string& path,
                                                       std::string& error) {
    // A script is read whole before the run; an endless one (a device, a FIFO) is stopped at
    // the bound.
    std::string text;
    if (!read_script_file(path, text, error)) return nullptr;
    if (text.size() > MAX_SCRIPT_BYTES) {
        error =
            path + ": the script is longer than " + std::to_string(MAX_SCRIPT_BYTES >> 20) + " MiB";
        return nullptr;
    }
    std::vector<ScriptCommand> script;
    if (!parse_script(text, script, error)) {
        error = path + ": " + error;
        return nullptr;
    }
    return std::make_unique<HeadlessFrontend>(std::move(script));
}
