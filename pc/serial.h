#pragma once
// The PC's serial port in the shape of the BIOS serial services (INT 14h): send a byte,
// receive a byte, read the status. Behind it sits a host line (pc/line.h); the port is
// serviced at the keyboard polls and at the front end's waits, never waiting itself.
#include "pc/line.h"
#include <chrono>
#include <cstdint>
#include <memory>
#include <string>

struct Pc;

// Line status (AH of the services).
constexpr uint8_t SERIAL_DATA_READY = 0x01;     // a received byte waits
constexpr uint8_t SERIAL_TRANSMIT_EMPTY = 0x20; // the port takes a byte to send
constexpr uint8_t SERIAL_TIMED_OUT = 0x80;      // the byte could not be sent, or none came
// Modem status (AL of the status service).
constexpr uint8_t SERIAL_CLEAR_TO_SEND = 0x10;
constexpr uint8_t SERIAL_DATA_SET_READY = 0x20;
constexpr uint8_t SERIAL_CARRIER_DETECT = 0x80;

struct SerialStatus {
    uint8_t line = 0;
    uint8_t modem = 0;
};

// The most bytes the port holds in each direction: the host is read no further ahead, and
// typing for a host that does not read waits (host_line) once SERIAL_SEND_LIMIT bytes wait.
// Bytes that come on top of that (the terminal's answers to a host that asks but does not
// read, keys let through so that F10 can leave the loop) are taken up to SERIAL_SEND_BOUND;
// what comes beyond it is refused and counted as not sent.
constexpr std::size_t SERIAL_RECEIVE_LIMIT = 64 * 1024;
constexpr std::size_t SERIAL_SEND_LIMIT = 1024 * 1024;
constexpr std::size_t SERIAL_SEND_BOUND = SERIAL_SEND_LIMIT + 64 * 1024;

// The line as the front ends show it off the emulated screen (the window's strip, the
// terminal's hint row). Opening: no carrier yet (connecting; a modem in command mode).
enum class LinePhase : uint8_t { None, Opening, Connected, Closed };
struct LineStatus {
    LinePhase phase = LinePhase::None; // None: no line was opened in this run
    std::string address;               // the description the line was opened with
    std::string why;                   // Closed: how it ended, in words for the user
    bool hung_up = false;              // Closed by the user's hang-up
    // The current call's connection, and its end (with had_call: it connected before it ended).
    std::chrono::steady_clock::time_point connected_at{}, ended_at{};
    bool had_call = false;
};

// Something off the PC that looks at each byte the program takes from the port (a front end
// that waits for a text). The port calls it only while one is set.
class SerialObserver {
  public:
    virtual ~SerialObserver() = default;
    virtual void taken(uint8_t byte) = 0;
};

struct SerialPort {
    std::unique_ptr<LineBackend> line; // nullptr: no line, or it has closed
    ByteQueue received;
    ByteQueue to_send;
    LineTerminal terminal;
    bool opened = false;     // a line was opened in this run
    bool started = false;    // an emulation loop has named its terminal: the line is serviced
    uint64_t delivered = 0;  // bytes the program has taken
    unsigned idle_turns = 0; // key polls since the host last had nothing to say
    unsigned send_turns = 0; // key polls with bytes to send since the line was last serviced
    SerialObserver* observer = nullptr; // not owned; set only while something looks
    // Bytes for the host that will never reach it: refused at the bound, or still waiting
    // when the line closed.
    uint64_t not_sent = 0;
    bool refused_reported = false;
    bool slow_reported = false;
    bool held_reported = false;
    LineStatus status;
    LineOpener reopen; // how a reconnect opens status.address again
    // File transfers: how one is started and where downloads go (given by the host entry),
    // the one running (it has the line's bytes meanwhile) with the host's bytes for it, and
    // how much of a ZMODEM sender's start the bytes from the host end with.
    TransferStarter start_transfer;
    std::string downloads;
    std::unique_ptr<LineTransfer> transfer;
    ByteQueue transfer_in;
    int zmodem_matched = 0;
    TransferProgress last_transfer; // the last one to finish
    std::chrono::steady_clock::time_point transfer_started{};
    uint64_t transfers_finished = 0;
};

// 01h: queue one byte for the host. SERIAL_TIMED_OUT when there is no line, or when the
// port holds SERIAL_SEND_BOUND bytes (the byte is counted in not_sent).
uint8_t serial_send(Pc& pc, uint8_t byte);
// Typing for the host may go on: the port holds less than SERIAL_SEND_LIMIT.
bool serial_send_room(const Pc& pc);
// 02h without the wait (serial_receive, inline in pc/pc.h): the next received byte, or -1
// when none waits.
// 03h: line and modem status.
SerialStatus serial_status(const Pc& pc);

// For the host entry: put a line behind the port. It is left alone until the first emulation
// loop names its terminal, so that the far end learns the terminal in use. address is the
// description it was opened from, which the status shows and a reconnect gives to reopen.
void serial_attach(Pc& pc, std::unique_ptr<LineBackend> line, const std::string& address,
                   LineOpener reopen);
// The user's hang-up: the line closes at once (what still waited for the host is counted as
// not sent). False when no line is open.
bool serial_hang_up(Pc& pc);
// The user's reconnect: a line still open is hung up, and the address the line was opened with
// is opened again, without waiting, as at the start (a serviced port connects it at once).
// False when no line was opened in this run.
bool serial_reconnect(Pc& pc);
// An emulation loop started: the line hears of its terminal (telnet's terminal type and size,
// the program's terminal, the modem's line ends) and is serviced from now on.
void serial_set_terminal(Pc& pc, const LineTerminal& terminal);
// File transfers over the line. The host entry gives how they start and the download folder;
// a ZMODEM sender's start in what the host sends then starts a download by itself.
void serial_set_transfers(Pc& pc, TransferStarter starter, const std::string& downloads);
// Start a download or an upload (a download goes to the download folder). False with a
// message when no line is open, one already runs, or the engine cannot start.
bool serial_start_transfer(Pc& pc, TransferRequest request, std::string& error);
// The user's cancel. False when none runs.
bool serial_cancel_transfer(Pc& pc);
bool serial_transfer_running(const Pc& pc);
// The transfer running, else the last one that finished (finished set).
TransferProgress serial_transfer_progress(const Pc& pc);

// Move bytes between the port and the host without waiting; a line that closes is reported
// to the front end and taken away. Bytes that move count as the program's work.
void serial_service(Pc& pc);
// The keyboard poll's share of the service: cheap while nothing flows.
void serial_poll_service(Pc& pc);
// How many coming polls' shares do nothing while the program takes one received byte a step:
// nothing waits to be sent, no transfer runs and the bytes received stay above the level at
// which they are topped up. 0 with no line.
uint64_t serial_quiet_polls(const Pc& pc);
// What a front end that sleeps should also wake for.
LineWait serial_wait(const Pc& pc);
// Wait at most ms for the line to move (what serial_wait names), then service it.
void serial_wait_and_service(Pc& pc, int ms);
// At the end of the run: give the host what was typed for it, waiting at most ms for it to
// take it (a line still connecting may connect meanwhile), then give up the rest. Returns the bytes
// for the host that never went to it in the whole run (not_sent and what the grace time left).
uint64_t serial_drain(Pc& pc, int ms);
// The end without a grace time (a signal): gives up what waits, returns the same count.
uint64_t serial_give_up(Pc& pc);
