// serial:/dev/DEVICE[,SPEED][,rtscts]: a serial device through termios, 8 data bits, no
// parity, one stop bit, raw; hardware flow control when asked for.
#include "line/backends.h"
#include "line/fd.h"
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>
#include <utility>

namespace {
// Opens a terminal device, puts it into raw mode and wraps it as a LineBackend. make_serial_line()
// returns null with error filled in when a step fails, and the descriptor passes to SerialLine
// only after the last step has worked. From then on service() moves bytes both ways through
// stream_ and turns a hangup or a failure into the reason given to the caller, while wait() says
// what to poll for in between.
struct SpeedEntry {
    unsigned bits;
    speed_t code;
};
constexpr SpeedEntry SPEEDS[] = {
    {300, B300},       {600, B600},       {1200, B1200},     {2400, B2400},   {4800, B4800},
    {9600, B9600},     {19200, B19200},   {38400, B38400},   {57600, B57600}, {115200, B115200},
    {230400, B230400}, {460800, B460800}, {921600, B921600},
};

class SerialLine : public LineBackend {
  public:
    SerialLine(int fd, std::string device) : device_(std::move(device)) { stream_.reset(fd); }

    bool service(ByteQueue& in, std::size_t room, ByteQueue& out, std::string& why) override {
        // Output goes first; when the write ends or fails, its result stands and nothing is read.
        FdStream::Result w = stream_.write(out);
        FdStream::Result r = w == FdStream::Open ? stream_.read(in, room) : w;
        if (r == FdStream::Open) {
            // A device that is unplugged hangs up: poll says so even when read would not.
            pollfd p{stream_.fd(), 0, 0};
            // poll reports these three even with no events asked for. The second read takes up
            // what came before the hangup, and the line ends only once that read finds the stream
            // no longer open.
            if (poll(&p, 1, 0) == 1 && (p.revents & (POLLHUP | POLLERR | POLLNVAL)) &&
                stream_.read(in, room) != FdStream::Open)
                r = FdStream::Ended;
        }
        if (r == FdStream::Open) return true;
        why = r == FdStream::Ended
                  ? "the device " + device_ + " has gone away"
                  : "the device " + device_ + " failed (" + std::strerror(errno) + ")";
        return false;
    }

    LineWait wait(bool want_input, bool out_pending) const override {
        return {stream_.fd(), short((want_input ? POLLIN : 0) | (out_pending ? POLLOUT : 0)), -1};
    }
    std::size_t unsent_in_system() const override { return stream_.queued(); }
    std::size_t give_up() override { return stream_.abandon(); }

  private:
    FdStream stream_;
    std::string device_;
};
} // namespace

std::unique_ptr<LineBackend> make_serial_line(const std::string& device, unsigned speed,
                                              bool rtscts, std::string& error) {
    speed_t code = 0;
    // Speed 0 needs no table entry: it leaves the device at the speed it already has.
    bool known = speed == 0;
    for (const SpeedEntry& e : SPEEDS)
        if (e.bits == speed) {
            code = e.code;
            known = true;
        }
    if (!known) {
        error = "serial speed " + std::to_string(speed) +
                " is not one of 300, 600, 1200, 2400, "
                "4800, 9600, 19200, 38400, 57600, 115200, 230400, 460800, 921600";
        return nullptr;
    }
    // O_NONBLOCK keeps the open from waiting for a carrier, and O_NOCTTY keeps the device from
    // becoming the controlling terminal.
    int fd = open(device.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        error = "cannot open " + device + ": " + std::strerror(errno);
        return nullptr;
    }
    termios t{};
    if (tcgetattr(fd, &t) != 0) {
        // The message is built before close(), which may change errno.
        error = device + " is not a serial device: " + std::strerror(errno);
        close(fd);
        return nullptr;
    }
    cfmakeraw(&t);
    // cfmakeraw() leaves CSTOPB and CRTSCTS as they were found on the device, so they are cleared
    // before the wanted flags go in.
    t.c_cflag &= ~tcflag_t(CSIZE | PARENB | CSTOPB | CRTSCTS);
    t.c_cflag |= CS8 | CREAD | CLOCAL;
    if (rtscts) t.c_cflag |= CRTSCTS;
    t.c_iflag &= ~tcflag_t(IXON | IXOFF | IXANY);
    t.c_cc[VMIN] = 1;
    t.c_cc[VTIME] = 0;
    if (speed != 0) cfsetspeed(&t, code);
    if (tcsetattr(fd, TCSANOW, &t) != 0) {
        error = "cannot set up " + device + ": " + std::strerror(errno);
        close(fd);
        return nullptr;
    }
    return std::make_unique<SerialLine>(fd, device);
}
