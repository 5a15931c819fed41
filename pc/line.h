#pragma once
// A host line behind the PC's serial port, as the port sees it: bytes each way, what to wait on,
// the carrier. The back ends (telnet, raw TCP, a serial device, a program on a pseudo-terminal,
// a modem) live in line/ and are made by open_line (line/open.h); the port (pc/serial.h) owns
// one and services it when the front end gives it a turn.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

// Bytes waiting in one direction of the line, oldest first.
class ByteQueue {
  public:
    std::size_t size() const { return data_.size() - head_; }
    bool empty() const { return head_ == data_.size(); }
    const uint8_t* front() const { return data_.data() + head_; }
    void push(uint8_t byte) { data_.push_back(byte); }
    void push(const void* bytes, std::size_t n) {
        auto p = static_cast<const uint8_t*>(bytes);
        data_.insert(data_.end(), p, p + n);
    }
    void push(const std::string& s) { push(s.data(), s.size()); }
    uint8_t pop() {
        uint8_t b = data_[head_++];
        settle();
        return b;
    }
    // Drop the n oldest bytes.
    void drop(std::size_t n) {
        head_ += n < size() ? n : size();
        settle();
    }
    void clear() {
        data_.clear();
        head_ = 0;
    }
    // Move the bytes from the at'th on (counted from the oldest) to the end of to.
    void move_tail(std::size_t at, ByteQueue& to) {
        if (at >= size()) return;
        to.push(front() + at, size() - at);
        data_.resize(head_ + at);
        settle();
    }

  private:
    // Taken bytes are let go of once they are the larger half, so that a queue that is topped
    // up while it is never empty keeps to the size of what it holds.
    void settle() {
        if (head_ == data_.size()) {
            clear();
        } else if (head_ >= 4096 && head_ * 2 >= data_.size()) {
            data_.erase(data_.begin(), data_.begin() + std::ptrdiff_t(head_));
            head_ = 0;
        }
    }
    std::vector<uint8_t> data_;
    std::size_t head_ = 0;
};

// The emulation that the line's far end talks to: it names the terminal type and the window
// size for telnet, and the line ends of the modem's own messages.
struct LineTerminal {
    std::string type = "VT100"; // "ATASCII" on the Atari screen
    int columns = 80;
    int rows = 24;
    bool atascii = false; // lines end in 0x9B rather than CR LF
};

// What the front end waits on for the line: a descriptor and the poll events wanted. fd -1:
// nothing to wait on, but the back end wants a turn within the given milliseconds (-1 never).
struct LineWait {
    int fd = -1;
    short events = 0;
    int turn_ms = -1;
};

// A question a back end puts to the user, asked off the emulated screen: whether to trust an
// SSH host key not seen before (YesNo), a password or another secret answer (Secret: never
// echoed, never kept).
struct LineQuestion {
    enum Kind : uint8_t { None, YesNo, Secret } kind = None;
    std::string text;
};

class LineBackend {
  public:
    virtual ~LineBackend() = default;
    // Move what can move without waiting: bytes from the host into in (at most room of them),
    // bytes of out to the host (taken from out as they go). False when the line has closed;
    // why then says how, in words for the user.
    virtual bool service(ByteQueue& in, std::size_t room, ByteQueue& out, std::string& why) = 0;
    // What to wait on for the next turn; out_pending: out holds bytes to send.
    virtual LineWait wait(bool want_input, bool out_pending) const = 0;
    // The far end has a connection (carrier detect). A modem in command mode has none.
    virtual bool carrier() const { return true; }
    // After service() said the line closed: the far end refused the connection.
    virtual bool refused() const { return false; }
    // The emulation changed (a loop started).
    virtual void set_terminal(const LineTerminal&) {}
    // A message for the user about the line that is not a fault (connected, dialling).
    virtual std::string take_notice() { return {}; }
    // Bytes taken from out that the back end still holds (cheap: looked at every service).
    virtual std::size_t unsent() const { return 0; }
    // Bytes handed to the system (a socket's or a device's output queue) that the far end
    // has not yet received.
    virtual std::size_t unsent_in_system() const { return 0; }
    // The run ends, or the line has closed: what has not reached the far end is dropped for
    // good (a socket is reset rather than left to send it later). Returns how many bytes
    // that was, unsent() and unsent_in_system() together.
    virtual std::size_t give_up() { return 0; }
    // Bytes the back end has had to drop since it was last asked (a modem's call that ended
    // with bytes still on their way).
    virtual std::size_t take_dropped() { return 0; }
    // The question that waits for the user's answer (kind None: none). The line waits
    // meanwhile; answer() gives the reply (for YesNo, one starting with y or Y is yes) and
    // wipes it.
    virtual LineQuestion question() const { return {}; }
    virtual void answer(std::string& reply) { reply.clear(); }
};

// A file transfer that takes the line's bytes over while it runs: what the host sends goes to
// it instead of the program (not shown, not captured), what it makes goes to the host. The
// protocol engine behind it is a back end's business (line/transfer.h).
enum class TransferProtocol : uint8_t { Xmodem, Xmodem1k, Ymodem, Zmodem };
struct TransferRequest {
    bool upload = false;
    TransferProtocol protocol = TransferProtocol::Zmodem;
    std::vector<std::string> files; // upload: the files to send; XMODEM download: its name
    std::string folder;             // download: where received files go
};
struct TransferProgress {
    bool upload = false;           // sending, else receiving
    std::string file;              // the file on its way (empty before the first)
    uint64_t bytes = 0, total = 0; // of that file; total 0 when not known
    bool finished = false, failed = false;
    std::string why;                // when finished: what came of it, in words for the user
    std::vector<std::string> saved; // when finished: the files written (a failure's .part too)
};
class LineTransfer {
  public:
    virtual ~LineTransfer() = default;
    // Bytes from the host; the transfer takes what it can (the rest stays in from).
    virtual void from_host(ByteQueue& from) = 0;
    // Move on without waiting: bytes for the host onto to, progress read, the end noticed.
    virtual void service(ByteQueue& to) = 0;
    virtual LineWait wait() const = 0;
    virtual TransferProgress progress() const = 0;
    // The user's cancel: the far end is told, what arrived is kept as a .part file.
    virtual void cancel() = 0;
    // The line has closed: the engine reads the end of its input and ends by itself (a whole
    // file is kept, a part as a .part file).
    virtual void end_of_host() = 0;
};
// The protocol by its name (xmodem, xmodem-1k, ymodem, zmodem); false when there is none.
bool transfer_protocol_named(const std::string& name, TransferProtocol& protocol);
const char* transfer_protocol_name(TransferProtocol protocol);

// The start of a ZMODEM transfer that a sender puts on the line (ZRQINIT, "**" ZDLE "B00"),
// looked for in a stream read in pieces: where the start's first byte is in p once the whole
// of it has been seen (0 when it began in an earlier piece), or n when it has not been seen.
// matched carries how much of it the pieces so far end with.
std::size_t find_zmodem_start(const uint8_t* p, std::size_t n, int& matched);

// How a transfer is started (line/transfer.h's start_transfer): nullptr with a message.
using TransferStarter =
    std::function<std::unique_ptr<LineTransfer>(const TransferRequest&, std::string&)>;

// How a line is opened from its description (open_line of line/open.h): nullptr with a message
// in the string when it cannot be. The port keeps it to reconnect.
using LineOpener = std::function<std::unique_ptr<LineBackend>(const std::string&, std::string&)>;
